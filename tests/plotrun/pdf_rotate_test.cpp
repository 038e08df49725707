// Turning a plotted PDF page: which plots are turned and by how much, the
// bytes of the edited file, a classic cross-reference table kept in step,
// and the files that stay as plotted.

#include "plotrun_support.h"

#include "rodozazad/plot_pdf_rotate.h"

#include "cad/command_line.h"
#include "support/classic_pdf.h"
#include "cad/plot/render.h"
#include "os/codepage.h"

#include <regex>

namespace {

using plotrun::PlotRunTest;
using testsupport::classicPdf;

class PdfRotate : public PlotRunTest {
protected:
    // n bytes of filler with "/MediaBox" at the offset.
    static std::string withKeyAt(std::size_t n, std::size_t at) {
        std::string bytes(n, '.');
        bytes.replace(at, 9, "/MediaBox");
        return bytes;
    }

    static std::string page(const std::string& contents) {
        return classicPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 4 0 R >>",
             "<< /Length " + std::to_string(contents.size()) + " >>\nstream\n" + contents + "\nendstream"});
    }
    static const inline std::string kDrawing = "0 0 m 200 300 l S";

    // qpdf's verdict on a file of the sandbox: its exit status.
    int qpdfCheck(const std::wstring& path, std::string& output) {
        int status = -1;
        output = runCommand("qpdf --check '" + linuxPath(path) + "' 2>&1", &status);
        return status;
    }

    // The file checks clean, without warnings, and its page shows the rotation.
    void expectCleanWithRotation(const std::wstring& path, int rotation) {
        std::string output;
        EXPECT_EQ(qpdfCheck(path, output), 0) << output;
        EXPECT_EQ(output.find("WARNING"), std::string::npos) << output;
        const std::string info = run("pdfinfo '" + linuxPath(path) + "' 2>&1");
        EXPECT_TRUE(std::regex_search(info, std::regex("Page rot:\\s+" + std::to_string(rotation) + "\\b")))
            << info;
    }
};

TEST_F(PdfRotate, PlotsAreTurnedByOrientationShapeFormatAndDirection) {
    recordPlots();
    host.writes = true;
    const std::wstring path = L"C:\\Out\\sheet.pdf";
    struct Case {
        int format;
        int orientation;
        int direction;
        bool portrait;
        std::size_t keyAt;
        std::string inserted; // empty: the file stays as plotted
    } cases[] = {
        {0, 1, 0, true, 30, "/Rotate 90"},
        {0, 1, 1, true, 30, "/Rotate 270"},
        {0, 1, 7, true, 30, "/Rotate 270"},
        {0, 2, 0, false, 30, "/Rotate 90"},
        {0, 1, 0, false, 30, ""},
        {0, 2, 0, true, 30, ""},
        {0, 0, 0, true, 30, ""},
        {1, 1, 0, true, 30, ""},
        {3, 1, 0, true, 30, ""},
        {0, 1, 0, true, 19, ""},
        {0, 1, 0, true, 81, ""},
        {0, 1, 0, true, 80, "/Rotate 90"},
        {0, 1, 0, true, 20, "/Rotate 90"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "format " << c.format << " orientation " << c.orientation << " direction "
                     << c.direction << " portrait " << c.portrait << " key at " << c.keyAt);
        settings_.OutputFormat = c.format;
        ZUzuz_Config.PdfOrientation = c.orientation;
        ZUzuz_Config.PdfRotation = c.direction;
        host.content = withKeyAt(100, c.keyAt);
        EXPECT_TRUE(plotFile(false, path, 1, c.portrait));
        std::string expected = host.content;
        expected.insert(c.keyAt, c.inserted);
        EXPECT_EQ(slurp(path), expected);
    }
}

