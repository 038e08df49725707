// The merge step of the batch runs: list and marker files, the three merge
// programs tried in turn (our own, built beside the module), the one-row copy
// and what the user is told when merging fails.
#include "plotrun/pdf_objects.h"
#include "plotrun_support.h"
#include "plot_window.h"

#include "core/app_folders.h"
#include "frames/frame_records.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "rodozazad/plot_merge.h"

#include "cad/plot_engine.h"
#include "os/environment.h"
#include "os/shell.h"
#include "support/run_command.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sys/stat.h>

namespace {

using plotrun::PlotRunTest;

const std::wstring kTarget = L"D:\\o\\all.pdf";
const std::wstring kFailed = L"调用PDF合并命令出错 !\n\n";

using plotrun::pdfOfObjects;
using plotrun::PdfSlips;

// A PDF of the objects with the slip made by `slip`.
std::string slipped(const std::vector<std::string>& objects, void (*slip)(PdfSlips&)) {
    PdfSlips slips;
    slip(slips);
    return pdfOfObjects(objects, slips);
}

// A valid one-page PDF of the size in points.
std::string onePagePdf(int w, int h) {
    return pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(w) + " " +
                             std::to_string(h) + "] >>"});
}

class Merge : public PlotRunTest {
protected:
    void mapDrives() override {
        std::filesystem::create_directories(dir_ + "/d");
        os::mapDrive(L'D', dir_ + "/d");
    }
    void SetUp() override {
        PlotRunTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(useDataFolder());
        App_DocumentsFolder = L"C:\\Docs";
        App_TempFolderKind = 0;
        for (const wchar_t* f : {L"C:\\Docs", L"D:\\o"}) ASSERT_EQ(os::createFolders(f), os::Status::ok);
        Plot_MergeTarget = kTarget;
        Plot_MergeWaitBaseMs = 60000;
        ZUzuz_Config.OpenMergedPdf = 1;
        TK_Library.TitleSeparator = L"+";
        os::clearShellOpens();
    }
    void TearDown() override {
        delete App_PlotList1;
        App_PlotList1 = nullptr;
        delete App_PlotList2;
        App_PlotList2 = nullptr;
        Plot_MergeWaitBaseMs = 10 * 60 * 1000;
        Plot_MergeWaitPerRowMs = 2000;
        PlotRunTest::TearDown();
    }