TEST_F(PdfRotate, CrossReferenceTableFollowsTheInsertedKey) {
    const std::wstring path = L"C:\\Out\\page.pdf";
    for (int angle : {90, 270}) {
        SCOPED_TRACE(angle);
        const std::string plotted = page(kDrawing);
        ASSERT_EQ(os::writeFile(path, plotted), os::Status::ok);
        std::string output;
        ASSERT_EQ(qpdfCheck(path, output), 0) << output;
        Plot_RotatePdf(path, angle);
        const std::string key = angle == 90 ? "/Rotate 90" : "/Rotate 270";
        std::string inserted = plotted;
        inserted.insert(plotted.find("/MediaBox"), key);
        // Up to the table only the key was inserted.
        const std::size_t body = plotted.find("\nxref\n") + key.size();
        EXPECT_EQ(slurp(path).substr(0, body), inserted.substr(0, body));
        EXPECT_EQ(qpdfCheck(path, output), 0) << output;
        EXPECT_NE(output.find("No syntax or stream encoding errors"), std::string::npos) << output;
        const std::string info = run("pdfinfo '" + linuxPath(path) + "' 2>&1");
        EXPECT_TRUE(std::regex_search(info, std::regex("Page rot:\\s+" + std::to_string(angle) + "\\b")))
            << info;
        // The key alone, as it used to be written, leaves the table behind.
        ASSERT_EQ(os::writeFile(path, inserted), os::Status::ok);
        EXPECT_NE(qpdfCheck(path, output), 0) << output;
    }
}

// A page that has its own rotation, written or referred to, before or after
// its /MediaBox: the value turns on, the page keeps one /Rotate, and the file
// checks clean.
TEST_F(PdfRotate, APagesOwnRotationTurnsOn) {
    const std::wstring path = L"C:\\Out\\turned.pdf";
    struct Case {
        const char* page; // the page's keys besides its parent and contents
        int angle;
        int rotation; // as the page shows afterwards
    } cases[] = {
        {"/MediaBox [0 0 200 300] /Rotate 6 0 R", 90, 180},
        {"/Rotate 90 /MediaBox [0 0 200 300]", 270, 0},
        {"/MediaBox [0 0 200 300] /Rotate -90", 90, 0},
        {"/MediaBox [0 0 200 300] /Rotate 180", 90, 270},
        // The largest quarter turns a file can write, either way: reduced before they turn.
        {"/MediaBox [0 0 200 300] /Rotate 9223372036854775800", 90, 90},
        {"/MediaBox [0 0 200 300] /Rotate 9223372036854775800", 270, 270},
        {"/MediaBox [0 0 200 300] /Rotate -9223372036854775800", 270, 270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " turned by " << c.angle);
        const std::string plotted = classicPdf(
            {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
             std::string("<< /Type /Page /Parent 2 0 R ") + c.page + " /Contents 4 0 R >>",
             "<< /Length " + std::to_string(kDrawing.size()) + " >>\nstream\n" + kDrawing + "\nendstream",
             "   90", "90"});
        ASSERT_EQ(os::writeFile(path, plotted), os::Status::ok);
        cad::clearCommandLineText();
        Plot_RotatePdf(path, c.angle);
        EXPECT_EQ(cad::commandLineText(), L"");
        const std::string turned = slurp(path);
        const std::size_t first = turned.find("/Rotate");
        ASSERT_NE(first, std::string::npos);
        EXPECT_EQ(turned.find("/Rotate", first + 1), std::string::npos) << turned;
        expectCleanWithRotation(path, c.rotation);
    }
}

// A file that cannot be turned and stay valid is left as plotted with one line
// naming it and the reason; files the turn does not apply to (unreadable,
// read-only, too short, no key) stay as plotted without a word.
TEST_F(PdfRotate, FilesThatCannotBeKeptValidOrReplacedStayAsPlotted) {
    const std::wstring path = L"C:\\Out\\page.pdf";
    const std::string plotted = page(kDrawing);
    auto withStartXref = [&](const std::string& offset) {
        std::string s = plotted;
        const std::size_t at = s.rfind("startxref\n") + 10;
        s.replace(at, s.find('\n', at) - at, offset);
        return s;
    };
    std::string hugeCount = plotted;
    hugeCount.replace(hugeCount.find("xref\n0 5"), 8, "xref\n0 99999999999");
    std::string badEntry = plotted;
    badEntry.replace(badEntry.find(" 00000 n \n"), 10, " 00000 x \n");
    std::string wrongOffset = plotted;
    wrongOffset.replace(wrongOffset.find(" 00000 n \n") - 10, 10, "0000000011");
    std::string entryPastTheEnd = plotted;
    entryPastTheEnd.replace(entryPastTheEnd.find(" 00000 n \n") - 10, 10, "0099999999");
    auto pageWith = [&](const std::string& keys, const std::string& extra = "") {
        return classicPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] " + keys + " >>", extra.empty() ? "null" : extra});
    };
    std::string shortStream = plotted;
    shortStream.replace(shortStream.find("/Length ") + 8, 2, "99");
    const std::string streamFirst =
        classicPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [4 0 R] /Count 1 >>",
                    "<< /Length 27 >>\nstream\n/MediaBox " + kDrawing + "\nendstream",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] /Contents 3 0 R >>"});
    // The temporary names the turn tries, every one of them taken by a folder.
    auto takeTemporaryNames = [&](bool take) {
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::wstring name = os::temporaryPathBeside(path, L"kxrot", attempt);
            if (take)
                ASSERT_EQ(os::createFolder(name), os::Status::ok);
            else
                os::deleteFolder(name);
        }
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::function<void()> arrange;
        const char* reason; // null: nothing said
    } cases[] = {
        {"key inside a stream", streamFirst, {}, "lies in the data of a stream"},
        {"cross-reference stream", withStartXref(std::to_string(plotted.find("4 0 obj"))), {},
         "not a classic table"},
        {"startxref past the end", withStartXref("99999999"), {}, "startxref lies before"},
        {"update chain",
         classicPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 9 9] >>", "<< >>"},
                    " /Prev 9"),
         {}, "update chain"},
        {"huge entry count", hugeCount, {}, "table is damaged"},
        {"damaged entry", badEntry, {}, "table is damaged"},
        {"entry leading elsewhere", wrongOffset, {}, "does not lead to its object"},
        {"stream longer than its object", shortStream, {}, "longer than its object"},
        {"entry past the end of the file", entryPastTheEnd, {}, "past the end of the file"},
        {"rotation not a quarter turn", pageWith("/Rotate 45"), {}, "not a whole number of quarter turns"},
        {"rotation of the largest number", pageWith("/Rotate 9223372036854775807"), {},
         "not a whole number of quarter turns"},
        {"rotation beyond the numbers of the file", pageWith("/Rotate -9223372036854775809"), {},
         "not a whole number of quarter turns"},
        {"rotation referring to nothing", pageWith("/Rotate 9 0 R"), {}, "not a whole number of quarter turns"},
        {"rotation referring to a name", pageWith("/Rotate 4 0 R", "/R"), {}, "not a whole number of quarter turns"},
        {"rotation beside a first key that is not the page's own",
         classicPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                     "<< /Type /Page /Parent 2 0 R /A << /MediaBox [0 0 1 1] >> /Rotate 90 /MediaBox [0 0 9 9] >>"}),
         {}, "cannot be told"},
        {"rotation in a file without a table", "%PDF-1.4\n1 0 obj\n<< /Type /Page /Rotate 90 /MediaBox [0 0 1 1] >>\nendobj\n",
         {}, "cannot be told"},
        {"read-only file", plotted, [&] { ASSERT_EQ(os::setReadOnly(path, true), os::Status::ok); }, nullptr},
        {"every temporary name taken", plotted, [&] { takeTemporaryNames(true); },
         "no temporary file can be made beside it"},
        {"shorter than twenty bytes", "/MediaBox [0 0 1 1]", {}, nullptr},
        {"unreadable", "", [&] { ASSERT_EQ(os::deleteFile(path), os::Status::ok); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::setReadOnly(path, false);
        takeTemporaryNames(false);
        ASSERT_EQ(os::writeFile(path, c.bytes), os::Status::ok);
        if (c.arrange) c.arrange();
        cad::clearCommandLineText();
        Plot_RotatePdf(path, 90);
        EXPECT_EQ(slurp(path), c.bytes);
        EXPECT_FALSE(os::exists(os::temporaryPathBeside(path, L"kxold")));
        std::wstring said = cad::commandLineText();
        said.erase(0, said.find_first_not_of(L'\n'));
        said.erase(said.find_last_not_of(L'\n') + 1);
        if (!c.reason) {
            EXPECT_EQ(said, L"");
            continue;
        }
        // One line, naming the file and the reason.
        EXPECT_EQ(said.find(L'\n'), std::wstring::npos) << os::toUtf8(said);
        EXPECT_NE(said.find(path), std::wstring::npos) << os::toUtf8(said);
        EXPECT_NE(said.find(os::fromUtf8(c.reason)), std::wstring::npos) << os::toUtf8(said);
    }
}