    // Kept rows of run 1 with these output names.
    static void rows(const std::vector<std::wstring>& names) {
        delete App_PlotList1;
        App_PlotList1 = new Plot_List1;
        for (const auto& name : names) {
            auto rec = std::make_unique<Plot_Drawing1>();
            rec->OutputName = name;
            App_PlotList1->KeptFrames.push_back(rec.get());
            App_PlotList1->AllFrames.push_back(std::move(rec));
        }
    }
    // Frames of run 2 with these output names.
    static void frames(const std::vector<std::wstring>& names) {
        delete App_PlotList2;
        App_PlotList2 = new Plot_List2;
        for (const auto& name : names) {
            auto rec = std::make_unique<Plot_Drawing2>();
            rec->OutputName = name;
            App_PlotList2->Frames.push_back(std::move(rec));
        }
    }
    // Puts files of the build beside the module: the programs and their libraries.
    static void install(std::initializer_list<const char*> files) {
        for (const char* f : files) {
            const std::string to =
                linuxPath(std::wstring(plotrun::PlotRunTest::PluginFolder) + L"\\" + os::fromUtf8(f));
            std::filesystem::copy_file(std::string(LUMETA_BIN_DIR) + "/" + f, to,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    static void numbered(const std::wstring& folder, std::vector<std::pair<int, int>> sizes) {
        os::createFolders(folder);
        for (std::size_t k = 0; k < sizes.size(); ++k)
            ASSERT_EQ(os::writeFile(folder + L"\\" + std::to_wstring(k + 1) + L".pdf",
                                    onePagePdf(sizes[k].first, sizes[k].second)),
                      os::Status::ok);
    }
    // Joins the numbered files of run 1 under these row names: the target must be
    // there and pass qpdf --check. Its quoted Linux path ("" when it is missing).
    std::string joinChecked(const std::wstring& temp, const std::vector<std::wstring>& names) {
        rows(names);
        Plot_MergeList1(temp);
        EXPECT_TRUE(os::exists(kTarget)) << (user->boxes.empty() ? "" : os::toUtf8(user->boxes[0].text));
        if (!os::exists(kTarget)) return "";
        const std::string file = "'" + linuxPath(kTarget) + "'";
        int status = -1;
        const std::string check = runCommand("qpdf --check " + file + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
        return file;
    }
    // Vrg2.exe behind a script that keeps what the program writes to standard
    // error, with a list of the numbered files 1.pdf and 2.pdf of the temporary folder
    // joined into the target.
    void installListingTwo(const std::wstring& target = kTarget) {
        install({"Vrg2.exe", "itextsharp.dll"});
        const std::string plugin = linuxPath(PluginFolder);
        std::filesystem::rename(plugin + "/Vrg2.exe", plugin + "/Vrg2.bin");
        ASSERT_EQ(os::writeFile(std::wstring(PluginFolder) + L"\\Vrg2.exe",
                                "#!/bin/sh\nexec '" + plugin + "/Vrg2.bin' 2>'" + plugin + "/stderr.txt'\n"),
                  os::Status::ok);
        ::chmod((plugin + "/Vrg2.exe").c_str(), 0755);
        const std::wstring temp = Plot_TempFolder();
        ASSERT_EQ(
            os::writeFile(App_DataFolder + L"\\plot2.tm",
                          "\xEF\xBB\xBF" + os::toUtf8(target + L"\r\n2\r\n" + temp + L"\\1.pdf\r\na\r\n" +
                                                      temp + L"\\2.pdf\r\nb\r\n")),
            os::Status::ok);
    }
    // Runs the program installed by installListingTwo: its exit status, and in
    // `errors` what it wrote to standard error.
    int runListingTwo(std::string& errors, const std::wstring& target = kTarget) {
        os::deleteFile(target);
        int code = -1;
        EXPECT_EQ(
            os::startAndWait(std::wstring(PluginFolder) + L"\\Vrg2.exe", L"", PluginFolder, &code, 60000),
            os::Status::ok);
        errors = slurp(std::wstring(PluginFolder) + L"\\stderr.txt");
        return code;
    }
    std::vector<std::wstring> shown(const std::wstring& caption) const {
        std::vector<std::wstring> texts;
        for (const auto& b : user->boxes)
            if (b.caption == caption) texts.push_back(b.text);
        return texts;
    }
};

// Only the third program is there: both list files (run 2: the joiner in place
// of "[++}"), exactly the markers (names as the rows hold them), the missing
// files reported, and the target a copy of the third program's "0.pdf". Run 1
// lists its names as they are.
TEST_F(Merge, ListFilesMarkersAndTheThirdProgram) {
    install({"Vrg4.exe", "PdfSharp.dll", "PdfSharp.Charting.dll"});
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}, {300, 400}});
    for (int run : {2, 1}) {
        SCOPED_TRACE(run);
        user->boxes.clear();
        os::clearShellOpens();
        os::deleteFile(kTarget);
        if (run == 2) {
            frames({L"S-01", L"A[++}B"});
            Plot_MergeList2(temp);
        } else {
            rows({L"S-01", L"A[++}B"});
            Plot_MergeList1(temp);
        }
        const std::string expected =
            "\xEF\xBB\xBF" + os::toUtf8(kTarget + L"\r\n2\r\n" + temp + L"\\1.pdf\r\nS-01\r\n" + temp +
                                        L"\\2.pdf\r\n" + (run == 2 ? L"A+B" : L"A[++}B") + L"\r\n");
        EXPECT_EQ(slurp(App_DataFolder + L"\\plot2.tm"), expected);
        EXPECT_EQ(slurp(App_DataFolder + L"\\plot3.tm"), expected);
        EXPECT_EQ(filesIn(Plot_MarkerFolder()),
                  (std::set<std::wstring>{L"2.tmpnum", L"S-01.tmp1", L"A[++}B.tmp2"}));
        for (const auto& name : filesIn(Plot_MarkerFolder()))
            EXPECT_EQ(slurp(Plot_MarkerFolder() + L"\\" + name), "");
        ASSERT_TRUE(os::exists(kTarget));
        EXPECT_EQ(slurp(kTarget), slurp(temp + L"\\0.pdf"));
        EXPECT_TRUE(opened(kTarget));
        EXPECT_TRUE(shown(L"文件合并报错").empty());
        EXPECT_EQ(shown(L"文件缺失报错").size(), 3u); // itextsharp.dll, Vrg2.exe and Vrg3.exe
        const std::string info = runCommand("pdfinfo '" + linuxPath(kTarget) + "' 2>&1");
        EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+2\n)"))) << info;
    }
}