// Temporary names left over by an earlier process of the same id (a file, a folder) are
// passed by: the page is turned through further names, the left-overs stay as they were, and
// nothing else is left.
TEST_F(PdfRotate, LeftOverTemporaryNamesDoNotBlockTheTurn) {
    const std::wstring path = L"C:\\Out\\page.pdf";
    const std::wstring rot = os::temporaryPathBeside(path, L"kxrot"), old = os::temporaryPathBeside(path, L"kxold");
    ASSERT_EQ(os::writeFile(rot, "left over"), os::Status::ok);
    ASSERT_EQ(os::createFolder(old), os::Status::ok);
    ASSERT_EQ(os::writeFile(path, page(kDrawing)), os::Status::ok);
    cad::clearCommandLineText();
    Plot_RotatePdf(path, 90);
    EXPECT_EQ(cad::commandLineText(), L"");
    expectCleanWithRotation(path, 90);
    EXPECT_EQ(slurp(rot), "left over");
    EXPECT_EQ(os::pathKind(old), os::PathKind::folder);
    std::vector<os::FolderEntry> left;
    ASSERT_EQ(os::listFolder(L"C:\\Out", left), os::Status::ok);
    EXPECT_EQ(left.size(), 3u);
}

// A plotted PDF whose name just fits its folder (253 bytes of UTF-8, where 255 fit) is
// turned as the orientation setting asks, and leaves no other file.
TEST_F(PdfRotate, APdfWhoseNameJustFitsItsFolderIsTurned) {
    recordPlots();
    host.writes = true;
    host.content = page(kDrawing);
    settings_.OutputFormat = 0;
    ZUzuz_Config.PdfOrientation = 1;
    ZUzuz_Config.PdfRotation = 0;
    const std::wstring name = std::wstring(83, L'\u56FE') + L".pdf";
    ASSERT_EQ(os::toUtf8(name).size(), 253u);
    ASSERT_EQ(os::createFolders(L"C:\\Long"), os::Status::ok);
    const std::wstring path = L"C:\\Long\\" + name;
    cad::clearCommandLineText();
    EXPECT_TRUE(plotFile(false, path, 1, true));
    EXPECT_EQ(cad::commandLineText().find(L"PDF"), std::wstring::npos) << os::toUtf8(cad::commandLineText());
    EXPECT_NE(slurp(path).find("/Rotate 90/MediaBox"), std::string::npos);
    expectCleanWithRotation(path, 90);
    std::vector<os::FolderEntry> left;
    ASSERT_EQ(os::listFolder(L"C:\\Long", left), os::Status::ok);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left.front().name, name);
}

// A large sheet's PDF (the writer's own streams beside cairo's) is turned: its
// page has the rotation, and the file checks clean.
TEST_F(PdfRotate, ALargeSheetsPdfIsTurned) {
    cad::plot::Sheet sheet;
    sheet.width = 297;
    sheet.height = 420;
    const cad::plot::ClipBox box{0, 0, 297, 420};
    cad::plot::SheetItem lines;
    lines.width = 0.25;
    lines.clip = box;
    // Points enough for the writer's own streams: lines before and after a text.
    for (int i = 0; i < 140000; ++i) {
        const double x = 10 + (i % 200) * 1.3, y = 10 + (i / 200) * 0.5;
        lines.pairs.push_back(cad::Point2d(x, y));
        lines.pairs.push_back(cad::Point2d(x + 1, y + 0.3));
    }
    cad::plot::SheetItem text;
    text.kind = cad::plot::SheetItem::Kind::text;
    text.text =
        cad::plot::SheetText{L"Sheet", cad::Point2d(20, 400), cad::Vector2d(8, 0), cad::Vector2d(0, 8), {}};
    text.clip = box;
    sheet.items = {lines, text, lines};
    std::string pdf;
    ASSERT_EQ(cad::plot::writeSheet(sheet, cad::DeviceKind::pdf, pdf), cad::Status::ok);
    const std::wstring path = L"C:\\Out\\large.pdf";
    ASSERT_EQ(os::writeFile(path, pdf), os::Status::ok);
    cad::clearCommandLineText();
    Plot_RotatePdf(path, 270);
    EXPECT_EQ(cad::commandLineText(), L"");
    EXPECT_NE(slurp(path).find("/Rotate 270"), std::string::npos);
    expectCleanWithRotation(path, 270);
}

} // namespace