TEST_F(Merge, OneRowIsCopiedAndOpenedWhenAsked) {
    // The host hears of every merged file asked for, written or not.
    std::vector<std::wstring> outcomes;
    cad::setPlotOutcomeListener([&](const cad::PlotOutcome& o) {
        outcomes.push_back((o.written ? L"written " : L"not written ") + o.target + L" " + o.message);
    });
    struct Unheard {
        ~Unheard() { cad::setPlotOutcomeListener(nullptr); }
    } unheard;
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}});
    rows({L"only"});
    os::writeFile(kTarget, "stale");
    Plot_MergeList1(temp);
    EXPECT_EQ(slurp(kTarget), slurp(temp + L"\\1.pdf"));
    EXPECT_FALSE(os::exists(App_DataFolder + L"\\plot2.tm"));
    EXPECT_TRUE(opened(kTarget));
    EXPECT_TRUE(user->boxes.empty());

    // Not opened when the option is off; no 1.pdf: the merge failure, nothing opened.
    ZUzuz_Config.OpenMergedPdf = 0;
    os::clearShellOpens();
    Plot_MergeList1(temp);
    EXPECT_FALSE(opened(kTarget));
    ZUzuz_Config.OpenMergedPdf = 1;
    os::deleteFile(temp + L"\\1.pdf");
    Plot_MergeList1(temp);
    EXPECT_FALSE(os::exists(kTarget));
    EXPECT_FALSE(opened(kTarget));
    EXPECT_EQ(shown(L"文件合并报错"), std::vector<std::wstring>{kFailed});
    const std::wstring written = L"written " + kTarget + L" ";
    EXPECT_EQ(outcomes, (std::vector<std::wstring>{written, written,
                                                   L"not written " + kTarget + L" 调用PDF合并命令出错 !"}));
}

// No program can run: only the last failure is reported. A target that cannot
// be deleted (here a folder in its place) would count as a result: the user is
// told and no program starts.
TEST_F(Merge, FailuresAndATargetThatCannotBeReplaced) {
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}, {300, 400}});
    rows({L"a", L"b"});
    Plot_MergeList1(temp);
    EXPECT_EQ(shown(L"文件合并报错"), std::vector<std::wstring>{kFailed});
    EXPECT_FALSE(os::exists(kTarget));

    user->boxes.clear();
    install({"Vrg4.exe", "PdfSharp.dll", "PdfSharp.Charting.dll"});
    ASSERT_EQ(os::createFolder(kTarget), os::Status::ok);
    EXPECT_FALSE(Plot_RunMergePrograms(1));
    ASSERT_EQ(user->boxes.size(), 1u);
    EXPECT_EQ(user->boxes[0].text, L"文件 < D:\\o\\all.pdf >\n\n可能处于打开状态，无法覆盖 ！");
    EXPECT_EQ(user->boxes[0].caption, L"Korvix打印");
    EXPECT_FALSE(os::exists(temp + L"\\0.pdf"));
}

// "itextsharp.dll" missing: the box, the first program ends without output and
// the second one merges (without bookmarks).
TEST_F(Merge, AMissingLibraryIsReportedAndTheNextProgramRuns) {
    install({"Vrg2.exe", "Vrg3.exe", "PdfSharp.dll", "PdfSharp.Charting.dll"});
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}, {300, 400}});
    rows({L"a", L"b"});
    Plot_MergeList1(temp);
    EXPECT_EQ(shown(L"文件缺失报错").size(), 1u);
    EXPECT_TRUE(shown(L"文件合并报错").empty());
    ASSERT_TRUE(os::exists(kTarget));
    EXPECT_TRUE(filesIn(Plot_MarkerFolder()).empty());
    const std::string json = runCommand("qpdf --json --json-key=outlines '" + linuxPath(kTarget) + "' 2>&1");
    EXPECT_NE(json.find("\"outlines\": []"), std::string::npos) << json;
}

// Three PDFs plotted by the host (A1, A2, A4) joined by the first program: a
// clean file with the pages in list order and one bookmark per row.
TEST_F(Merge, PlottedSheetsJoinInOrderWithBookmarks) {
    install({"Vrg2.exe", "itextsharp.dll"});
    const std::wstring temp = Plot_TempFolder();
    struct Sheet {
        double w, h;
        const char* size;
    };
    const Sheet sheets[] = {{841, 594, "(A1)"}, {594, 420, "(A2)"}, {297, 210, "(A4)"}};
    for (std::size_t k = 0; k < 3; ++k) {
        {
            Layout_DocumentLock lock;
            cad::ObjectPtr<cad::BlockTableRecord> space(db_->modelSpaceId(), cad::OpenMode::forWrite);
            ASSERT_TRUE(space);
            cad::ObjectId id;
            auto* line = new cad::Line(cad::Point3d(0, 0, 0), cad::Point3d(sheets[k].w, sheets[k].h, 0));
            ASSERT_EQ(space->appendAcDbEntity(id, line), cad::Status::ok);
            line->close();
        }
        ASSERT_TRUE(PlotRun_PrepareWindow(cad::Point2d(0, 0), cad::Point2d(sheets[k].w, sheets[k].h)));
        ASSERT_TRUE(plotFile(false, temp + L"\\" + std::to_wstring(k + 1) + L".pdf", 0, false));
    }
    const std::string file = joinChecked(temp, {L"建施-01", L"S-02", L"S-03"});
    ASSERT_FALSE(file.empty());
    const std::string info = runCommand("pdfinfo -f 1 -l 3 " + file + " 2>&1");
    EXPECT_TRUE(std::regex_search(info, std::regex(R"(Pages:\s+3\n)"))) << info;
    std::size_t at = 0;
    for (const auto& s : sheets) {
        at = info.find(std::string(" pts ") + s.size, at);
        EXPECT_NE(at, std::string::npos) << s.size << "\n" << info;
    }
    const std::string json = runCommand("qpdf --json --json-key=outlines " + file + " 2>&1");
    std::size_t pos = 0;
    for (const char* title : {"建施-01", "S-02", "S-03"}) {
        pos = json.find(std::string("\"title\": \"") + title + "\"", pos);
        EXPECT_NE(pos, std::string::npos) << title << "\n" << json;
    }
}

// Sheets joined one at a time: an input of two pages whose size, rotation and
// resources come from its page tree (each from the nearest node that has it,
// unless the page has its own), sharing one content stream and font, keeps
// both pages whole beside a plain one-page input.
TEST_F(Merge, PagesInheritingFromTheirTreeJoinWhole) {
    install({"Vrg2.exe", "itextsharp.dll"});
    const std::wstring temp = Plot_TempFolder();
    const std::string content = "BT /F1 12 Tf 10 50 Td (Hello) Tj ET";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 /MediaBox [0 0 200 100] /Rotate 90 "
        "/Resources << /Font << /F1 6 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        "<< /Type /Page /Parent 7 0 R /Contents 5 0 R /Rotate 180 >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 /MediaBox [0 0 300 150] >>"};
    ASSERT_EQ(os::writeFile(temp + L"\\1.pdf", pdfOfObjects(objects)), os::Status::ok);
    ASSERT_EQ(os::writeFile(temp + L"\\2.pdf", onePagePdf(100, 50)), os::Status::ok);
    const std::string file = joinChecked(temp, {L"A", L"B"});
    ASSERT_FALSE(file.empty());
    const std::string info = runCommand("pdfinfo -f 1 -l 3 " + file + " 2>&1");
    for (const char* line : {R"(Pages:\s+3\n)", R"(Page +1 size:\s+200 x 100 pts)", R"(Page +1 rot:\s+90\n)",
                             R"(Page +2 size:\s+300 x 150 pts)", R"(Page +2 rot:\s+180\n)",
                             R"(Page +3 size:\s+100 x 50 pts)", R"(Page +3 rot:\s+0\n)"})
        EXPECT_TRUE(std::regex_search(info, std::regex(line))) << line << "\n" << info;
    // Both pages of the first input show its text.
    const std::string text = runCommand("pdftotext -f 1 -l 2 " + file + " - 2>&1");
    EXPECT_EQ(std::count(text.begin(), text.end(), 'H'), 2) << text;
}

// A page whose rotation and height are indirect objects, and a first page that
// names itself as its parent (the tree still lists both pages): every page
// joins whole, in order, into a clean file.
TEST_F(Merge, IndirectValuesAndASelfParentPageJoinWhole) {
    install({"Vrg2.exe", "itextsharp.dll"});
    const std::wstring temp = Plot_TempFolder();
    auto text = [](const std::string& word) {
        const std::string content = "BT /F1 12 Tf 10 50 Td (" + word + ") Tj ET";
        return "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream";
    };
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>";
    const std::string resources = " /Resources << /Font << /F1 6 0 R >> >>";
    const std::string turned =
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 4 0 R] /Rotate 5 0 R /Contents 7 0 R" + resources +
        " >>";
    ASSERT_EQ(os::writeFile(temp + L"\\1.pdf", pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                                             "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                                             turned, "100", "90", font, text("Turned")})),
              os::Status::ok);
    ASSERT_EQ(
        os::writeFile(temp + L"\\2.pdf",
                      pdfOfObjects({"<< /Type /Catalog /Pages 2 0 R >>",
                                    "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 150] >>",
                                    "<< /Type /Page /Parent 3 0 R /Contents 5 0 R" + resources + " >>",
                                    "<< /Type /Page /Parent 2 0 R /Contents 7 0 R" + resources + " >>",
                                    text("First"), font, text("Second")})),
        os::Status::ok);
    ASSERT_EQ(os::writeFile(temp + L"\\3.pdf", onePagePdf(100, 50)), os::Status::ok);
    const std::string file = joinChecked(temp, {L"A", L"B", L"C"});
    ASSERT_FALSE(file.empty());
    const std::string info = runCommand("pdfinfo -f 1 -l 4 " + file + " 2>&1");
    for (const char* line : {R"(Pages:\s+4\n)", R"(Page +1 size:\s+200 x 100 pts)", R"(Page +1 rot:\s+90)",
                             R"(Page +2 size:\s+300 x 150 pts)", R"(Page +3 size:\s+300 x 150 pts)",
                             R"(Page +4 size:\s+100 x 50 pts)"})
        EXPECT_TRUE(std::regex_search(info, std::regex(line))) << line << "\n" << info;
    std::size_t at = 0;
    const std::string words = runCommand("pdftotext -f 1 -l 3 " + file + " - 2>&1");
    for (const char* word : {"Turned", "First", "Second"}) {
        at = words.find(word, at);
        EXPECT_NE(at, std::string::npos) << word << "\n" << words;
    }
}

// An input that cannot be joined soundly is refused: the program fails, names
// the file on one line of standard error and leaves no target, though the file
// before it was sound.
TEST_F(Merge, DamagedInputsAreRefusedByName) {
    ASSERT_NO_FATAL_FAILURE(installListingTwo());
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}});
    const std::string catalogue = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>";
    const std::string sound = pdfOfObjects({catalogue, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", page});
    const std::string twoKids = "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>";
    struct Case {
        const char* what;
        std::string pdf;
    } cases[] = {
        {"a page that reads as null",
         pdfOfObjects({catalogue, "<< /Type /Pages /Kids [3 0 R 9 0 R] /Count 2 >>", page})},
        {"a page that is a number", pdfOfObjects({catalogue, twoKids, page, "7"})},
        {"an entry of another type",
         pdfOfObjects({catalogue, twoKids, page, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"})},
        {"an entry without /Type that shows no page",
         pdfOfObjects({catalogue, twoKids, page, "<< /Rotate 90 >>"})},
        {"a node that lists itself",
         pdfOfObjects({catalogue, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>", page})},
        {"a loop through nodes without /Type, in a file whose table is rebuilt",
         slipped({catalogue, "<< /Kids [3 0 R 4 0 R] /Count 2 >>", page, "<< /Kids [2 0 R] /Count 1 >>"},
                 [](PdfSlips& s) { s.startxref = 3; })},
        {"a page listed twice",
         pdfOfObjects({catalogue, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>", page})},
        {"no pages", pdfOfObjects({catalogue, "<< /Type /Pages /Kids [] /Count 0 >>"})},
        {"a page in place of the tree", pdfOfObjects({catalogue, "<< /Type /Page /MediaBox [0 0 10 10] >>"})},
        {"a tree whose root has a parent with another page",
         pdfOfObjects({"<< /Type /Catalog /Pages 4 0 R >>", "<< /Type /Pages /Kids [4 0 R 5 0 R] /Count 2 >>",
                       page, "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] >>"})},
        {"a file cut short", sound.substr(0, sound.size() / 2)},
        {"a file cut before its table", sound.substr(0, sound.find("xref"))},
        {"no PDF", "junk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(os::writeFile(temp + L"\\2.pdf", c.pdf), os::Status::ok);
        std::string message;
        EXPECT_EQ(runListingTwo(message), 1);
        EXPECT_FALSE(os::exists(kTarget));
        EXPECT_NE(message.find(os::toUtf8(temp + L"\\2.pdf")), std::string::npos) << message;
        EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
    }
}

// Inputs with the slips of careless writers, which the PDF library reads by
// mending them, join as it reads them: each mended file is named on one line
// of standard error, the joined file is clean, and the mended page keeps its
// size, its rotation and resources inherited from its node, and its text.
TEST_F(Merge, InputsTheReaderMendsJoinAsItReadsThem) {
    ASSERT_NO_FATAL_FAILURE(installListingTwo());
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 50}});
    const std::string content = "BT /F1 12 Tf 10 50 Td (Mended) Tj ET";
    auto objects = [&](const std::string& node, const std::string& page, int lengthOff = 0) {
        return std::vector<std::string>{
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< " + node + " /Count 1 /Rotate 90 /Resources << /Font << /F1 5 0 R >> >> >>",
            "<< " + page + " /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
            "<< /Length " + std::to_string(int(content.size()) + lengthOff) + " >>\nstream\n" + content +
                "\nendstream",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    };
    const std::string node = "/Type /Pages /Kids [3 0 R]";
    const auto sound = objects(node, "/Type /Page");
    std::string crlf = pdfOfObjects(sound);
    for (std::size_t at = 0; (at = crlf.find('\n', at)) != std::string::npos; at += 2) crlf.insert(at, "\r");
    auto inline_page = sound;
    inline_page[1] =
        "<< /Type /Pages /Kids [<< /Type /Page /MediaBox [0 0 200 100] /Contents 4 0 R >>] /Count 1 "
        "/Rotate 90 /Resources << /Font << /F1 5 0 R >> >> >>";
    struct Case {
        const char* what;
        std::string pdf;
        bool mended; // else read as it is, without a line
    } cases[] = {
        {"/Size one short", slipped(sound, [](PdfSlips& s) { s.size = -1; }), true},
        {"blank lines before %PDF", slipped(sound, [](PdfSlips& s) { s.lead = "\r\n\r\n"; }), true},
        {"startxref a few bytes off", slipped(sound, [](PdfSlips& s) { s.startxref = 3; }), true},
        {"table offsets a few bytes off", slipped(sound, [](PdfSlips& s) { s.entries = 2; }), true},
        {"a stream /Length 3 short", pdfOfObjects(objects(node, "/Type /Page", -3)), true},
        {"a stream /Length past the end", pdfOfObjects(objects(node, "/Type /Page", 900)), true},
        {"a page without /Type", pdfOfObjects(objects(node, "")), true},
        {"a node without /Type", pdfOfObjects(objects("/Kids [3 0 R]", "/Type /Page")), true},
        {"a page written inside /Kids", pdfOfObjects(inline_page), true},
        {"a name with a plain # as before PDF 1.2", pdfOfObjects(objects(node, "/Type /Page /Old#Key 1")),
         true},
        {"line ends turned into CR LF", crlf, true},
        {"no %%EOF", slipped(sound, [](PdfSlips& s) { s.end.clear(); }), false},
        {"junk after %%EOF", slipped(sound, [](PdfSlips& s) { s.end += "\x1a junk\n"; }), false},
    };
    const std::string file = "'" + linuxPath(kTarget) + "'";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(os::writeFile(temp + L"\\2.pdf", c.pdf), os::Status::ok);
        std::string message;
        EXPECT_EQ(runListingTwo(message), 0) << message;
        ASSERT_TRUE(os::exists(kTarget));
        if (c.mended) {
            EXPECT_EQ(message.rfind("Vrg2: " + os::toUtf8(temp + L"\\2.pdf") + ": repaired: ", 0), 0u)
                << message;
            EXPECT_EQ(std::count(message.begin(), message.end(), '\n'), 1) << message;
        } else {
            EXPECT_EQ(message, "");
        }
        int status = -1;
        const std::string check = runCommand("qpdf --check " + file + " 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
        const std::string info = runCommand("pdfinfo -f 2 -l 2 " + file + " 2>&1");
        for (const char* line :
             {R"(Pages:\s+2\n)", R"(Page +2 size:\s+200 x 100 pts)", R"(Page +2 rot:\s+90\n)"})
            EXPECT_TRUE(std::regex_search(info, std::regex(line))) << line << "\n" << info;
        EXPECT_NE(runCommand("pdftotext -f 2 -l 2 " + file + " - 2>&1").find("Mended"), std::string::npos);
    }
}

// A program that never ends is ended at the limit and counts as failed; the
// next one runs (a quick script standing in for it, so that the short limit of
// the test holds for it on any machine).
TEST_F(Merge, AHangingProgramIsEndedAndTheNextRuns) {
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}, {300, 400}});
    const std::wstring hang = std::wstring(PluginFolder) + L"\\Vrg2.exe";
    const std::wstring next = std::wstring(PluginFolder) + L"\\Vrg3.exe";
    ASSERT_EQ(os::writeFile(hang, "#!/bin/sh\nsleep 600\n"), os::Status::ok);
    ASSERT_EQ(os::writeFile(next, "#!/bin/sh\ncp '" + linuxPath(temp + L"\\1.pdf") + "' '" +
                                      linuxPath(kTarget) + "'\n"),
              os::Status::ok);
    ::chmod(linuxPath(hang).c_str(), 0755);
    ::chmod(linuxPath(next).c_str(), 0755);
    Plot_MergeWaitBaseMs = 2000;
    Plot_MergeWaitPerRowMs = 0;
    rows({L"a", L"b"});
    Plot_MergeList1(temp);
    EXPECT_EQ(slurp(kTarget), slurp(temp + L"\\1.pdf"));
    EXPECT_TRUE(shown(L"文件合并报错").empty());
}

// The temporary folder is the marker folder (kind 2): the numbered files stay
// when the markers are cleared, and an old "0.pdf" never counts. A name the
// 8-bit code page cannot hold: no third program, the merge failure.
TEST_F(Merge, MarkersBesideTheNumberedFilesAndNamesTheCodePageCannotHold) {
    install({"Vrg4.exe", "PdfSharp.dll", "PdfSharp.Charting.dll"});
    App_TempFolderKind = 2;
    const std::wstring temp = Plot_TempFolder();
    ASSERT_EQ(temp, Plot_MarkerFolder());
    numbered(temp, {{100, 200}, {300, 400}});
    ASSERT_EQ(os::writeFile(temp + L"\\old.tmp7", ""), os::Status::ok);
    rows({L"a", L"b"});
    Plot_MergeList1(temp);
    ASSERT_TRUE(os::exists(kTarget));
    EXPECT_EQ(filesIn(temp),
              (std::set<std::wstring>{L"1.pdf", L"2.pdf", L"0.pdf", L"2.tmpnum", L"a.tmp1", L"b.tmp2"}));

    user->boxes.clear();
    rows({L"a", L"\u0645\u0631\u062D\u0628\u0627"});
    Plot_MergeList1(temp);
    EXPECT_FALSE(os::exists(kTarget));
    EXPECT_FALSE(os::exists(temp + L"\\0.pdf"));
    EXPECT_EQ(shown(L"文件合并报错"), std::vector<std::wstring>{kFailed});
}

// A target whose name the host takes but the file system under the sandbox cannot hold
// (90 characters, 262 bytes) is refused by its length, and nothing is left in its folder; one
// of 255 bytes, the most a name there holds, is joined.
TEST_F(Merge, ATargetNameTooLongForTheFolderIsRefusedAndOneThatJustFitsIsJoined) {
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}, {300, 400}});
    const std::wstring tooLong = L"D:\\o\\" + std::wstring(86, L'\u56FE') + L".pdf";
    ASSERT_NO_FATAL_FAILURE(installListingTwo(tooLong));
    std::string errors;
    EXPECT_EQ(runListingTwo(errors, tooLong), 1);
    EXPECT_EQ(errors, "Vrg2: the name is too long for the folder: its 90 characters take 262 bytes there, at "
                      "most 255 fit\n");
    EXPECT_TRUE(filesIn(L"D:\\o").empty());

    const std::wstring fits = L"D:\\o\\" + std::wstring(83, L'\u56FE') + L"ab.pdf";
    ASSERT_NO_FATAL_FAILURE(installListingTwo(fits));
    EXPECT_EQ(runListingTwo(errors, fits), 0) << errors;
    EXPECT_EQ(filesIn(L"D:\\o"), std::set<std::wstring>{fits.substr(5)});
    int status = -1;
    const std::string check = runCommand("qpdf --check '" + linuxPath(fits) + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
}

// The programs refuse a damaged list file: nothing is written and they fail.
TEST_F(Merge, ProgramsRefuseDamagedListFiles) {
    install({"Vrg2.exe", "itextsharp.dll"});
    const std::wstring temp = Plot_TempFolder();
    numbered(temp, {{100, 200}, {300, 400}});
    const std::string bom = "\xEF\xBB\xBF";
    const std::string head = bom + os::toUtf8(kTarget) + "\r\n";
    const std::string row1 = os::toUtf8(temp) + "\\1.pdf\r\na\r\n";
    const std::string row2 = os::toUtf8(temp) + "\\2.pdf\r\nb\r\n";
    for (const std::string& list :
         {std::string(), bom, head, head + "2\r\n" + row1, head + "2000000000\r\n" + row1 + row2,
          head + "x\r\n" + row1 + row2, head + "0\r\n",
          head + "2\r\n" + row1 + os::toUtf8(temp) + "\\9.pdf\r\nb\r\n",
          head + "2\r\n" + row1 + os::toUtf8(temp) + "\\junk\x01\xff.pdf\r\nb\r\n"}) {
        ASSERT_EQ(os::writeFile(App_DataFolder + L"\\plot2.tm", list), os::Status::ok);
        int code = 0;
        ASSERT_EQ(
            os::startAndWait(std::wstring(PluginFolder) + L"\\Vrg2.exe", L"", PluginFolder, &code, 60000),
            os::Status::ok);
        EXPECT_NE(code, 0) << list;
        EXPECT_FALSE(os::exists(kTarget)) << list;
    }
    // The sound list joins.
    ASSERT_EQ(os::writeFile(App_DataFolder + L"\\plot2.tm", head + "2\r\n" + row1 + row2), os::Status::ok);
    int code = -1;
    ASSERT_EQ(os::startAndWait(std::wstring(PluginFolder) + L"\\Vrg2.exe", L"", PluginFolder, &code, 60000),
              os::Status::ok);
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(os::exists(kTarget));
}

} // namespace
