// The host command "-plot" answered as the plug-in's plot runs answer it, and the files it
// writes: page and picture sizes, placement, plot-style colours, layers, texts, images, the
// other output formats, printers, and the failures that write nothing.

#include "plot_test_support.h"
#include "support/large_picture.h"

#include "cad/draw_context.h"
#include "cad/dxf.h"
#include "cad/plot/render.h"
#include "cad/hatch.h"
#include "cad/other_entities.h"
#include "cad/text.h"
#include "cad/text_metrics.h"
#include "support/nested_drawings.h"
#include "os/file_hold.h"
#include "os/picture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <numbers>
#include <regex>
#include <set>
#include <sstream>

using namespace cad;

namespace {

const std::wstring kA1 = L"P_(841.00_x_594.00_MM)";
const std::wstring kA1Png = L"P_(847.00_x_600.00_MM)";

using plottest::modelToFile;

// What a PDF strokes: each painted path with its colour, its dash array and phase (points)
// and the number of its subpaths, read from the content made plain by qpdf.
struct PdfStroke {
    Rgb color;
    std::vector<double> dashes;
    double phase = 0.0;
    int subpaths = 0;
    double width = 0.0; // as the file sets it
};

// With fills given, the colour of each filled path is added to it too.
std::vector<PdfStroke> pdfStrokes(const std::string& pdfPath, std::vector<Rgb>* fills = nullptr) {
    const std::string plain = pdfPath + ".qdf";
    runCommand("qpdf --qdf --object-streams=disable '" + pdfPath + "' '" + plain + "' 2>&1");
    std::ifstream in(plain, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    std::vector<PdfStroke> out;
    struct State {
        Rgb color, fill;
        std::vector<double> dashes;
        double phase = 0.0;
        double width = 1.0;
    };
    std::vector<State> stack(1);
    std::vector<std::string> operands;
    int subpaths = 0;
    for (std::size_t at = 0; (at = text.find("stream\n", at)) != std::string::npos;) {
        at += 7;
        std::size_t end = text.find("endstream", at);
        if (end == std::string::npos) break;
        std::string body = text.substr(at, end - at);
        for (char& c : body)
            if (c == '[' || c == ']') c = ' ';
        std::istringstream tokens(body);
        std::string t, lastArray;
        while (tokens >> t) {
            bool number =
                !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '-' || t[0] == '.');
            if (number) {
                operands.push_back(t);
                continue;
            }
            State& st = stack.back();
            if (t == "q") stack.push_back(st);
            if (t == "Q" && stack.size() > 1) stack.pop_back();
            if ((t == "RG" || t == "rg") && operands.size() >= 3) {
                auto c = [&](std::size_t k) {
                    return std::uint8_t(std::lround(std::stod(operands[k]) * 255));
                };
                std::size_t n = operands.size();
                (t == "RG" ? st.color : st.fill) = Rgb{c(n - 3), c(n - 2), c(n - 1)};
            }
            if (fills && (t == "f" || t == "f*")) fills->push_back(stack.back().fill);
            if (t == "d" && !operands.empty()) {
                st.dashes.clear();
                for (std::size_t k = 0; k + 1 < operands.size(); ++k)
                    st.dashes.push_back(std::stod(operands[k]));
                st.phase = std::stod(operands.back());
            }
            if (t == "w" && !operands.empty()) st.width = std::stod(operands.back());
            if (t == "m") ++subpaths;
            if (t == "S")
                out.push_back(
                    {stack.back().color, stack.back().dashes, stack.back().phase, subpaths, stack.back().width});
            if (t == "S" || t == "f" || t == "f*" || t == "n" || t == "B") subpaths = 0;
            operands.clear();
        }
        at = end;
    }
    return out;
}

// The strokes of one colour.
std::vector<PdfStroke> strokesOf(const std::vector<PdfStroke>& all, int colorIndex) {
    std::vector<PdfStroke> r;
    Rgb want = paletteRgb(colorIndex);
    for (const auto& s : all)
        if (s.color == want) r.push_back(s);
    return r;
}

// Points of a pattern's lengths (drawing units times the scales, 1 mm of paper a unit).
std::vector<double> expectedDashes(std::vector<double> pattern, double scale) {
    for (double& v : pattern) v = std::fabs(v) * scale * 72.0 / 25.4;
    return pattern;
}

void expectDashes(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 0.01 * std::max(want[i], 1.0)) << what << " element " << i;
}

using plottest::addLinetype;

using plottest::FileDevice;
using plottest::kDwfDevice;
using plottest::kEpsDevice;
using plottest::kPltDevice;

// How a case of a table makes its drawing: entities of model space, and blocks.
struct DrawingMaker {
    std::function<void(Entity*)> add;
    std::function<ObjectId(const std::wstring&, const std::vector<Entity*>&)> block;
};

class Plot : public plottest::PlotTest {
protected:
    PlotSettingsValidator& v = plotSettingsValidator();

    // A new drawing made by a case, with its device installed, whose window is plotted to a file
    // (under a limit of generated geometry when one is given: 0 leaves the drawing's own).
    void plotNewDrawing(const std::function<void(DrawingMaker&)>& make, const std::function<void()>& device,
                        const std::wstring& pc3, const std::wstring& media, const std::array<double, 4>& window,
                        std::uint64_t limit, const std::wstring& file) {
        doc_ = docManager().newDocument();
        ASSERT_NE(doc_, nullptr);
        db_ = doc_->database();
        device();
        DrawingMaker maker{[&](Entity* e) { add(e); },
                           [&](const std::wstring& name, const std::vector<Entity*>& entities) {
                               return block(name, entities);
                           }};
        make(maker);
        prepare(pc3, media, window[0], window[1], window[2], window[3]);
        clearCommandLineText();
        std::optional<ScopedGenerationLimit> scoped;
        if (limit) scoped.emplace(limit);
        plot(modelToFile(file));
    }

    void pngDevice() { installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp"); }
    // The PNG device with another resolution and, when given, a paper file of its own.
    void pngDevice(double dpi, const std::string& paperFile = "") {
        pngDevice();
        std::string pc3 = fixture("plotcfg/png_host24_3.pc3");
        const std::string from = "effective_resolution_x=600.0";
        pc3.replace(pc3.find(from), from.size(), "effective_resolution_x=" + std::to_string(dpi));
        ASSERT_EQ(os::writeFile(folders_.plotters + L"\\K_PNG.pc3", pc3), os::Status::ok);
        if (!paperFile.empty()) {
            ASSERT_EQ(os::writeFile(folders_.pmpFiles + L"\\K_PNG.pmp", paperFile), os::Status::ok);
        }
    }
    // Model space's A1 window plotted to a picture of C:\Out, read back.
    std::unique_ptr<plottest::Picture> plotA1Png(const std::wstring& name) {
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594);
        EXPECT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot(modelToFile(L"C:\\Out\\" + name));
        return std::make_unique<plottest::Picture>(linuxPath(L"C:\\Out\\" + name));
    }
    // Model space's A1 window plotted to a PDF at full size: the file's Linux path.
    std::string plotA1Pdf(const std::wstring& name) {
        prepare(L"K_PDF.pc3", kA1, 0, 0, 841, 594);
        EXPECT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot(modelToFile(L"C:\\Out\\" + name));
        return linuxPath(L"C:\\Out\\" + name);
    }
    // Model space plotted by its extents, scaled to fit and centred, into a file.
    void plotExtents(const std::wstring& device, const std::wstring& media, const std::wstring& file) {
        withLayout([&](Layout* layout) {
            ASSERT_EQ(v.setPlotCfgName(layout, device), Status::ok);
            ASSERT_EQ(v.setCanonicalMediaName(layout, media), Status::ok);
            ASSERT_EQ(v.setPlotType(layout, PlotType::extents), Status::ok);
            ASSERT_EQ(v.setPlotCentered(layout, true), Status::ok);
            ASSERT_EQ(v.setUseStandardScale(layout, true), Status::ok);
            ASSERT_EQ(v.setStdScaleType(layout, StdScaleType::scaleToFit), Status::ok);
        });
        // The plot area answered "E", which asks for no window.
        std::vector<std::wstring> answers = modelToFile(file);
        answers[8] = L"E";
        answers.erase(answers.begin() + 9, answers.begin() + 11);
        plot(answers);
    }
    void pdfDevice() { installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp"); }
    // Model space's A1 window plotted with a device of the golden set: the file's bytes.
    // A drawing file written to C:\\In and opened as the current document.
    void openDrawing(const std::wstring& name, const std::string& bytes) {
        ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
        ASSERT_EQ(os::writeFile(L"C:\\In\\" + name, bytes), os::Status::ok);
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(L"C:\\In\\" + name, doc_, &message), Status::ok)
            << os::toUtf8(message);
        ASSERT_EQ(docManager().setCurDocument(doc_, true), Status::ok);
        db_ = doc_->database();
    }
    // Through a window of its own.
    std::string plotWithDevice(const FileDevice& dev, const std::wstring& file, double x0 = 0, double y0 = 0,
                               double x1 = 841, double y1 = 594) {
        return plotWithDevice(dev.pc3, dev.device, dev.pmp, dev.pmpName, file, dev.askWrite, x0, y0, x1, y1);
    }
    std::string plotWithDevice(const char* pc3, const wchar_t* device, const char* pmp,
                               const wchar_t* pmpName, const std::wstring& file, bool askWrite, double x0 = 0,
                               double y0 = 0, double x1 = 841, double y1 = 594) {
        if (!prepareOnA1(pc3, device, pmp, pmpName, x0, y0, x1, y1)) return {};
        plot(modelToFile(file, askWrite));
        return slurp(file);
    }
};

TEST_F(Plot, ModelWindowToPdfHasThePageSizeOfThePaperAndItsTexts) {
    pdfDevice();
    line(0, 0, 8410, 5940, 1);
    auto* t = new Text(Point3d(1000, 1000, 0), L"图纸目录 Sheet", ObjectId(), 300.0);
    add(t);
    prepare(L"K_PDF.pc3", kA1, 0, 0, 8410, 5940);
    const std::wstring out = L"C:\\Out\\sheet.pdf";
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot(modelToFile(out));
    ASSERT_TRUE(os::exists(out)) << os::toUtf8(commandLineText());
    EXPECT_TRUE(saw(L"plotted \"C:\\Out\\sheet.pdf\""));
    std::string info = run("pdfinfo '" + linuxPath(out) + "' 2>&1");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) << info;
    EXPECT_NEAR(std::stod(m[1]), 841 / 25.4 * 72, 0.05);
    EXPECT_NEAR(std::stod(m[2]), 594 / 25.4 * 72, 0.05);
    EXPECT_NE(run("pdftotext '" + linuxPath(out) + "' - 2>&1").find("图纸目录"), std::string::npos);
    EXPECT_NE(run("pdffonts '" + linuxPath(out) + "' 2>&1").find("WenQuanYi"), std::string::npos);
}

TEST_F(Plot, RasterPictureHasThePapersPixelsAndTheConfigurationsResolution) {
    pngDevice();
    line(0, 0, 841, 594, 3);
    // The configuration as written, and with another resolution.
    for (double dpi : {600.0, 150.0}) {
        SCOPED_TRACE(dpi);
        pngDevice(dpi);
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594);
        const std::wstring out = L"C:\\Out\\sheet.png";
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot(modelToFile(out));
        plottest::Picture pic(linuxPath(out));
        ASSERT_TRUE(pic.ok());
        EXPECT_EQ(pic.width(), 847);
        EXPECT_EQ(pic.height(), 600);
        EXPECT_NEAR(plottest::pngDpi(slurp(out)), dpi, 0.5);
        // The background is transparent as the configuration asks; the line is drawn.
        EXPECT_EQ(plottest::alpha(pic.pixel(1, 1)), 0);
        EXPECT_GT(pic.count([](unsigned p) { return plottest::alpha(p) > 200; }), 500);
    }
}

TEST_F(Plot, PlacementFitsCentresAndTurnsThePlot) {
    pngDevice();
    line(0, 100, 841, 100, 1);
    struct Case {
        const wchar_t* orientation;
        bool horizontal;
    };
    for (const Case& c : {Case{L"", true}, Case{L"L", true}, Case{L"P", false}}) {
        SCOPED_TRACE(std::string(c.orientation, c.orientation + std::wcslen(c.orientation)));
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594);
        const std::wstring out = L"C:\\Out\\turn.png";
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot(modelToFile(out, false, c.orientation));
        plottest::Picture pic(linuxPath(out));
        ASSERT_TRUE(pic.ok());
        if (c.horizontal) {
            // Scale 1 into the printable area from (3, 3): y = 100 lies on row 600 - 103.
            EXPECT_TRUE(plottest::reddish(pic.pixel(400, 497)));
            EXPECT_TRUE(plottest::reddish(pic.pixel(10, 497)));
            EXPECT_FALSE(plottest::isRed(pic.pixel(400, 450)));
        } else {
            // Turned a quarter: the line runs up the sheet.
            int column = -1;
            for (int x = 0; x < pic.width() && column < 0; ++x)
                if (plottest::isRed(pic.pixel(x, 300))) column = x;
            ASSERT_GE(column, 0);
            EXPECT_TRUE(plottest::isRed(pic.pixel(column, 100)));
            EXPECT_TRUE(plottest::isRed(pic.pixel(column, 500)));
        }
    }
    // Scale 1:2 put 100 by 50 from the printable area's corner: y = 100 lies on row
    // 600 - (3 + 50 + 50), and the line begins at column 3 + 100.
    prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594);
    std::vector<std::wstring> answers = modelToFile(L"C:\\Out\\offset.png");
    answers[11] = L"1=2";
    answers[12] = L"100,50";
    plot(answers);
    plottest::Picture pic(linuxPath(L"C:\\Out\\offset.png"));
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(plottest::reddish(pic.pixel(300, 497)));
    EXPECT_FALSE(plottest::reddish(pic.pixel(90, 497)));
    EXPECT_TRUE(plottest::reddish(pic.pixel(110, 497)));
    EXPECT_FALSE(plottest::reddish(pic.pixel(530, 497)));
}

TEST_F(Plot, MonochromeStyleTablePlotsRedLinesBlack) {
    pngDevice();
    install("plotcfg/blackwhite_fresh.ctb", folders_.plotStyles + L"\\黑白.ctb");
    line(100, 100, 700, 500, 1);
    struct Case {
        std::wstring styleAnswer;
        bool black;
    };
    for (const Case& c : {Case{L"黑白.ctb", true}, Case{L".", false}}) {
        SCOPED_TRACE(os::toUtf8(c.styleAnswer));
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594);
        std::vector<std::wstring> answers = modelToFile(L"C:\\Out\\mono.png");
        answers[14] = c.styleAnswer;
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot(answers);
        plottest::Picture pic(linuxPath(L"C:\\Out\\mono.png"));
        ASSERT_TRUE(pic.ok());
        int reds = pic.count(plottest::isRed), blacks = pic.count(plottest::isBlack);
        EXPECT_EQ(reds > 0, !c.black);
        EXPECT_EQ(blacks > 100, c.black);
    }
}

// Layers named with blanks, as a drawing file names them: a line on "RED " (red) plots red, and one
// on " " (green, off) does not plot; so again when the drawing's save is opened.
TEST_F(Plot, LayersNamedWithBlanksPlotAsTheirRecordsSay) {
    pngDevice();
    const std::string groups = "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n0\nLAYER\n2\nRED \n70\n0\n62\n1\n"
                               "0\nLAYER\n2\n \n70\n0\n62\n-3\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
                               "0\nLINE\n8\nRED \n10\n100\n20\n100\n11\n700\n21\n500\n"
                               "0\nLINE\n8\n \n10\n100\n20\n500\n11\n700\n21\n100\n0\nENDSEC\n0\nEOF\n";
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\In\\blanks.dxf", groups), os::Status::ok);
    for (const wchar_t* path : {L"C:\\In\\blanks.dxf", L"C:\\In\\saved.dxf"}) {
        SCOPED_TRACE(os::toUtf8(path));
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(path, doc_, &message), Status::ok) << os::toUtf8(message);
        db_ = doc_->database();
        auto plotted = plotA1Png(L"blanks.png");
        ASSERT_TRUE(plotted->ok());
        EXPECT_GT(plotted->count(plottest::isRed), 100);
        // Nothing of the other line, neither in its layer's colour nor in layer 0's.
        EXPECT_EQ(plotted->count(plottest::greenish), 0);
        EXPECT_EQ(plotted->count(plottest::isBlack), 0);
        ASSERT_EQ(writeDxfFile(*db_, L"C:\\In\\saved.dxf"), Status::ok);
        ASSERT_EQ(docManager().closeDocument(doc_), Status::ok);
    }
}

TEST_F(Plot, LayersThatAreOffFrozenOrNotPlottableAreLeftOut) {
    pngDevice();
    layer(L"Off", true, false, true);
    layer(L"Frozen", false, true, true);
    layer(L"NoPlot", false, false, false);
    line(0, 100, 841, 100, 1, L"Off");
    line(0, 200, 841, 200, 1, L"Frozen");
    line(0, 300, 841, 300, 1, L"NoPlot");
    line(0, 400, 841, 400, 5, L"0");
    auto plotted = plotA1Png(L"layers.png");
    const plottest::Picture& pic = *plotted;
    ASSERT_TRUE(pic.ok());
    EXPECT_EQ(pic.count(plottest::isRed), 0);
    EXPECT_TRUE(plottest::bluish(pic.pixel(400, 600 - 403)));
}

TEST_F(Plot, SolidHatchesBlocksAttributesAndPicturesAreDrawn) {
    pngDevice();
    // A yellow solid square.
    auto* h = new Hatch;
    h->setPattern(Hatch::PatternType::predefined, L"SOLID");
    h->appendLoop(1, {{50, 50}, {150, 50}, {150, 150}, {50, 150}}, {0, 0, 0, 0});
    h->setColorIndex(2);
    add(h);
    // A block of a green circle with an attribute.
    auto* c = new Circle(Point3d(0, 0, 0), Vector3d::zAxis(), 40);
    c->setColorIndex(3);
    ObjectId blockId = block(L"B", c);
    ObjectId refId = add(new BlockReference(Point3d(300, 300, 0), blockId));
    runAsCommand([&] {
        ObjectPtr<BlockReference> ref(refId, OpenMode::forWrite);
        auto* att = new Attribute(Point3d(300, 250, 0), L"A-101", L"NO", ObjectId());
        att->setHeight(20);
        att->setColorIndex(3);
        ASSERT_EQ(ref->appendAttribute(att), Status::ok);
        att->close();
    });
    // The stamp picture, placed as a raster image.
    install("plot/stamp.png", L"C:\\Pictures\\stamp");
    image(L"Temp_Pic1", L"C:\\Pictures\\stamp", Point3d(500, 300, 0), 100);
    auto plotted = plotA1Png(L"things.png");
    const plottest::Picture& pic = *plotted;
    ASSERT_TRUE(pic.ok());
    auto at = [&](double x, double y) {
        return pic.pixel(int(std::lround(x + 3)), int(std::lround(600 - 3 - y)));
    };
    unsigned yellow = at(100, 100);
    EXPECT_TRUE(plottest::red(yellow) > 200 && plottest::green(yellow) > 200 && plottest::blue(yellow) < 60);
    unsigned circle = at(340, 300);
    EXPECT_TRUE(plottest::greenish(circle)) << std::hex << circle;
    EXPECT_TRUE(plottest::isBlue(at(550, 350)));
    // The attribute's text is drawn in green below the circle.
    int textPixels = 0;
    for (int x = 300; x < 380; ++x)
        for (int y = 250; y < 272; ++y) textPixels += plottest::green(at(x, y)) > 100 ? 1 : 0;
    EXPECT_GT(textPixels, 20);
}

// 48 references of a block that nests 349,524 references of a red line: the plot draws them
// until its budget of generated geometry is spent, says that it left the rest out, and draws
// the blue line that comes after them.
TEST_F(Plot, NestedReferencesBeyondTheBudgetLeaveTheOtherEntitiesPlotted) {
    // A smaller limit shows the same bound sooner.
    ScopedGenerationLimit smaller(std::uint64_t(1) << 18);
    pngDevice();
    auto* red = new Line(Point3d(0, 0, 0), Point3d(1, 1, 0));
    red->setColorIndex(1);
    ObjectId previous = block(L"F0", red);
    for (int level = 1; level <= 9; ++level) {
        runAsCommand([&] {
            BlockTable* table = nullptr;
            ASSERT_EQ(db_->getBlockTable(table, OpenMode::forWrite), Status::ok);
            auto* rec = new BlockTableRecord;
            rec->setName(L"F" + std::to_wstring(level));
            ObjectId id;
            ASSERT_EQ(table->add(id, rec), Status::ok);
            for (int k = 0; k < 4; ++k) {
                auto* ref = new BlockReference(Point3d(k, 0, 0), previous);
                rec->appendAcDbEntity(ref);
                ref->close();
            }
            rec->close();
            table->close();
            previous = id;
        });
    }
    for (int k = 0; k < 48; ++k) add(new BlockReference(Point3d(10.0 + 15 * k, 100, 0), previous));
    line(0, 400, 841, 400, 5);
    clearCommandLineText();
    auto plotted = plotA1Png(L"fan.png");
    const plottest::Picture& pic = *plotted;
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(plottest::bluish(pic.pixel(400, 600 - 403)));
    EXPECT_NE(commandLineText().find(L" points; the rest of the plot was left out."), std::wstring::npos)
        << os::toUtf8(commandLineText());
}

// Drawings of many nested references plot whole: by extents, the 18 sheets of 5,000 nested
// references each; through a window, the one sheet of 52 in it. Measuring the plot area, the
// spatial index and the drawing take shares of their own, and a block's box is measured once,
// so nothing is left out and nothing is said. Lines counted in the PDF.
TEST_F(Plot, DrawingsOfManyNestedReferencesPlotWhole) {
    pdfDevice();
    struct Case {
        const char* name;
        std::string dxf;
        int windowSheet; // -1: the extents
        std::size_t lines;
    };
    const Case cases[] = {
        {"18 sheets", testsupport::sheetsDrawing(18, 5000), -1, 18 * 5000 + 1},
        {"one of 52 sheets", testsupport::sheetsDrawing(52, 5000), 51, 5000 + 1},
    };
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::wstring in = L"C:\\In\\" + os::fromUtf8(c.name) + L".dxf";
        const std::wstring out = L"C:\\Out\\" + os::fromUtf8(c.name) + L".pdf";
        ASSERT_EQ(os::writeFile(in, c.dxf), os::Status::ok);
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(in, doc_, &message), Status::ok) << os::toUtf8(message);
        ASSERT_EQ(docManager().setCurDocument(doc_, true), Status::ok);
        db_ = doc_->database();
        std::vector<std::wstring> answers = modelToFile(out);
        if (c.windowSheet >= 0) {
            const testsupport::SheetBox b = testsupport::sheetBox(c.windowSheet, 5000);
            prepare(L"K_PDF.pc3", kA1, b.x0, b.y0, b.x1, b.y1);
        } else {
            prepare(L"K_PDF.pc3", kA1, 0, 0, 1, 1);
            // The plot area "E" in place of "W" and its two corners.
            answers[8] = L"E";
            answers.erase(answers.begin() + 9, answers.begin() + 11);
        }
        clearCommandLineText();
        plot(answers);
        std::size_t lines = 0;
        for (const PdfStroke& stroke : pdfStrokes(linuxPath(out))) lines += std::size_t(stroke.subpaths);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(commandLineText().find(L"nested"), std::wstring::npos) << os::toUtf8(commandLineText());
        ASSERT_EQ(docManager().closeDocument(doc_), Status::ok);
    }
}

// An entity of a class of a module: it only draws.
class Cross : public Entity {
protected:
    bool subWorldDraw(DrawContext& ctx) const override {
        ctx.polyline(std::vector<Point3d>{{600, 100, 0}, {700, 200, 0}});
        ctx.polyline(std::vector<Point3d>{{600, 200, 0}, {700, 100, 0}});
        return true;
    }
};

TEST_F(Plot, DrawOrderWidePolylinesAndCustomEntities) {
    pngDevice();
    auto square = [&](double x, int color) {
        auto* h = new Hatch;
        h->setPattern(Hatch::PatternType::predefined, L"SOLID");
        h->appendLoop(1, {{x, 400}, {x + 100, 400}, {x + 100, 500}, {x, 500}}, {0, 0, 0, 0});
        h->setColorIndex(color);
        return add(h);
    };
    ObjectId redSquare = square(400, 1);
    square(450, 5);
    auto* pl = new Polyline;
    pl->addVertexAt(0, Point2d(200, 50), 0, 20, 20);
    pl->addVertexAt(1, Point2d(350, 50), 0, 20, 20);
    pl->setColorIndex(3);
    add(pl);
    auto* cross = new Cross;
    cross->setColorIndex(6);
    add(cross);
    auto plotted = [&](const wchar_t* name) {
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594);
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot(modelToFile(std::wstring(L"C:\\Out\\") + name));
    };
    plotted(L"order1.png");
    {
        plottest::Picture pic(linuxPath(L"C:\\Out\\order1.png"));
        ASSERT_TRUE(pic.ok());
        auto at = [&](int x, int y) { return pic.pixel(x + 3, 600 - 3 - y); };
        EXPECT_TRUE(plottest::isBlue(at(475, 450)));
        EXPECT_TRUE(plottest::green(at(275, 58)) > 200 && plottest::red(at(275, 58)) < 60);
        EXPECT_EQ(plottest::alpha(at(275, 66)), 0);
        unsigned magenta = at(650, 150);
        EXPECT_TRUE(plottest::red(magenta) > 200 && plottest::blue(magenta) > 200 &&
                    plottest::green(magenta) < 60);
    }
    // The host's DRAWORDER brings the red square to the front.
    runAsCommand([&] {
        SelectionSet ss;
        ss.add(redSquare);
        command(
            {CommandArg::str(L"_DRAWORDER"), CommandArg::ss(ss), CommandArg::enter(), CommandArg::str(L"F")});
    });
    plotted(L"order2.png");
    plottest::Picture pic(linuxPath(L"C:\\Out\\order2.png"));
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(plottest::isRed(pic.pixel(475 + 3, 600 - 3 - 450)));
}

TEST_F(Plot, JpegPicturesComeOutAndGoIn) {
    installDevice("jpg.pc3", L"K_JPG.pc3", "jpg_magnify10_margin-5.pmp", L"K_JPG.pmp");
    pngDevice();
    auto* h = new Hatch;
    h->setPattern(Hatch::PatternType::predefined, L"SOLID");
    h->appendLoop(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 0, 0, 0});
    h->setColorIndex(5);
    ObjectId hatch = add(h);
    prepare(L"K_JPG.pc3", L"P_(1682.00_x_1188.00_MM)", 0, 0, 100, 100);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot(modelToFile(L"C:\\Out\\blue.jpg"));
    std::string jpg = slurp(L"C:\\Out\\blue.jpg");
    ASSERT_GT(jpg.size(), 100u);
    EXPECT_EQ(jpg.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(jpg.substr(6, 4), "JFIF");
    // Size from the frame header: 1682 x 1188 as the paper.
    std::size_t sof = jpg.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    auto b = [&](std::size_t i) { return unsigned(static_cast<unsigned char>(jpg[i])); };
    EXPECT_EQ((b(sof + 5) << 8) | b(sof + 6), 1188u);
    EXPECT_EQ((b(sof + 7) << 8) | b(sof + 8), 1682u);
    // The JPEG as the picture of an image in another drawing area.
    runAsCommand([&] {
        ObjectPtr<Entity> e(hatch, OpenMode::forWrite);
        e->erase();
    });
    image(L"Temp_Pic2", L"C:\\Out\\blue.jpg", Point3d(200, 200, 0), 200);
    auto plotted = plotA1Png(L"withjpg.png");
    const plottest::Picture& pic = *plotted;
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(plottest::isBlue(pic.pixel(303, 600 - 303)));
}

TEST_F(Plot, OtherFormatsWriteTheirOwnFiles) {
    struct Case {
        FileDevice device;
        const wchar_t* file;
        std::string head;
        std::string contains;
    };
    const Case cases[] = {
        {kPltDevice, L"C:\\Out\\a.plt", "IN;PS", "PD"},
        {kEpsDevice, L"C:\\Out\\a.eps", "%!PS-Adobe-3.0 EPSF-3.0", "%%BoundingBox"},
        {kDwfDevice, L"C:\\Out\\a.dwf", "(DWF V06.00)", "manifest.xml"},
    };
    line(0, 0, 841, 594, 1);
    add(new Text(Point3d(100, 100, 0), L"图", ObjectId(), 50.0));
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device.pc3);
        std::string bytes = plotWithDevice(c.device, c.file);
        EXPECT_EQ(bytes.substr(0, c.head.size()), c.head);
        EXPECT_NE(bytes.find(c.contains), std::string::npos);
    }
    // The text formats carry the colour of the line.
    EXPECT_NE(slurp(L"C:\\Out\\a.plt").find("PC1,255,0,0;"), std::string::npos);
    const plottest::DwfDrawing dwf = plottest::readDwf(slurp(L"C:\\Out\\a.dwf"));
    EXPECT_EQ(dwf.error, "");
    EXPECT_FALSE(dwf.of(false, 0xFF0000).empty());
    EXPECT_FALSE(dwf.of(true).empty()); // the text's glyph
}

TEST_F(Plot, PaperSpaceLayoutPlotsTheModelThroughItsViewports) {
    pngDevice();
    line(0, 0, 1000, 1000, 1);
    ObjectId layout1 = layoutManager().findLayoutNamed(L"Layout1");
    squareViewport(layout1);
    runAsCommand([&] { ASSERT_EQ(layoutManager().setCurrentLayout(L"Layout1"), Status::ok); });
    prepare(L"K_PNG.pc3", kA1Png, 0, 0, 841, 594, L"", layout1);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot({L"-plot", L"y", L"",  L"",  L"", L"M", L"",  L"N", L"W", L"",
          L"",      L"F", L"C", L"Y", L"", L"",  L"N", L"N", L"N", L"C:\\Out\\layout.png",
          L"N",     L"Y"});
    plottest::Picture pic(linuxPath(L"C:\\Out\\layout.png"));
    ASSERT_TRUE(pic.ok()) << os::toUtf8(commandLineText());
    // The model's diagonal runs through the viewport's centre, a corner of pixels (the pixel
    // left of it has its own centre on the diagonal), and stops at the viewport's edges.
    EXPECT_TRUE(plottest::reddish(pic.pixel(402, 600 - 303)));
    EXPECT_FALSE(plottest::reddish(pic.pixel(403 + 250, 600 - 303 - 250)));
}

TEST_F(Plot, FailuresWriteNoFileAndSayWhy) {
    pdfDevice();
    line(0, 0, 100, 100, 1);
    prepare(L"K_PDF.pc3", kA1, 0, 0, 100, 100);
    // A file not written says why, from the system's answer.
    ASSERT_EQ(os::writeFile(L"C:\\Blocked", "a file where the plot's folder should be"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Held"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Held\\x.pdf", "shown in a viewer"), os::Status::ok);
    os::FileHold viewer;
    ASSERT_EQ(viewer.open(L"C:\\Held\\x.pdf"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Folder\\x.pdf"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    const std::wstring longName = L"C:\\Out\\" + std::wstring(300, L'a') + L".pdf";
    struct Case {
        std::wstring path;
        std::wstring reason;
    } cases[] = {
        {longName, L"the name is too long: the path has 311 characters, at most 259 are allowed"},
        {L"C:\\Out\\con.PDF", L"the name \"con.PDF\" is reserved for a device"},
        {L"C:\\Out\\x.pdf.", L"the name \"x.pdf.\" ends in a dot"},
        {L"C:\\Missing\\x.pdf", L"the folder \"C:\\Missing\" does not exist"},
        {L"C:\\Missing\\Deeper\\x.pdf", L"the folder \"C:\\Missing\\Deeper\" does not exist"},
        {L"C:\\Blocked\\x.pdf", L"the file \"C:\\Blocked\" stands where a folder should be"},
        {L"C:\\Blocked\\Deeper\\x.pdf", L"the file \"C:\\Blocked\" stands where a folder should be"},
        {L"C:\\Held\\x.pdf", L"another program holds it open"},
        {L"C:\\Folder\\x.pdf", L"a folder of that name stands there"},
    };
    for (const Case& c : cases) {
        clearCommandLineText();
        plot(modelToFile(c.path));
        EXPECT_TRUE(saw(L"Cannot write the plot file \"" + c.path + L"\": " + c.reason + L"; nothing was plotted."))
            << os::toUtf8(commandLineText());
    }
    EXPECT_FALSE(os::exists(L"C:\\Missing\\x.pdf"));
    std::vector<os::FolderEntry> written;
    ASSERT_EQ(os::listFolder(L"C:\\Out", written), os::Status::ok);
    EXPECT_TRUE(written.empty());
    std::string held;
    ASSERT_EQ(os::readFile(L"C:\\Held\\x.pdf", held), os::Status::ok);
    EXPECT_EQ(held, "shown in a viewer");
    // A device the host does not have.
    withLayout([&](Layout* layout) { layout->plotConfigurationName = L"Gone.pc3"; });
    plot(modelToFile(L"C:\\Out\\x.pdf"));
    EXPECT_FALSE(os::exists(L"C:\\Out\\x.pdf"));
    EXPECT_TRUE(saw(L"Plot device \"Gone.pc3\" not found; nothing was plotted."));
    // "None" cannot plot.
    withLayout([&](Layout* layout) { ASSERT_EQ(v.setPlotCfgName(layout, L"None"), Status::ok); });
    plot({L"-plot", L"y", L"",  L"",  L"", L"M", L"",  L"N", L"W", L"",
          L"",      L"F", L"C", L"Y", L"", L"",  L"A", L"N", L"N", L"Y"});
    EXPECT_TRUE(saw(L"The device \"None\" cannot plot."));
}

TEST_F(Plot, ThePrinterRecordsItsJobsOrWritesAFile) {
    line(0, 0, 100, 50, 1);
    prepare(kSandboxPrinter, L"A4", 0, 0, 100, 50);
    // The paper run's answers: printer, model space, landscape.
    plot({L"-plot", L"y", L"",  L"",  L"", L"", L"L", L"N", L"W", L"",
          L"",      L"F", L"C", L"Y", L"", L"", L"A", L"N", L"N", L"Y"});
    // The job tells how the sheet lies.
    EXPECT_TRUE(saw(
        L"printed on \"Sandbox Printer\": layout \"Model\", paper \"A4\" (210 x 297 mm), 1 copy, landscape"));
    // The old job's answers to the device: 8 empty answers after the area.
    clearCommandLineText();
    plot({L"-plot", L"y", L"", L"", L"", L"", L"P", L"",  L"W", L"",
          L"",      L"",  L"", L"", L"", L"", L"",  L"N", L"",  L"Y"});
    EXPECT_TRUE(saw(L"printed on \"Sandbox Printer\""));
    EXPECT_TRUE(saw(L"1 copy, portrait"));
    // To a file: PostScript.
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot({L"-plot",
          L"y",
          L"",
          L"",
          L"",
          L"",
          L"L",
          L"N",
          L"W",
          L"",
          L"",
          L"F",
          L"C",
          L"Y",
          L"",
          L"",
          L"A",
          L"Y",
          L"C:\\Out\\Drawing1_1.plt",
          L"N",
          L"Y"});
    EXPECT_EQ(slurp(L"C:\\Out\\Drawing1_1.plt").substr(0, 10), "%!PS-Adobe");
}

TEST_F(Plot, SavedChangesStayInTheLayoutAndOthersDoNot) {
    pdfDevice();
    line(0, 0, 100, 100, 1);
    prepare(L"K_PDF.pc3", kA1, 0, 0, 100, 100);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    std::vector<std::wstring> a = modelToFile(L"C:\\Out\\s.pdf");
    a[4] = L"KX_A1T";
    plot(a);
    EXPECT_EQ(static_cast<Layout*>(db_->peek(db_->currentLayoutId()))->canonicalMediaName, kA1);
    a[a.size() - 2] = L"Y";
    plot(a);
    EXPECT_EQ(static_cast<Layout*>(db_->peek(db_->currentLayoutId()))->canonicalMediaName,
              L"P_(594.00_x_841.00_MM)");
    // Without extension and folder: the drawing's folder and the device's extension.
    a[17] = L"bare";
    plot(a);
    std::wstring prefix;
    getVar(L"DWGPREFIX", prefix);
    if (!prefix.empty() && prefix.back() != L'\\') prefix += L'\\';
    EXPECT_TRUE(os::exists(prefix + L"bare.pdf")) << os::toUtf8(prefix);
}

// ---- the plotted look: lineweights of pictures, text heights, curves ----

// A paper file of one raster paper of w x h pixels, all of it printable.
std::string rasterPaperFile(int w, int h) {
    const std::string size = std::to_string(w) + ".0", high = std::to_string(h) + ".0";
    return "PIAFILEVERSION_2.0,PC3VER1\nudm{\nmedia{\nsize{\n0{\nname=\"P_(" + size + "_x_" + high +
           "_MM)\nlocalized_name=\"Sheet\nmedia_description_name=\"D0\n}\n}\ndescription{\n0{\nname=\"D0\n"
           "media_bounds_urx=" +
           size + "\nmedia_bounds_ury=" + high +
           "\nprintable_bounds_llx=0.0\n"
           "printable_bounds_lly=0.0\nprintable_bounds_urx=" +
           size + "\nprintable_bounds_ury=" + high + "\n}\n}\n}\n}\n";
}

// How much of a pixel black ink covers, on a white or a transparent ground (premultiplied).
double ink(unsigned p) {
    return (plottest::alpha(p) - plottest::red(p)) / 255.0;
}

// The rows of a grey picture that hold ink: the first and the last (-1 when none).
std::pair<int, int> inkedRows(int width, int height, const std::function<double(int, int)>& inkAt) {
    int first = -1, last = -1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inkAt(x, y) > 0.5) {
                if (first < 0) first = y;
                last = y;
                break;
            }
    return {first, last};
}

class PlotLook : public Plot {
protected:
    // Model space plotted with lineweights into a file of the prepared layout.
    void plotWithLineweights(const std::wstring& file) {
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        std::vector<std::wstring> answers = modelToFile(file);
        answers[15] = L"Y";
        plot(answers);
        ASSERT_TRUE(os::exists(file)) << os::toUtf8(commandLineText());
    }
};

TEST_F(PlotLook, PicturesDrawLineweightsInMillimetresOfTheSheetAtTheirOwnScale) {
    // An A1 sheet at full size with a 0.70 mm line down its middle.
    auto* l = new Line(Point3d(420.5, 0, 0), Point3d(420.5, 594, 0));
    l->setLineWeight(70);
    add(l);
    struct Case {
        const char* what;
        double dpi;
        std::string paperFile;
        std::wstring media;
        double low, high; // pixels across the line
    };
    const Case cases[] = {
        // 1.90 pixels a paper millimetre, whatever the configuration's resolution
        {"1600 x 1200", 600, "", L"UXGA_(1600.00_x_1200.00_Pixels)", 1.0, 2.0},
        // A1 at 300 dpi: 11.8 pixels a millimetre
        {"A1 at 300 dpi", 300, rasterPaperFile(9933, 7016), L"P_(9933.0_x_7016.0_MM)", 7.0, 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pngDevice(c.dpi, c.paperFile);
        prepare(L"K_PNG.pc3", c.media, 0, 0, 841, 594);
        plotWithLineweights(L"C:\\Out\\weight.png");
        plottest::Picture pic(linuxPath(L"C:\\Out\\weight.png"));
        ASSERT_TRUE(pic.ok());
        double across = 0;
        for (int x = 0; x < pic.width(); ++x) across += ink(pic.pixel(x, pic.height() / 2));
        EXPECT_GE(across, c.low);
        EXPECT_LE(across, c.high);
    }
}

TEST_F(PlotLook, CapitalsMeasureTheTextsHeight) {
    pdfDevice();
    pngDevice(600);
    add(new Text(Point3d(10, 20, 0), L"HEH", ObjectId(), 3.5));
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    // The PDF: an A1 page at full size, rendered by an outside reader at 50 pixels a millimetre
    // around the text.
    prepare(L"K_PDF.pc3", kA1, 0, 0, 841, 594);
    plot(modelToFile(L"C:\\Out\\text.pdf"));
    const std::string pgm = linuxPath(L"C:\\Out\\text");
    run("pdftoppm -r 1270 -gray -singlefile -x 400 -y 28300 -W 800 -H 600 '" +
        linuxPath(L"C:\\Out\\text.pdf") + "' '" + pgm + "' 2>&1");
    std::string grey = slurp(L"C:\\Out\\text.pgm");
    int width = 0, height = 0, depth = 0, used = 0;
    ASSERT_EQ(std::sscanf(grey.c_str(), "P5 %d %d %d%n", &width, &height, &depth, &used), 3) << grey.size();
    ASSERT_EQ(grey.size(), std::size_t(used + 1 + width * height));
    const unsigned char* cells = reinterpret_cast<const unsigned char*>(grey.data()) + used + 1;
    auto [top, bottom] =
        inkedRows(width, height, [&](int x, int y) { return 1.0 - cells[y * width + x] / 255.0; });
    ASSERT_GE(top, 0);
    EXPECT_NEAR((bottom - top + 1) / 50.0, 3.5, 3.5 * 0.05);
    // The picture: 80 x 60 around the text on 1600 x 1200 pixels, 20 pixels a millimetre.
    prepare(L"K_PNG.pc3", L"UXGA_(1600.00_x_1200.00_Pixels)", 0, 0, 80, 60);
    plot(modelToFile(L"C:\\Out\\text.png"));
    plottest::Picture pic(linuxPath(L"C:\\Out\\text.png"));
    ASSERT_TRUE(pic.ok());
    auto rows = inkedRows(pic.width(), pic.height(), [&](int x, int y) { return ink(pic.pixel(x, y)); });
    ASSERT_GE(rows.first, 0);
    EXPECT_NEAR((rows.second - rows.first + 1) / 20.0, 3.5, 3.5 * 0.05);
}

// The words of a PDF as an outside reader places them (pdftotext -bbox): points from the
// page's upper-left corner.
struct PdfWord {
    std::string text;
    double x0, y0, x1, y1;
};

std::vector<PdfWord> pdfWords(const std::string& pdfPath) {
    std::string html = runCommand("pdftotext -bbox '" + pdfPath + "' - 2>&1");
    std::vector<PdfWord> words;
    static const std::regex word(
        R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        words.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
    }
    return words;
}

// A run after a group of another colour, height, width factor or font starts where the group's
// glyphs end: the PDF's words of each multiline text read its text, follow each other without
// overlapping and span the width its layout gives. Underlined runs carry their line.
TEST_F(PlotLook, MultilineRunsFollowTheirGroupsAndUnderlinesAreDrawn) {
    pdfDevice();
    struct Case {
        std::wstring contents;
        std::string text;
    };
    const Case cases[] = {
        {L"{\\C1;粗体}normal", "粗体normal"},
        {L"{\\H2x;BIG}normal", "BIGnormal"},
        {L"{\\W0.5;NARROW}normal", "NARROWnormal"},
        {L"{\\fArial|b1;BOLD}normal", "BOLDnormal"},
    };
    std::vector<double> widths;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto* m = new MText;
        m->setLocation(Point3d(20, 560 - 60.0 * double(i), 0));
        m->setTextHeight(10);
        m->setContents(cases[i].contents);
        widths.push_back(m->actualWidth());
        add(m);
    }
    // Red underlined text (multiline and single-line) below them.
    auto* under = new MText;
    under->setLocation(Point3d(20, 300, 0));
    under->setTextHeight(10);
    under->setContents(L"{\\C1;\\LUNDER}");
    add(under);
    auto* single = new Text(Point3d(20, 250, 0), L"%%uUNDER", ObjectId(), 10.0);
    single->setColorIndex(1);
    add(single);
    const std::string pdf = plotA1Pdf(L"runs.pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << os::toUtf8(commandLineText());

    const double pt = 72 / 25.4;
    std::vector<PdfWord> words = pdfWords(pdf);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        // The words between this text's top and the next one's, left to right.
        double top = (594 - (560 - 60.0 * double(i))) * pt;
        std::vector<PdfWord> line;
        for (const PdfWord& w : words)
            if (w.y1 > top && w.y1 < top + 50 * pt) line.push_back(w);
        std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.x0 < b.x0; });
        ASSERT_FALSE(line.empty());
        std::string read;
        for (std::size_t k = 0; k < line.size(); ++k) {
            read += line[k].text;
            if (k > 0) {
                EXPECT_GE(line[k].x0, line[k - 1].x1 - 0.01) << line[k].text << " after " << line[k - 1].text;
            }
        }
        EXPECT_EQ(read, cases[i].text);
        EXPECT_NEAR(line.front().x0, 20 * pt, 0.5);
        EXPECT_NEAR(line.back().x1 - line.front().x0, widths[i] * pt, 0.5);
    }
    // Two red strokes: the underlines.
    int red = 0;
    for (const PdfStroke& s : pdfStrokes(pdf)) red += s.color == Rgb{255, 0, 0} ? s.subpaths : 0;
    EXPECT_EQ(red, 2);
}

// Multiline texts as the host writes them: a paragraph opened by a code group without ";",
// codes without ";" inside a line, the newer file form with columns in its embedded object
// data, columns in the text's own groups, and a background fill. The PDF's words read every
// paragraph in its colour, columns stand side by side in their frames, the texts run
// horizontally, and the fill is painted.
TEST_F(PlotLook, MultilineTextsPlotWholeInTheirColumnsAndColours) {
    pdfDevice();
    auto* paragraphs = new MText;
    paragraphs->setLocation(Point3d(300, 560, 0));
    paragraphs->setTextHeight(10);
    paragraphs->setWidth(500);
    paragraphs->setContents(
        L"{\\C1invidunt ut labore} et dolore\\P{\\C3magna aliquyam}\\Perat sed diam\\P{\\C5voluptua}");
    add(paragraphs);
    auto* inline_ = new MText;
    inline_->setLocation(Point3d(300, 460, 0));
    inline_->setTextHeight(10);
    inline_->setContents(L"AAA {\\C1BBB} CCC");
    add(inline_);
    // The texts of the file: the locations (10, 100), (10, 200), (10, 300) and (10, 400).
    std::unique_ptr<Database> file;
    {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/cad/mtext_forms.dxf", std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), {});
        ASSERT_EQ(readDxfBytes(bytes, file, nullptr), Status::ok);
    }
    auto* space = static_cast<BlockTableRecord*>(file->peek(file->modelSpaceId()));
    for (ObjectId id : space->entityIds()) add(static_cast<Entity*>(file->peek(id)->clone()));
    const std::string pdf = plotA1Pdf(L"mtext.pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << os::toUtf8(commandLineText());

    const double pt = 72 / 25.4;
    std::vector<PdfWord> words = pdfWords(pdf);
    // The words of an area of the drawing (millimetres), top to bottom and left to right. A
    // word's box reaches above the capitals by the face's ascent: a millimetre is allowed.
    auto wordsIn = [&](double x0, double y0, double x1, double y1) {
        std::vector<PdfWord> r;
        for (const PdfWord& w : words)
            if (w.x0 >= x0 * pt - 0.5 && w.x1 <= x1 * pt + 0.5 && w.y0 >= (594 - y1 - 1) * pt &&
                w.y1 <= (594 - y0) * pt + 0.5)
                r.push_back(w);
        std::sort(r.begin(), r.end(), [](const PdfWord& a, const PdfWord& b) {
            return std::fabs(a.y0 - b.y0) > 1 ? a.y0 < b.y0 : a.x0 < b.x0;
        });
        return r;
    };
    auto text = [](const std::vector<PdfWord>& ws) {
        std::string r;
        for (const PdfWord& w : ws) r += (r.empty() ? "" : " ") + w.text;
        return r;
    };
    EXPECT_EQ(text(wordsIn(290, 480, 841, 594)), "invidunt ut labore et dolore magna aliquyam erat sed diam voluptua");
    EXPECT_EQ(text(wordsIn(290, 440, 841, 479)), "AAA BBB CCC");

    // Each paragraph's first word in its colour: pixels of that colour within its box.
    auto inked = [&](const std::string& word, const std::function<bool(unsigned)>& colour) {
        for (const PdfWord& w : words) {
            if (w.text != word) continue;
            const std::string png = linuxPath(L"C:\\Out\\word");
            runCommand("pdftoppm -r 144 -png -singlefile -x " + std::to_string(int(w.x0 * 2)) + " -y " +
                       std::to_string(int(w.y0 * 2)) + " -W " + std::to_string(int((w.x1 - w.x0) * 2) + 1) +
                       " -H " + std::to_string(int((w.y1 - w.y0) * 2) + 1) + " '" + pdf + "' '" + png + "' 2>&1");
            plottest::Picture pic(png + ".png");
            return pic.ok() ? pic.count(colour) : -1;
        }
        return -1;
    };
    auto pure = [](int channel) {
        return [channel](unsigned p) {
            int c[3] = {plottest::red(p), plottest::green(p), plottest::blue(p)};
            for (int k = 0; k < 3; ++k)
                if (k == channel ? c[k] < 200 : c[k] > 60) return false;
            return true;
        };
    };
    EXPECT_GT(inked("invidunt", pure(0)), 20);
    EXPECT_EQ(inked("dolore", pure(0)), 0);
    EXPECT_GT(inked("magna", pure(1)), 20);
    EXPECT_GT(inked("voluptua", pure(2)), 20);
    EXPECT_GT(inked("BBB", pure(0)), 20);
    EXPECT_EQ(inked("CCC", pure(0)), 0);

    // The newer form runs horizontally; its static columns hold what their break gives them.
    std::vector<PdfWord> first = wordsIn(10, 60, 60, 100), second = wordsIn(65, 60, 115, 100);
    EXPECT_EQ(text(first), "alpha beta gamma");
    EXPECT_EQ(text(second), "delta epsilon");
    if (first.size() == 3 && !second.empty()) {
        EXPECT_NEAR(first[0].y0, first[2].y0, 0.5);
        EXPECT_NEAR(first[0].y0, second[0].y0, 0.5);
    }
    // Dynamic columns of auto height 12 over frames 50 wide with gutters of 5: every word in
    // the frame of a column, more than one column used, none overlapping.
    std::vector<PdfWord> dynamic = wordsIn(0, 180, 841, 210);
    EXPECT_EQ(dynamic.size(), 16u);
    std::set<int> columns;
    for (const PdfWord& w : dynamic) {
        int k = int(std::floor((w.x0 / pt - 10 + 2.5) / 55));
        columns.insert(k);
        EXPECT_GE(w.x0, (10 + 55 * k) * pt - 0.5) << w.text;
        EXPECT_LE(w.x1, (10 + 55 * k + 50) * pt + 0.5) << w.text;
        EXPECT_GE(w.y0, (594 - 200 - 1) * pt) << w.text;
        EXPECT_LE(w.y1, (594 - 200 + 12) * pt + 0.5) << w.text;
        for (const PdfWord& o : dynamic) {
            if (&o != &w) {
                EXPECT_FALSE(o.x0 < w.x1 && w.x0 < o.x1 && o.y0 < w.y1 && w.y0 < o.y1) << w.text << " " << o.text;
            }
        }
    }
    EXPECT_GE(columns.size(), 2u);
    // Columns given in the text's own groups.
    EXPECT_EQ(text(wordsIn(10, 360, 60, 400)), "left words");
    EXPECT_EQ(text(wordsIn(65, 360, 115, 400)), "right words");
    // The background fill, in colour 3.
    std::vector<Rgb> fills;
    pdfStrokes(pdf, &fills);
    EXPECT_NE(std::find(fills.begin(), fills.end(), Rgb{0, 255, 0}), fills.end());
    EXPECT_EQ(text(wordsIn(0, 290, 60, 301)), "FILLED");
}

// Symbols and format codes of multiline text as the host draws them: the diameter sign of
// "%%c" from a face that has it (the plot face lacks it), a strike-through line, fractions
// stacked over a bar, across a diagonal and in the tolerance form, and a taller line clear of
// the line above.
TEST_F(PlotLook, MultilineSymbolsStacksAndTallLinesLookAsTheHostDrawsThem) {
    // The plot face lacks the diameter sign: a face that has it draws it, not the box of a
    // missing character (what a character no face has gets).
    EXPECT_EQ(plot::faceGlyph(wchar_t(0x10FFFD)).index, 0u);
    plot::FaceGlyph diameter = plot::faceGlyph(L'\u2300');
    EXPECT_TRUE(diameter.measured);
    EXPECT_NE(diameter.index, 0u);
    EXPECT_GT(diameter.advance, 0.3);

    pngDevice();
    auto* m = new MText;
    m->setLocation(Point3d(10, 130, 0));
    m->setTextHeight(10);
    m->setContents(L"%%c20 \\KCUT\\k \\S1/2; \\S3^4; \\S5#6;\\P{\\H2x;Big}");
    add(m);
    // 200 x 141.6 drawing units on 847 x 600 pixels.
    prepare(L"K_PNG.pc3", kA1Png, 0, 0, 200, 141.6);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot(modelToFile(L"C:\\Out\\symbols.png"));
    plottest::Picture pic(linuxPath(L"C:\\Out\\symbols.png"));
    ASSERT_TRUE(pic.ok());
    // The rows with ink make two bands with white between them: the first line and "Big".
    std::vector<int> rows;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (plottest::isBlack(pic.pixel(x, y))) {
                rows.push_back(y);
                break;
            }
    ASSERT_FALSE(rows.empty());
    int bands = 1, widestGap = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i] > rows[i - 1] + 1) {
            ++bands;
            widestGap = std::max(widestGap, rows[i] - rows[i - 1] - 1);
        }
    EXPECT_EQ(bands, 2);
    EXPECT_GE(widestGap, 8); // about 3.3 drawing units
    // The diameter sign is inked where it stands: the first 0.8 heights of the line.
    const double px = 847 / 200.0;
    int inked = 0;
    for (int y = int((141.6 - 127) * px); y < int((141.6 - 117) * px); ++y)
        for (int x = int(10 * px); x < int(18 * px); ++x) inked += plottest::isBlack(pic.pixel(x, y));
    EXPECT_GT(inked, 50);
}

// Multiline texts of huge finite sizes beside a line plot by extents: no size overflows into
// the plot's scale.
TEST_F(PlotLook, MultilineTextsOfHugeSizesPlotByExtents) {
    pngDevice();
    line(0, 0, 100, 100, 1);
    auto* tall = new MText;
    tall->setLocation(Point3d(200, 0, 0));
    tall->setTextHeight(1.7e308);
    tall->setContents(L"tall\\Pline");
    add(tall);
    auto* coded = new MText;
    coded->setLocation(Point3d(-200, 0, 0));
    coded->setContents(L"a \\H" + std::wstring(300, L'9') + L";b");
    add(coded);
    auto* wide = new MText;
    wide->setLocation(Point3d(0, -200, 0));
    wide->setContents(L"w\\Nw");
    wide->columns = {1, 2, false, false, 1e308, 1e308, {}};
    add(wide);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plotExtents(L"K_PNG.pc3", kA1Png, L"C:\\Out\\huge.png");
    EXPECT_TRUE(os::exists(L"C:\\Out\\huge.png")) << os::toUtf8(commandLineText());
    EXPECT_EQ(commandLineText().find(L"The plot scale is not valid."), std::wstring::npos);
}

// A framed text with a fill plotted by its extents: its frame stands whole on the sheet, its
// four sides drawn.
TEST_F(PlotLook, FramedMultilineTextPlotsItsWholeFrameByExtents) {
    pngDevice();
    auto* m = new MText;
    m->setLocation(Point3d(0, 0, 0));
    m->setTextHeight(10);
    m->setContents(L"FRAMED");
    m->backgroundFlags = 1 | 16;
    m->backgroundColorIndex = 3;
    m->backgroundScale = 2;
    add(m);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plotExtents(L"K_PNG.pc3", kA1Png, L"C:\\Out\\framed.png");
    plottest::Picture pic(linuxPath(L"C:\\Out\\framed.png"));
    ASSERT_TRUE(pic.ok());
    // The frame's sides: the outermost columns and rows with ink are lines along the frame.
    int left = pic.width(), right = -1, top = pic.height(), bottom = -1;
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x)
            if (plottest::isBlack(pic.pixel(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    ASSERT_LT(left, right);
    ASSERT_LT(top, bottom);
    auto inkedAlong = [&](int x0, int y0, int dx, int dy, int n) {
        int inked = 0;
        for (int i = 0; i < n; ++i) inked += plottest::isBlack(pic.pixel(x0 + dx * i, y0 + dy * i));
        return inked;
    };
    const int across = right - left + 1, down = bottom - top + 1;
    EXPECT_GT(inkedAlong(left, top, 0, 1, down), down * 9 / 10);
    EXPECT_GT(inkedAlong(right, top, 0, 1, down), down * 9 / 10);
    EXPECT_GT(inkedAlong(left, top, 1, 0, across), across * 9 / 10);
    EXPECT_GT(inkedAlong(left, bottom, 1, 0, across), across * 9 / 10);
}

// Columns in the form older writers keep, opened from a drawing: static columns each with its
// own linked text, dynamic columns with the whole text in the first. An outside reader finds
// every column's words in that column's frame, in order, no two words overlapping.
TEST_F(PlotLook, OlderFormColumnsFillTheirColumns) {
    pdfDevice();
    openDrawing(L"columns.dxf", fixture("cad/mtext_older_form.dxf"));
    if (HasFatalFailure()) return;
    // The window 130 x 130 around the texts, centred on the A1 sheet: 594 / 130 paper units a unit.
    prepare(L"K_PDF.pc3", kA1, -10, -20, 120, 110);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot(modelToFile(L"C:\\Out\\columns.pdf"));
    const std::string pdf = linuxPath(L"C:\\Out\\columns.pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf)) << os::toUtf8(commandLineText());
    const double pt = 72 / 25.4, k = 594 / 130.0;
    std::vector<PdfWord> words = pdfWords(pdf);
    // Drawing coordinates of a word's box.
    auto drawingX = [&](double x) { return (x / pt - 420.5) / k + 55; };
    auto drawingY = [&](double y) { return (297 - y / pt) / k + 45; };
    for (std::size_t i = 0; i < words.size(); ++i)
        for (std::size_t j = i + 1; j < words.size(); ++j) {
            const PdfWord &a = words[i], &b = words[j];
            bool overlap = a.x0 < b.x1 - 0.1 && b.x0 < a.x1 - 0.1 && a.y0 < b.y1 - 0.1 && b.y0 < a.y1 - 0.1;
            EXPECT_FALSE(overlap) << a.text << " and " << b.text;
        }
    struct Column {
        double left, right, top, bottom;
        std::string words;
    };
    const Column columns[] = {
        {0, 30, 100, 80, "alpha beta gamma delta epsilon zeta eta theta"},
        {35, 65, 100, 80, "iota kappa lambda mu nu xi omicron pi"},
        {70, 100, 100, 80, "rho sigma tau upsilon phi chi psi omega"},
        {0, 20, 50, 40, "one two three four"},
        {24, 44, 50, 40, "five six seven eight"},
        {48, 68, 50, 20, "nine ten eleven twelve thirteen fourteen"},
    };
    std::size_t placed = 0;
    for (const Column& c : columns) {
        std::vector<PdfWord> in;
        for (const PdfWord& w : words)
            if (drawingX(w.x0) > c.left - 0.5 && drawingX(w.x1) < c.right + 0.5 && drawingY(w.y0) < c.top + 1 &&
                drawingY(w.y1) > c.bottom - 1)
                in.push_back(w);
        std::sort(in.begin(), in.end(), [](const PdfWord& a, const PdfWord& b) {
            return std::fabs(a.y0 - b.y0) > 1 ? a.y0 < b.y0 : a.x0 < b.x0;
        });
        std::string read;
        for (const PdfWord& w : in) read += (read.empty() ? "" : " ") + w.text;
        EXPECT_EQ(read, c.words);
        placed += in.size();
    }
    // Every word is in one of the columns, but the framed text's.
    EXPECT_EQ(placed + 1, words.size());
}

// Texts as another writer stores them, opened from a drawing: a text aligned and one fitted
// between two points 30 degrees apart (their stored rotation 0) plot sloped along the line
// between their points, and a multiline text of extrusion (0,0,-1) without a direction runs
// along +X, seen from behind: upside down, its top at its location. Read from the picture:
// the slope of each colour's ink (least squares) and where it lies.
TEST_F(PlotLook, AlignedFittedAndMirroredTextsRunAlongTheirLines) {
    pngDevice();
    const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    auto n = [](double v) { return std::to_string(v); };
    auto text = [&](int color, double x, double y, double length, int mode) {
        return g(0, "TEXT") + g(8, "0") + g(62, std::to_string(color)) + g(10, n(x)) + g(20, n(y)) +
               g(30, "0") + g(40, "5") + g(1, "MWMWMWMWMW") + g(50, "0") + g(72, std::to_string(mode)) +
               g(11, n(x + length * c30)) + g(21, n(y + length * s30)) + g(31, "0");
    };
    const std::string dxf = g(0, "SECTION") + g(2, "ENTITIES") + text(1, 20, 20, 100, 3) +
                            text(3, 120, 10, 60, 5) + g(0, "MTEXT") + g(8, "0") + g(62, "5") + g(10, "130") +
                            g(20, "120") + g(30, "0") + g(40, "5") + g(1, "MWMW") + g(210, "0") +
                            g(220, "0") + g(230, "-1") + g(0, "ENDSEC") + g(0, "EOF");
    openDrawing(L"sloped.dxf", dxf);
    if (HasFatalFailure()) return;
    // 200 x 141.6 drawing units on 847 x 600 pixels.
    prepare(L"K_PNG.pc3", kA1Png, 0, 0, 200, 141.6);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot(modelToFile(L"C:\\Out\\sloped.png"));
    plottest::Picture pic(linuxPath(L"C:\\Out\\sloped.png"));
    ASSERT_TRUE(pic.ok());
    const double px = 847 / 200.0;
    struct Ink {
        double n = 0, x = 0, y = 0, slope = 0; // drawing units, y up
    };
    auto inkOf = [&](const std::function<bool(unsigned)>& test) {
        Ink k;
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int row = 0; row < pic.height(); ++row)
            for (int col = 0; col < pic.width(); ++col)
                if (test(pic.pixel(col, row))) {
                    double x = (col + 0.5) / px, y = 141.6 - (row + 0.5) / px;
                    k.n += 1, sx += x, sy += y, sxx += x * x, sxy += x * y;
                }
        if (k.n < 2) return k;
        k.x = sx / k.n, k.y = sy / k.n;
        k.slope = (sxy / k.n - k.x * k.y) / (sxx / k.n - k.x * k.x);
        return k;
    };
    struct Case {
        const char* what;
        std::function<bool(unsigned)> color;
        double slope;
        double x0, x1, y0, y1; // where the ink's centre lies
    };
    const Case cases[] = {
        {"aligned", plottest::reddish, s30 / c30, 20, 20 + 100 * c30, 20, 20 + 100 * s30},
        {"fitted", plottest::greenish, s30 / c30, 120, 120 + 60 * c30, 10, 10 + 60 * s30},
        {"mirrored", plottest::bluish, 0.0, 130, 150, 120, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ink k = inkOf(c.color);
        ASSERT_GT(k.n, 100);
        EXPECT_NEAR(k.slope, c.slope, 0.05);
        EXPECT_TRUE(k.x > c.x0 && k.x < c.x1) << k.x;
        EXPECT_TRUE(k.y > c.y0 && k.y < c.y1) << k.y;
    }
}

// Paragraphs and columns as the host lays them out, opened from a drawing and plotted to a PDF
// at full size (1 mm a unit), read back as the PDF's words: a justified paragraph whose first
// line is indented by 4 heights starts 20 mm in and ends every line but its last at the frame's
// right side; one indented by 2 heights from both sides keeps 10 mm off each; the host's older
// form of three columns 22.93 wide with a gutter of 12.5 (the settings giving the whole width
// 58.36) puts its second and third columns' words 35.43 and 70.86 after the first's.
TEST_F(PlotLook, ParagraphsAndHostColumnsPlotWhereTheHostLaysThemOut) {
    pdfDevice();
    auto g = [](int code, const std::string& value) { return std::to_string(code) + "\n" + value + "\n"; };
    auto mtext = [&](const std::string& handle, double x, double y, const std::string& width,
                     const std::string& contents, const std::string& xdata) {
        return g(0, "MTEXT") + g(5, handle) + g(8, "0") + g(10, std::to_string(x)) +
               g(20, std::to_string(y)) + g(30, "0") + g(40, "5") + g(41, width) + g(71, "1") +
               g(1, contents) + (xdata.empty() ? "" : g(1001, "ACAD") + xdata);
    };
    const std::string words = "lorem ipsum dolor sit amet consetetur sadipscing elitr sed diam nonumy eirmod "
                              "tempor invidunt ut labore et dolore magna aliquyam erat";
    const std::string columns = g(1000, "ACAD_MTEXT_COLUMN_INFO_BEGIN") + g(1070, "75") + g(1070, "1") +
                                g(1070, "76") + g(1070, "3") + g(1070, "48") + g(1040, "58.36") +
                                g(1070, "49") + g(1040, "12.5") + g(1000, "ACAD_MTEXT_COLUMN_INFO_END") +
                                g(1000, "ACAD_MTEXT_COLUMNS_BEGIN") + g(1070, "47") + g(1070, "3") +
                                g(1005, "31") + g(1005, "32") + g(1000, "ACAD_MTEXT_COLUMNS_END") +
                                g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_BEGIN") + g(1070, "46") + g(1040, "50") +
                                g(1000, "ACAD_MTEXT_DEFINED_HEIGHT_END");
    const std::string dxf = g(0, "SECTION") + g(2, "ENTITIES") +
                            mtext("20", 100, 500, "100", "\\pxi4,qj;" + words, "") +
                            mtext("21", 100, 400, "100", "\\pi2,l2,r2,qr;" + words, "") +
                            mtext("30", 100, 250, "58.36", "alpha\\N", columns) +
                            mtext("31", 135.43, 250, "22.93", "beta\\N", "") +
                            mtext("32", 170.86, 250, "22.93", "gamma", "") + g(0, "ENDSEC") + g(0, "EOF");
    openDrawing(L"paragraphs.dxf", dxf);
    if (HasFatalFailure()) return;
    std::vector<PdfWord> all = pdfWords(plotA1Pdf(L"paragraphs.pdf"));
    const double mm = 25.4 / 72;
    // The lines of the words whose boxes' tops (a little above the capitals) lie between two
    // heights of the sheet (mm from its top):
    // each line's left and right end in drawing units.
    auto lines = [&](double fromTop, double toTop) {
        std::map<long, std::pair<double, double>> byRow;
        for (const PdfWord& w : all) {
            if (w.y0 * mm < fromTop || w.y0 * mm > toTop) continue;
            auto [it, fresh] = byRow.try_emplace(std::lround(w.y0 * mm), w.x0 * mm, w.x1 * mm);
            it->second.first = std::min(it->second.first, w.x0 * mm);
            it->second.second = std::max(it->second.second, w.x1 * mm);
        }
        std::vector<std::pair<double, double>> r;
        for (const auto& [row, ends] : byRow) r.push_back(ends);
        return r;
    };
    struct Case {
        const char* what;
        double fromTop, toTop;  // where its lines are on the sheet
        double firstLeft, left; // where its first line and the others start
        double right;           // where every line but the last ends (0: not checked)
        double rightAtMost;     // no line ends beyond it
    };
    const Case cases[] = {
        {"justified, first line indented", 594 - 503, 594 - 450, 120, 100, 200, 200},
        {"indented both sides, right aligned", 594 - 403, 594 - 330, 0, 0, 190, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto found = lines(c.fromTop, c.toTop);
        ASSERT_GE(found.size(), 3u);
        for (std::size_t i = 0; i < found.size(); ++i) {
            if (c.firstLeft > 0) {
                EXPECT_NEAR(found[i].first, i == 0 ? c.firstLeft : c.left, 0.3) << i;
            } else {
                EXPECT_GE(found[i].first, 110 - 0.3) << i;
            }
            EXPECT_LE(found[i].second, c.rightAtMost + 0.3) << i;
            if (c.right > 0 && i + 1 < found.size()) {
                EXPECT_NEAR(found[i].second, c.right, 0.3) << i;
            }
        }
    }
    std::map<std::string, double> columnWords;
    for (const PdfWord& w : all) columnWords[w.text] = w.x0 * mm;
    ASSERT_TRUE(columnWords.count("alpha") && columnWords.count("beta") && columnWords.count("gamma"));
    EXPECT_NEAR(columnWords["beta"] - columnWords["alpha"], 35.43, 0.3);
    EXPECT_NEAR(columnWords["gamma"] - columnWords["alpha"], 70.86, 0.3);
}

TEST_F(PlotLook, ArcsEllipsesAndMirroredArcsAreDrawnWhereTheyRun) {
    pngDevice();
    const double q = 100 / std::sqrt(2.0); // 45 degrees on a radius of 100
    auto* a = new Arc(Point3d(150, 300, 0), Vector3d::zAxis(), 100, 0, std::numbers::pi / 2);
    a->setColorIndex(1);
    add(a);
    auto* e =
        new Ellipse(Point3d(450, 300, 0), Vector3d::zAxis(), Vector3d(100, 0, 0), 0.5, 0, std::numbers::pi);
    e->setColorIndex(1);
    add(e);
    // The first arc in a block, inserted mirrored at (700, 300): it runs up to the left.
    auto* inner = new Arc(Point3d(0, 0, 0), Vector3d::zAxis(), 100, 0, std::numbers::pi / 2);
    inner->setColorIndex(1);
    ObjectId blockId = block(L"QUARTER", inner);
    auto* ref = new BlockReference(Point3d(700, 300, 0), blockId);
    ref->setScaleFactors(Vector3d(-1, 1, 1));
    add(ref);
    auto plotted = plotA1Png(L"curves.png");
    const plottest::Picture& pic = *plotted;
    ASSERT_TRUE(pic.ok());
    // Red ink within a pixel of a point of the paper.
    auto inked = [&](double x, double y) {
        int px = int(std::floor(x + 3)), py = int(std::floor(600 - 3 - y));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (plottest::reddish(pic.pixel(px + dx, py + dy))) return true;
        return false;
    };
    struct Case {
        const char* what;
        double x, y;
        bool on;
    };
    const Case cases[] = {
        {"arc at 45 degrees", 150 + q, 300 + q, true},
        {"arc at 135 degrees", 150 - q, 300 + q, false},
        {"arc at 225 degrees", 150 - q, 300 - q, false},
        {"ellipse at its top", 450, 350, true},
        {"ellipse at a quarter", 450 + q, 300 + q / 2, true},
        {"ellipse at its bottom", 450, 250, false},
        {"mirrored arc at 135 degrees", 700 - q, 300 + q, true},
        {"mirrored arc at 45 degrees", 700 + q, 300 + q, false},
    };
    for (const Case& c : cases) EXPECT_EQ(inked(c.x, c.y), c.on) << c.what;
}

TEST_F(PlotLook, ManyCirclesMakeASmallCleanPdf) {
    pdfDevice();
    // 5,000 circles on a layer whose linetype the second plot makes DASHED.
    layer(L"C", false, false, true);
    ObjectId dashed;
    runAsCommand([&] {
        dashed = addLinetype(db_, L"DASHED", {12.7, -6.35});
        ObjectPtr<BlockTableRecord> space(db_->modelSpaceId(), OpenMode::forWrite);
        ASSERT_TRUE(space);
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 50; ++j) {
                const double radius = 2 + (i * 50 + j) % 19;
                auto* c = new Circle(Point3d(8 + 8.25 * i, 8 + 11.6 * j, 0), Vector3d::zAxis(), radius);
                c->setLayer(L"C");
                ASSERT_EQ(space->appendAcDbEntity(c), Status::ok);
                c->close();
            }
    });
    prepare(L"K_PDF.pc3", kA1, 0, 0, 841, 594);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    plot(modelToFile(L"C:\\Out\\circles.pdf"));
    const std::string pdf = slurp(L"C:\\Out\\circles.pdf");
    // Flattened into lines these circles took 1,637,991 bytes; as curves at most a third; and
    // 295,979 bytes before plots carried linetypes.
    EXPECT_LT(pdf.size(), 546000u);
    EXPECT_LT(pdf.size(), 325577u);
    runAsCommand([&] {
        ObjectPtr<LayerTableRecord> layerC(db_->layerId(L"C"), OpenMode::forWrite);
        ASSERT_TRUE(layerC);
        layerC->setLinetypeObjectId(dashed);
    });
    plot(modelToFile(L"C:\\Out\\dashed.pdf"));
    // Dashed, the circles share one dash array of the format's own; those of radius 2, shorter
    // than a dash, are drawn plain.
    const std::string dashedPdf = slurp(L"C:\\Out\\dashed.pdf");
    EXPECT_LT(dashedPdf.size(), 325577u);
    auto strokes = pdfStrokes(linuxPath(L"C:\\Out\\dashed.pdf"));
    ASSERT_EQ(strokes.size(), 5000u);
    int plain = 0;
    for (const auto& st : strokes) {
        plain += st.dashes.empty();
        if (!st.dashes.empty()) ASSERT_EQ(st.dashes.size(), 2u);
    }
    EXPECT_EQ(plain, (5000 + 18) / 19);
    int status = -1;
    std::string check = runCommand("qpdf --check '" + linuxPath(L"C:\\Out\\circles.pdf") + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    std::string text = runCommand("pdftotext '" + linuxPath(L"C:\\Out\\circles.pdf") + "' - 2>&1", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text.find_first_not_of("\f\n "), std::string::npos) << text;
}

// A window far from the origin draws each stroke as the whole drawing does: a dashed line whose
// length lies mostly off the sheet stays dashed (only the dashes on the sheet count against the
// most one curve is drawn with), two lines of different weights that meet stay two strokes,
// and a hatch evaluated beforehand shows the lines in the window, whichever of its lines comes
// first.
TEST_F(PlotLook, AWindowFarFromTheOriginDrawsEachStrokeAsTheWholeDoes) {
    pdfDevice();
    ObjectId dashed;
    runAsCommand([&] { dashed = addLinetype(db_, L"DASHED", {12.7, -6.35}); });
    auto* far = new Line(Point3d(-95000, 3050, 0), Point3d(5060, 3050, 0));
    far->setLinetype(dashed);
    far->setColorIndex(1);
    add(far);
    for (auto [x0, weight] : {std::pair{5010.0, 70}, {5050.0, 13}}) {
        auto* l = new Line(Point3d(x0, 3020, 0), Point3d(x0 + 40, 3020, 0));
        l->setLineWeight(weight);
        l->setColorIndex(3);
        add(l);
    }
    auto* h = new Hatch;
    h->setPattern(Hatch::PatternType::userDefined, L"_USER");
    h->setPatternSpace(2.0);
    h->appendLoop(1, {{4000, 2000}, {6000, 2000}, {6000, 4000}, {4000, 4000}}, {0, 0, 0, 0});
    ASSERT_EQ(h->evaluateHatch(), Status::ok);
    ASSERT_GT(h->evaluatedSegments().size(), 900u);
    ASSERT_LT(h->evaluatedSegments().front().first.y, 2500); // the first line lies below the window
    h->setColorIndex(4);
    add(h);
    prepare(L"K_PDF.pc3", kA1, 5000, 3000, 5100, 3100);
    plotWithLineweights(L"C:\\Out\\window.pdf");
    auto all = pdfStrokes(linuxPath(L"C:\\Out\\window.pdf"));
    auto line = strokesOf(all, 1);
    ASSERT_EQ(line.size(), 1u);
    EXPECT_EQ(line.front().dashes.size(), 2u);
    auto weights = strokesOf(all, 3);
    ASSERT_EQ(weights.size(), 2u);
    EXPECT_NEAR(std::max(weights[0].width, weights[1].width) / std::min(weights[0].width, weights[1].width),
                70.0 / 13.0, 0.05);
    int hatchLines = 0;
    for (const PdfStroke& st : strokesOf(all, 4)) hatchLines += st.subpaths;
    EXPECT_GE(hatchLines, 50);
    EXPECT_LE(hatchLines, 60);
}

// ---- linetypes ----

// A drawing as an outside writer makes it: the standard linetypes on lines, a circle, an arc,
// an ellipse and light-weight and 2D polylines (with and without linetype generation), LTSCALE 10, one line
// at scale 0.5 and one at a scale too fine to dash.
const char* kLinetypeDrawing = R"(import sys, ezdxf
doc = ezdxf.new('R2010', setup=True)
doc.linetypes.add('HIDDEN', pattern=[0.375, 0.25, -0.125], description='Hidden __ __ __')
doc.header['$LTSCALE'] = 10
doc.header['$PSLTSCALE'] = 1
msp = doc.modelspace()
def line(y, lt, color, **kw):
    msp.add_line((20, y), (400, y), dxfattribs=dict(linetype=lt, color=color, **kw))
line(560, 'DASHED', 1)
line(530, 'CENTER', 2)
line(500, 'HIDDEN', 3)
line(470, 'DOT', 4)
line(440, 'DASHED', 5, ltscale=0.5)
line(410, 'CONTINUOUS', 6)
line(380, 'DASHED', 8, ltscale=0.001)
msp.add_circle((100, 250), 60, dxfattribs={'linetype': 'DASHED', 'color': 12})
msp.add_arc((300, 250), 60, 0, 180, dxfattribs={'linetype': 'CENTER', 'color': 22})
msp.add_ellipse((600, 250), (100, 0), 0.5, dxfattribs={'linetype': 'HIDDEN', 'color': 32})
pts = [(450, 400), (520, 400), (520, 470), (800, 470)]
msp.add_lwpolyline(pts, dxfattribs={'linetype': 'DASHED', 'color': 42})
msp.add_lwpolyline([(x, y - 120) for x, y in pts], dxfattribs={'linetype': 'DASHED', 'color': 52, 'flags': 128})
msp.add_polyline2d([(x, y - 300) for x, y in pts], dxfattribs={'linetype': 'DASHED', 'color': 62})
msp.add_polyline2d([(x, y - 390) for x, y in pts], dxfattribs={'linetype': 'DASHED', 'color': 72, 'flags': 128})
doc.saveas(sys.argv[1])
)";

const std::vector<double> kDashed{1.27, -0.254}, kCenter{3.175, -0.635, 0.635, -0.635}, kHidden{0.25, -0.125},
    kDot{0.0, -0.508};

class PlotLinetypes : public Plot {
protected:
    // The outside writer's drawing opened as the current document.
    void openLinetypeDrawing() {
        if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
        ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
        const std::string script = linuxPath(L"C:\\In") + "/make.py";
        std::ofstream(script) << kLinetypeDrawing;
        int status = -1;
        std::string said = runCommand(
            "/usr/bin/python3 '" + script + "' '" + linuxPath(L"C:\\In") + "/lt.dxf' 2>&1", &status);
        ASSERT_EQ(status, 0) << said;
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(L"C:\\In\\lt.dxf", doc_, &message), Status::ok)
            << os::toUtf8(message);
        db_ = doc_->database();
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    }
};

TEST_F(PlotLinetypes, PdfStrokesCarryTheLinetypesDashArrays) {
    openLinetypeDrawing();
    if (IsSkipped() || HasFatalFailure()) return;
    pdfDevice();
    prepare(L"K_PDF.pc3", kA1, 0, 0, 841, 594);
    plot(modelToFile(L"C:\\Out\\lt.pdf"));
    auto all = pdfStrokes(linuxPath(L"C:\\Out\\lt.pdf"));
    // Every entity has a colour of its own.
    std::set<std::uint32_t> colours;
    const int indices[] = {1, 2, 3, 4, 5, 6, 8, 12, 22, 32, 42, 52, 62, 72};
    for (int i : indices) colours.insert(paletteRgb(i).r << 16 | paletteRgb(i).g << 8 | paletteRgb(i).b);
    ASSERT_EQ(colours.size(), std::size(indices));
    struct Case {
        int color;
        const std::vector<double>* pattern; // null: continuous
        double scale;                       // LTSCALE times the entity's own
        int subpaths;
    };
    const Case cases[] = {
        {1, &kDashed, 10, 1},
        {2, &kCenter, 10, 1},
        {3, &kHidden, 10, 1},
        {4, &kDot, 10, 1},
        {5, &kDashed, 5, 1},
        {6, nullptr, 10, 1},
        {8, nullptr, 0.01, 1},
        {12, &kDashed, 10, 1},
        {22, &kCenter, 10, 1},
        {32, &kHidden, 10, 1},
        // Without linetype generation the pattern starts again at each of the three segments.
        {42, &kDashed, 10, 3},
        {62, &kDashed, 10, 3},
        {72, &kDashed, 10, 1},
        {52, &kDashed, 10, 1},
    };
    for (const Case& c : cases) {
        auto strokes = strokesOf(all, c.color);
        ASSERT_EQ(strokes.size(), 1u) << "colour " << c.color;
        const PdfStroke& s = strokes.front();
        std::string what = "colour " + std::to_string(c.color);
        if (!c.pattern) {
            EXPECT_TRUE(s.dashes.empty()) << what;
        } else {
            expectDashes(s.dashes, expectedDashes(*c.pattern, c.scale), what.c_str());
            EXPECT_NEAR(s.phase, 0.0, 1e-6) << what;
        }
        EXPECT_EQ(s.subpaths, c.subpaths) << what;
    }
}

TEST_F(PlotLinetypes, PicturesShowTheGapsAndTheSegmentFormatsDrawTheDashes) {
    openLinetypeDrawing();
    if (IsSkipped() || HasFatalFailure()) return;
    // The top left of the drawing four times as large: the red DASHED line at y 560.
    pngDevice();
    prepare(L"K_PNG.pc3", kA1Png, 0, 450, 210, 598.5);
    plot(modelToFile(L"C:\\Out\\lt.png"));
    plottest::Picture pic(linuxPath(L"C:\\Out\\lt.png"));
    ASSERT_TRUE(pic.ok()) << os::toUtf8(commandLineText());
    int row = -1, most = 0;
    for (int y = 0; y < pic.height(); ++y) {
        int n = 0;
        for (int x = 0; x < pic.width(); ++x) n += plottest::reddish(pic.pixel(x, y)) ? 1 : 0;
        if (n > most) most = n, row = y;
    }
    ASSERT_GE(row, 0);
    // Runs of ink along the line: their starts a period apart, the gaps between them clear.
    std::vector<int> starts, gaps;
    bool inked = false;
    int lastEnd = -1;
    for (int x = 0; x < pic.width(); ++x) {
        bool on = plottest::reddish(pic.pixel(x, row));
        if (on && !inked) {
            starts.push_back(x);
            if (lastEnd >= 0) gaps.push_back(x - lastEnd);
        }
        if (!on && inked) lastEnd = x;
        inked = on;
    }
    ASSERT_GE(starts.size(), 10u);
    const double k = std::min(847.0 / 210, 600.0 / 148.5); // pixels per drawing unit
    const double period = 15.24 * k, gap = 2.54 * k;
    double mean = double(starts.back() - starts.front()) / double(starts.size() - 1);
    EXPECT_NEAR(mean, period, 0.02 * period);
    // A gap loses the round caps of the dashes around it (a pixel or two).
    for (int g : gaps) EXPECT_NEAR(g, gap - 1, 2.0);

    // HPGL/2 and DWF draw each dash as a segment: the red line of 380 units in rounds of 15.24
    // has 25 dashes.
    struct Format {
        const char *pc3, *pmp;
        const wchar_t *device, *pmpName, *file;
        bool askWrite;
        std::string red, piece, next;
    };
    const Format formats[] = {
        {"plt.pc3", "plt_margin+5.pmp", L"K_PLT.pc3", L"K_PLT.pmp", L"C:\\Out\\lt.plt", true, "PC1,255,0,0;",
         "PU", "PC1,"},
        {"dwf_red.pc3", "dwf.pmp", L"K_DWF.pc3", L"K_DWF.pmp", L"C:\\Out\\lt.dwf", false, "", "", ""},
    };
    for (const Format& f : formats) {
        SCOPED_TRACE(f.pc3);
        std::string bytes = plotWithDevice(f.pc3, f.device, f.pmp, f.pmpName, f.file, f.askWrite);
        if (f.red.empty()) { // the DWF's red polylines
            const plottest::DwfDrawing dwf = plottest::readDwf(bytes);
            EXPECT_EQ(dwf.error, "");
            EXPECT_EQ(dwf.of(false, 0xFF0000).size(), 25u);
            continue;
        }
        std::size_t from = bytes.find(f.red);
        ASSERT_NE(from, std::string::npos);
        std::size_t to = std::min(bytes.find(f.next, from + f.red.size()), bytes.size());
        int pieces = 0;
        for (std::size_t at = from; (at = bytes.find(f.piece, at)) < to; at += f.piece.size()) ++pieces;
        EXPECT_EQ(pieces, 25);
    }
}

TEST_F(PlotLinetypes, ViewportsWithPsltscaleDrawPaperSpaceDashLengths) {
    pdfDevice();
    runAsCommand([&] {
        addLinetype(db_, L"DASHED", {12.7, -6.35});
    });
    ObjectId layout1 = layoutManager().findLayoutNamed(L"Layout1");
    ObjectId paper = static_cast<Layout*>(db_->peek(layout1))->getBlockTableRecordId();
    // A model line seen at 1:50 and a paper line, both DASHED.
    auto dashed = [&](double x0, double y0, double x1, double y1, int color, ObjectId space) {
        auto* l = new Line(Point3d(x0, y0, 0), Point3d(x1, y1, 0));
        l->setColorIndex(color);
        l->setLinetype(L"DASHED");
        add(l, space);
    };
    dashed(0, 5000, 10000, 5000, 1, db_->modelSpaceId());
    dashed(100, 100, 700, 100, 3, paper);
    auto* vp = new Viewport;
    vp->setCenterPoint(Point3d(400, 300, 0));
    vp->setWidth(400);
    vp->setHeight(400);
    vp->setViewCenter(Point2d(5000, 5000));
    vp->setViewHeight(400 * 50);
    add(vp, paper);
    runAsCommand([&] { ASSERT_EQ(layoutManager().setCurrentLayout(L"Layout1"), Status::ok); });
    prepare(L"K_PDF.pc3", kA1, 0, 0, 841, 594, L"", layout1);
    for (int psltscale : {1, 0}) {
        HeaderValue h;
        h.code = 70;
        h.integer = psltscale;
        db_->setHeaderVar(L"$PSLTSCALE", h);
        const std::wstring out = L"C:\\Out\\vp" + std::to_wstring(psltscale) + L".pdf";
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot({L"-plot", L"y", L"",  L"", L"", L"M", L"",  L"N", L"W", L"",  L"",
              L"F",     L"C", L"Y", L"", L"", L"N", L"N", L"N", out,  L"N", L"Y"});
        auto all = pdfStrokes(linuxPath(out));
        auto model = strokesOf(all, 1), paperLine = strokesOf(all, 3);
        ASSERT_EQ(model.size(), 1u) << os::toUtf8(commandLineText());
        ASSERT_EQ(paperLine.size(), 1u);
        expectDashes(paperLine.front().dashes, expectedDashes({12.7, -6.35}, 1), "paper line");
        // PSLTSCALE 1: the same lengths on paper; 0: the model's lengths at the viewport's scale.
        expectDashes(model.front().dashes, expectedDashes({12.7, -6.35}, psltscale ? 1 : 1.0 / 50),
                     psltscale ? "PSLTSCALE 1" : "PSLTSCALE 0");
    }
}

TEST_F(PlotLinetypes, ComplexLinetypesDrawTheirDashesAndTextsAndSurviveASave) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    const std::string in = linuxPath(L"C:\\In");
    std::ofstream(in + "/make.py") << R"(import sys, ezdxf
doc = ezdxf.new('R2010')
doc.linetypes.add('GAS', pattern='A,.5,-.2,["GAS",STANDARD,S=.1,U=0.0,X=-0.1,Y=-.05],-.25', description='Gas', length=0.95)
doc.linetypes.add('TRACKS', pattern='A,.25,-.1,[132,ltypeshp.shx,S=.25],-.1', description='Shape', length=0.45)
doc.header['$LTSCALE'] = 20
msp = doc.modelspace()
msp.add_line((20, 100), (400, 100), dxfattribs={'linetype': 'GAS', 'color': 1})
msp.add_line((20, 50), (400, 50), dxfattribs={'linetype': 'TRACKS', 'color': 3})
doc.saveas(sys.argv[1])
)";
    int status = -1;
    std::string said = runCommand("/usr/bin/python3 '" + in + "/make.py' '" + in + "/gas.dxf' 2>&1", &status);
    ASSERT_EQ(status, 0) << said;
    std::wstring message;
    ASSERT_EQ(docManager().openDocument(L"C:\\In\\gas.dxf", doc_, &message), Status::ok)
        << os::toUtf8(message);
    db_ = doc_->database();
    pdfDevice();
    prepare(L"K_PDF.pc3", kA1, 0, 0, 841, 594);
    plot(modelToFile(L"C:\\Out\\gas.pdf"));
    const std::string pdf = linuxPath(L"C:\\Out\\gas.pdf");
    auto all = pdfStrokes(pdf);
    // The dashes of both; the shape's line leaves its shape out, its two gaps joined.
    auto gas = strokesOf(all, 1), tracks = strokesOf(all, 3);
    ASSERT_EQ(gas.size(), 1u);
    ASSERT_EQ(tracks.size(), 1u);
    expectDashes(gas.front().dashes, expectedDashes({0.5, -0.45}, 20), "GAS");
    expectDashes(tracks.front().dashes, expectedDashes({0.25, -0.2}, 20), "TRACKS");
    // The text stands in every round of 19 units along the 380 of the line.
    std::string text = runCommand("pdftotext '" + pdf + "' - 2>&1", &status);
    int count = 0;
    for (std::size_t at = 0; (at = text.find("GAS", at)) != std::string::npos; at += 3) ++count;
    EXPECT_EQ(count, 20) << text;
    // Saved, the linetype keeps its text and style for an outside reader.
    ASSERT_EQ(docManager().saveDocumentAs(doc_, L"C:\\Out\\gas.dxf"), Status::ok);
    std::string read = runCommand("/usr/bin/python3 -c \"import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                                  "t=d.linetypes.get('GAS').pattern_tags.tags; "
                                  "print([v.value for v in t if v.code in (9, 46, 74)], "
                                  "[d.entitydb[v.value].dxf.name for v in t if v.code == 340])\" '" +
                                      linuxPath(L"C:\\Out\\gas.dxf") + "' 2>&1",
                                  &status);
    EXPECT_EQ(status, 0) << read;
    EXPECT_NE(read.find("[0, 2, 0.1, 'GAS', 0] ['Standard']"), std::string::npos) << read;
}

// Patterns as dash arrays: a leading gap moves to the end with the path starting in it, a
// trailing dash joins the first, dots stay dashes of no length, and patterns without a gap or
// without a dash draw continuous. The segment formats cut a path into the drawn pieces.
TEST(LinetypeDashes, PatternsBecomeDashArraysAndPieces) {
    struct Case {
        std::vector<double> pattern;
        bool dashed;
        std::vector<double> dashes;
        double offset;
    };
    const Case cases[] = {
        {{1.0, -0.5}, true, {2.0, 1.0}, 0.0},
        {{-0.5, 1.0}, true, {2.0, 1.0}, 2.0},
        {{1.0, -0.5, 0.25}, true, {2.5, 1.0}, 0.5},
        {{0.0, -0.5, 1.0, -0.25, -0.25}, true, {0.0, 1.0, 2.0, 1.0}, 0.0},
        {{1.0}, false, {}, 0.0},
        {{-1.0, -2.0}, false, {}, 0.0},
        {{1.0, std::nan("")}, false, {}, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<double> dashes;
        double offset = -1;
        EXPECT_EQ(plot::dashArray(c.pattern, 2.0, dashes, offset), c.dashed) << c.pattern.size();
        if (!c.dashed) continue;
        EXPECT_EQ(dashes, c.dashes);
        EXPECT_DOUBLE_EQ(offset, c.offset);
    }
    // A path of 10 along x and up 5 in dashes of 2 and gaps of 1: pieces [0,2], [3,5], [6,8],
    // one from 9 bending at the corner to (10,1), and (10,2) to (10,4); nothing at the very end
    // where a dash would begin. Started 1 into the array, the first piece is [0,1].
    auto pieces = plot::dashPath({{0, 0}, {10, 0}, {10, 5}}, {2.0, 1.0}, 0.0);
    ASSERT_EQ(pieces.size(), 5u);
    EXPECT_TRUE(pieces[0].front().isEqualTo({0, 0}) && pieces[0].back().isEqualTo({2, 0}));
    ASSERT_EQ(pieces[3].size(), 3u);
    EXPECT_TRUE(pieces[3][0].isEqualTo({9, 0}) && pieces[3][1].isEqualTo({10, 0}) &&
                pieces[3][2].isEqualTo({10, 1}));
    EXPECT_TRUE(pieces[4].front().isEqualTo({10, 2}) && pieces[4].back().isEqualTo({10, 4}));
    auto later = plot::dashPath({{0, 0}, {10, 0}, {10, 5}}, {2.0, 1.0}, 1.0);
    ASSERT_FALSE(later.empty());
    EXPECT_TRUE(later[0].back().isEqualTo({1, 0}));
    // Dots are pieces of two equal points, one at each end of a line of whole rounds.
    auto dots = plot::dashPath({{0, 0}, {3, 0}}, {0.0, 1.0}, 0.0);
    ASSERT_EQ(dots.size(), 4u);
    for (std::size_t i = 0; i < dots.size(); ++i)
        EXPECT_TRUE(dots[i].size() == 2 && dots[i][0].isEqualTo({double(i), 0}) &&
                    dots[i][1].isEqualTo(dots[i][0]));
}

// ---- entity kinds kept as their groups ----

// One drawing a kind, made by ezdxf: the kind drawn alone inside an A3 outline (colour 7), in
// colour 1 unless said. A table and an entity of a declared class with proxy graphics (whose
// stream ends in damaged records) are written as other writers write them.
const char* kKeptKindsDrawings = R"(import io, os, struct, sys, ezdxf
from ezdxf.math import Vec2
from ezdxf.render.mleader import ConnectionSide

def drawing():
    doc = ezdxf.new("R2018", setup=True)
    msp = doc.modelspace()
    msp.add_lwpolyline([(0, 0), (420, 0), (420, 297), (0, 297)], close=True)  # the A3 outline, colour 7
    return doc, msp

def leader(doc, msp):
    msp.add_leader([(100, 100), (150, 150), (200, 150)], dxfattribs={"color": 1})

def mleader_text(doc, msp):
    b = msp.add_multileader_mtext("Standard")
    b.set_content("NOTE-7", char_height=5)
    b.add_leader_line(ConnectionSide.left, [Vec2(100, 100)])
    b.build(insert=Vec2(200, 150))
    b.multileader.dxf.color = 1

def mleader_block(doc, msp):
    tag = doc.blocks.new("TAG")
    tag.add_circle((0, 0), 5, dxfattribs={"color": 0})
    b = msp.add_multileader_block("Standard")
    b.set_content("TAG")
    b.add_leader_line(ConnectionSide.left, [Vec2(100, 100)])
    b.build(insert=Vec2(200, 150))
    b.multileader.dxf.color = 1

def mline(doc, msp):
    style = doc.mline_styles.new("THREE")
    style.elements.append(1.5, 1)
    style.elements.append(0, 5, "DASHED")
    style.elements.append(-1.5, 1)
    style.dxf.flags = 1 | 2 | 16 | 1024  # fill, joints, square start, round end
    style.dxf.fill_color = 3
    msp.add_mline([(50, 50), (200, 50), (200, 200)],
                  dxfattribs={"style_name": "THREE", "color": 4, "scale_factor": 10})

def xline(doc, msp):
    msp.add_xline((200, 150), (1, 1), dxfattribs={"color": 1})

def ray(doc, msp):
    msp.add_ray((200, 150), (1, 0.5), dxfattribs={"color": 1})

def face(doc, msp):
    msp.add_3dface([(50, 50), (150, 50), (150, 150), (50, 150)], dxfattribs={"color": 1, "invisible": 2})

def trace(doc, msp):
    msp.add_trace([(50, 50), (150, 50), (50, 100), (150, 100)], dxfattribs={"color": 1})

def mesh(doc, msp):
    m = msp.add_mesh(dxfattribs={"color": 1})
    with m.edit_data() as d:
        d.vertices = [(50, 50, 0), (150, 50, 0), (150, 150, 0), (50, 150, 0), (250, 100, 0)]
        d.faces = [(0, 1, 2, 3), (1, 4, 2)]

def arc_dim(doc, msp):
    msp.add_arc_dim_3p(base=(100, 180), center=(100, 100), p1=(150, 100), p2=(100, 150),
                       dxfattribs={"color": 1}).render()

def block_of_lines(doc, kind):
    b = doc.blocks.new_anonymous_block(kind)
    for k in range(4):
        b.add_line((0, 10 * k), (80, 10 * k), dxfattribs={"color": 0})
    return b.name

def large_radial(doc, msp):
    name = block_of_lines(doc, "D")
    msp.new_entity("LARGE_RADIAL_DIMENSION", {"geometry": name, "color": 1, "defpoint": (100, 100)})

def table(doc, msp):
    # A table as another writer makes it: a block reference to its anonymous block "*T".
    global TABLE_BLOCK
    TABLE_BLOCK = block_of_lines(doc, "T")

def with_table(text):
    groups = [(0, "ACAD_TABLE"), (5, "FF20"), (330, model_space(text)), (100, "AcDbEntity"), (8, "0"), (62, 1),
              (100, "AcDbBlockReference"), (2, TABLE_BLOCK), (10, 100.0), (20, 100.0), (30, 0.0),
              (100, "AcDbTable"), (280, 0), (342, 0), (343, 0), (11, 1.0), (21, 0.0), (31, 0.0), (90, 22),
              (91, 1), (92, 1), (93, 0), (94, 0), (95, 0), (96, 0), (141, 10.0), (142, 80.0)]
    return insert_entity(text, groups)

def model_space(text):
    # The handle of model space's block record.
    return text.split("*Model_Space\n")[0].rsplit("  5\n", 1)[1].split("\n")[0]

def insert_entity(text, groups, classes=()):
    def insert(text, section, groups):
        end = text.index("  0\nENDSEC\n", text.index("  2\n%s\n" % section))
        return text[:end] + "".join("%3d\n%s\n" % g for g in groups) + text[end:]
    if classes: text = insert(text, "CLASSES", classes)
    return insert(text, "ENTITIES", groups)

def graphics():
    recs = []
    def rec(kind, data): recs.append(struct.pack("<2L", 8 + len(data), kind) + data)
    rec(14, struct.pack("<L", 1))                                   # colour 1
    rec(6, struct.pack("<L", 3) + struct.pack("<9d", 100, 100, 0, 200, 100, 0, 200, 200, 0))
    rec(2, struct.pack("<3d", 150, 220, 0) + struct.pack("<d", 20) + struct.pack("<3d", 0, 0, 1))
    rec(20, struct.pack("<L", 1))                                   # fill on
    rec(7, struct.pack("<L", 3) + struct.pack("<9d", 250, 100, 0, 300, 100, 0, 275, 150, 0))
    text = "PROXY-9".encode() + b"\0"
    text += b"\0" * (-len(text) % 4)
    rec(10, struct.pack("<9d", 250, 200, 0, 0, 0, 1, 1, 0, 0) + struct.pack("<3d", 10, 1, 0) + text)
    rec(6, struct.pack("<L", 0xFFFFFFFF) + struct.pack("<3d", 1, 2, 3))  # a count past the data
    rec(29, struct.pack("<4d", 1, 0, 0, 0))                          # a matrix cut short
    data = b"".join(recs) + struct.pack("<2L", 1000, 6)              # a record past the end
    return struct.pack("<2L", len(data) + 8, len(recs) + 1) + data

def graphics_groups():
    # The size, then the bytes in 310 groups of 127 bytes.
    g = graphics().hex().upper()
    return [(160, len(g) // 2)] + [(310, g[i:i + 254]) for i in range(0, len(g), 254)]

def with_proxy(text):
    groups = [(0, "ACME_BOX"), (5, "FF30"), (330, model_space(text)), (100, "AcDbEntity"), (8, "0")]
    groups += graphics_groups() + [(100, "AcmeBox"), (10, 100.0), (20, 100.0), (30, 0.0), (40, 5.0)]
    return insert_entity(text, groups, [(0, "CLASS"), (1, "ACME_BOX"), (2, "AcmeBox"), (3, "ACME"), (90, 0),
                                        (280, 0), (281, 1)])

def with_proxy_entity(text):
    # A proxy entity keeps its graphics after its class ids.
    groups = [(0, "ACAD_PROXY_ENTITY"), (5, "FF40"), (330, model_space(text)), (100, "AcDbEntity"), (8, "0"),
              (100, "AcDbProxyEntity"), (90, 498), (91, 500)]
    groups += graphics_groups() + [(93, 0), (94, 0), (95, 0), (70, 0)]
    return insert_entity(text, groups)

cases = {"LEADER": (leader, None), "MULTILEADER_TEXT": (mleader_text, None),
         "MULTILEADER_BLOCK": (mleader_block, None), "MLINE": (mline, None), "XLINE": (xline, None), "RAY": (ray, None), "3DFACE": (face, None),
         "TRACE": (trace, None), "MESH": (mesh, None), "ARC_DIMENSION": (arc_dim, None),
         "LARGE_RADIAL_DIMENSION": (large_radial, None), "ACAD_TABLE": (table, with_table),
         "ACME_BOX": (lambda d, m: None, with_proxy),
         "ACAD_PROXY_ENTITY": (lambda d, m: None, with_proxy_entity)}
for name, (build, edit) in cases.items():
    doc, msp = drawing()
    build(doc, msp)
    s = io.StringIO(); doc.write(s); text = s.getvalue()
    if edit: text = edit(text)
    with open(os.path.join(sys.argv[1], name + ".dxf"), "w", encoding="utf-8", newline="\r\n") as f: f.write(text)
)";

// What ezdxf reads back from saved drawings: each file's entity types besides the outline with
// their counts, how many entities carry proxy graphics, and the audit's errors.
const char* kKeptKindsSummary = R"(import sys, ezdxf
from collections import Counter
for path in sys.argv[1:]:
    doc = ezdxf.readfile(path)
    kinds = Counter(e.dxftype() for e in doc.modelspace() if e.dxftype() != "LWPOLYLINE")
    graphics = sum(1 for e in doc.modelspace() if getattr(e, "proxy_graphic", None))
    print(path.rsplit("/", 1)[-1], sorted(kinds.items()), graphics, len(doc.audit().errors))
)";

TEST_F(Plot, KeptEntityKindsPlotTheirLinesAndFillsAndSaveWhole) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    const std::string in = linuxPath(L"C:\\In"), out = linuxPath(L"C:\\Out");
    std::ofstream(in + "/make.py") << kKeptKindsDrawings;
    int status = -1;
    std::string said = runCommand("/usr/bin/python3 '" + in + "/make.py' '" + in + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << said;
    pdfDevice();
    struct Paint {
        int color;   // of what the kind draws
        int strokes; // strokes of that colour (-1: some, where it draws a block its writer made)
        int fills;   // filled areas of that colour (-1: some)
    };
    struct Case {
        std::wstring name;
        std::vector<Paint> paints;
        const char* text; // a text the sheet shows
        int graphics;     // entities that keep proxy graphics in the save
    };
    const Case cases[] = {
        // The path with its hook line, and the arrowhead.
        {L"LEADER", {{1, 1, 1}}, nullptr, 0},
        // The leader line with its landing, the arrowhead, and the text or the block's circle.
        {L"MULTILEADER_TEXT", {{1, 1, 1}}, "NOTE-7", 0},
        {L"MULTILEADER_BLOCK", {{1, 2, 1}}, nullptr, 0},
        // The outer elements in red, the fill in green, the dashed middle element in blue, the
        // caps and the joint in the entity's cyan (a square start, a round end, one joint).
        {L"MLINE", {{1, 2, 0}, {3, 0, 1}, {5, 1, 0}, {4, 3, 0}}, nullptr, 0},
        {L"XLINE", {{1, 1, 0}}, nullptr, 0},
        {L"RAY", {{1, 1, 0}}, nullptr, 0},
        // Three of the four edges: the second is invisible.
        {L"3DFACE", {{1, 3, 0}}, nullptr, 0},
        {L"TRACE", {{1, 0, 1}}, nullptr, 0},
        // The edges of a quad and a triangle.
        {L"MESH", {{1, 2, 0}}, nullptr, 0},
        // Through their anonymous blocks (four lines each for the table and the radial one).
        {L"ARC_DIMENSION", {{1, -1, -1}}, nullptr, 0},
        {L"LARGE_RADIAL_DIMENSION", {{1, 4, 0}}, nullptr, 0},
        {L"ACAD_TABLE", {{1, 4, 0}}, nullptr, 0},
        // Proxy graphics, of an entity of a declared class and of a proxy entity: a polyline
        // and a circle, a filled triangle and a text; the damaged records after them draw
        // nothing.
        {L"ACME_BOX", {{1, 2, 1}}, "PROXY-9", 1},
        {L"ACAD_PROXY_ENTITY", {{1, 2, 1}}, "PROXY-9", 1},
    };
    std::string saved;
    for (const Case& c : cases) {
        const std::string name = os::toUtf8(c.name);
        std::wstring message;
        ASSERT_EQ(docManager().openDocument(L"C:\\In\\" + c.name + L".dxf", doc_, &message), Status::ok)
            << os::toUtf8(message);
        db_ = doc_->database();
        const std::wstring pdf = L"C:\\Out\\" + c.name + L".pdf";
        plotExtents(L"K_PDF.pc3", kA1, pdf);
        ASSERT_TRUE(os::exists(pdf)) << os::toUtf8(commandLineText());
        std::vector<Rgb> fills;
        auto all = pdfStrokes(linuxPath(pdf), &fills);
        // The outline in black, and the kind beside it.
        auto black = [](const PdfStroke& s) { return s.color == Rgb{0, 0, 0}; };
        EXPECT_EQ(std::count_if(all.begin(), all.end(), black), 1) << name;
        for (const Paint& p : c.paints) {
            std::string what = name + " colour " + std::to_string(p.color);
            auto strokes = strokesOf(all, p.color);
            // Plain lines drawn alike share a stroke: each is a subpath of it.
            std::size_t pieces = 0;
            for (const PdfStroke& st : strokes) pieces += std::size_t(st.subpaths);
            if (p.strokes < 0)
                EXPECT_GE(strokes.size(), 1u) << what;
            else
                EXPECT_EQ(pieces, std::size_t(p.strokes)) << what;
            long filled = std::count(fills.begin(), fills.end(), paletteRgb(p.color));
            if (p.fills < 0)
                EXPECT_GE(filled, 1) << what;
            else
                EXPECT_EQ(filled, p.fills) << what;
            // The middle element of the multiline keeps its linetype.
            if (name == "MLINE" && p.color == 5 && strokes.size() == 1) {
                EXPECT_FALSE(strokes.front().dashes.empty()) << what;
            }
        }
        if (c.text) {
            std::string text = runCommand("pdftotext '" + linuxPath(pdf) + "' - 2>&1", &status);
            EXPECT_NE(text.find(c.text), std::string::npos) << name << ": " << text;
        }
        ASSERT_EQ(docManager().saveDocumentAs(doc_, L"C:\\Out\\" + c.name + L".dxf"), Status::ok);
        saved += " '" + out + "/" + name + ".dxf'";
        ASSERT_EQ(docManager().closeDocument(doc_), Status::ok);
    }
    // Saved whole: ezdxf reads each kind back beside the outline, proxy graphics and all.
    std::string read =
        runCommand("/usr/bin/python3 -c '" + std::string(kKeptKindsSummary) + "'" + saved + " 2>&1", &status);
    EXPECT_EQ(status, 0) << read;
    for (const Case& c : cases) {
        std::string name = os::toUtf8(c.name), kind = name.substr(0, name.find("_TEXT"));
        kind = kind.substr(0, kind.find("_BLOCK"));
        std::string line = name + ".dxf [('" + kind + "', 1)] " + std::to_string(c.graphics) + " 0";
        EXPECT_NE(read.find(line), std::string::npos) << line << "\n" << read;
    }
}

// ---- what a plot generates: one budget for a sheet ----

using plottest::timesSaid;

// What the plot says when dashed lines were drawn continuous for want of room, and when
// something was left out.
const std::wstring kBudgetNote = L"; some dashed lines were drawn continuous.";
const std::wstring kLeftOutNote = L" points; the rest of the plot was left out.";
const std::wstring kAnyBudgetNote = L"The geometry generated for the plot";

// A hatch whose lines are 100 / 2,500,000 apart merges on paper: it plots as one fill of its
// area, within the budget. 20,000 lines of 4,600 dashes each plot, the dashes that do not fit as
// continuous lines, with one line on the command line.
TEST_F(Plot, DenseHatchesAndFineDashesPlotWithinOneBudgetThatSaysSoOnce) {
    pdfDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    auto* h = new Hatch;
    h->setPattern(Hatch::PatternType::userDefined, L"_USER");
    h->setPatternSpace(100.0 / 2500000.0);
    h->appendLoop(1, {{0, 0}, {100, 0}, {100, 100}, {0, 100}}, {0, 0, 0, 0});
    h->setColorIndex(1);
    add(h);
    line(0, 110, 100, 110, 5);
    prepare(L"K_PDF.pc3", kA1, 0, 0, 120, 120);
    clearCommandLineText();
    plot(modelToFile(L"C:\\Out\\hatch.pdf"));
    EXPECT_EQ(timesSaid(kAnyBudgetNote), 0) << os::toUtf8(commandLineText());
    std::vector<Rgb> fills;
    auto all = pdfStrokes(linuxPath(L"C:\\Out\\hatch.pdf"), &fills);
    EXPECT_TRUE(strokesOf(all, 1).empty());
    EXPECT_EQ(std::count(fills.begin(), fills.end(), paletteRgb(1)), 1);
    EXPECT_EQ(strokesOf(all, 5).size(), 1u);

    // The dashed lines, in a drawing of their own.
    doc_ = docManager().newDocument();
    ASSERT_NE(doc_, nullptr);
    db_ = doc_->database();
    pdfDevice();
    ObjectId dashed;
    runAsCommand([&] {
        dashed = addLinetype(db_, L"FINE", {0.5, -0.25});
        ASSERT_EQ(db_->setLtscale(5.6), Status::ok);
        ObjectPtr<BlockTableRecord> space(db_->modelSpaceId(), OpenMode::forWrite);
        for (int i = 0; i < 20000; ++i) {
            auto* l = new Line(Point3d(0, i * 0.5, 0), Point3d(19320, i * 0.5, 0));
            l->setLinetype(dashed);
            l->setColorIndex(3);
            space->appendAcDbEntity(l);
            l->close();
        }
    });
    // Half a unit apart, so that the gaps (1.4 units) are 0.06 mm on the paper: over a pixel.
    prepare(L"K_PDF.pc3", kA1, -10, -10, 19330, 10010);
    clearCommandLineText();
    plot(modelToFile(L"C:\\Out\\dashes.pdf"));
    EXPECT_EQ(timesSaid(kBudgetNote), 1) << os::toUtf8(commandLineText());
    EXPECT_EQ(timesSaid(kLeftOutNote), 0) << os::toUtf8(commandLineText());
    auto lines = strokesOf(pdfStrokes(linuxPath(L"C:\\Out\\dashes.pdf")), 3);
    // The first lines take the budget's dashes, a stroke each; every later line is continuous
    // (lines drawn alike share a stroke).
    std::size_t withDashes = 0, continuous = 0;
    while (withDashes < lines.size() && !lines[withDashes].dashes.empty()) ++withDashes;
    EXPECT_GT(withDashes, 100u);
    EXPECT_LT(withDashes, 2000u);
    for (std::size_t i = withDashes; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].dashes.empty()) << i;
        continuous += std::size_t(lines[i].subpaths);
    }
    EXPECT_EQ(withDashes + continuous, 20000u);
}

// An ANSI31 hatch as dense as real sheets have it, over an A0 sheet at 1:1, plots every line.
TEST_F(Plot, ADenseHatchOverAnA0SheetPlotsEveryLine) {
    pdfDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    auto* h = new Hatch;
    h->setPatternScale(0.05); // 0.16 mm apart
    h->setPattern(Hatch::PatternType::predefined, L"ANSI31");
    h->appendLoop(1, {{0, 0}, {1189, 0}, {1189, 841}, {0, 841}}, {0, 0, 0, 0});
    h->setColorIndex(1);
    Hatch measure;
    measure.setPatternScale(0.05);
    measure.setPattern(Hatch::PatternType::predefined, L"ANSI31");
    measure.appendLoop(1, {{0, 0}, {1189, 0}, {1189, 841}, {0, 841}}, {0, 0, 0, 0});
    ASSERT_EQ(measure.evaluateHatch(), Status::ok);
    const std::size_t expected = measure.evaluatedSegments().size();
    ASSERT_GT(expected, 8000u);
    add(h);
    prepare(L"K_PDF.pc3", kA1, 0, 0, 1189, 841);
    clearCommandLineText();
    plot(modelToFile(L"C:\\Out\\a0.pdf"));
    EXPECT_EQ(timesSaid(kAnyBudgetNote), 0);
    auto strokes = strokesOf(pdfStrokes(linuxPath(L"C:\\Out\\a0.pdf")), 1);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_EQ(std::size_t(strokes.front().subpaths), expected);
}

// A dashed line whose gaps are shorter than a pixel of the device (600 dpi: 0.042 mm) plots
// continuous; the gaps of the blocks that draw a line grow and shrink with them.
TEST_F(Plot, DashesWhoseGapsThePixelCannotShowPlotContinuous) {
    pdfDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    ObjectId dashed;
    runAsCommand([&] { dashed = addLinetype(db_, L"SHORTGAPS", {0.5, -0.25}); });
    struct Case {
        int color;
        double linetypeScale;
        double blockScale; // 0: not in a block
        bool dashes;       // the gap: 0.25 x both scales, in millimetres
    };
    const Case cases[] = {
        {1, 0.1, 0, false},  // 0.025
        {2, 0.4, 0, true},   // 0.1
        {3, 0.1, -4, true},  // 0.1, mirrored
        {4, 0.4, 0.25, false}, // 0.025
    };
    for (const Case& c : cases) {
        auto* l = new Line(Point3d(0, 0, 0), Point3d(10, 0, 0));
        l->setLinetype(dashed);
        l->setLinetypeScale(c.linetypeScale);
        l->setColorIndex(c.color);
        if (c.blockScale == 0) {
            ASSERT_EQ(l->transformBy(Matrix3d::translation({100, 100.0 + 10 * c.color, 0})), Status::ok);
            add(l);
            continue;
        }
        ObjectId blockId = block(L"DASHED" + std::to_wstring(c.color), l);
        auto* ref = new BlockReference(Point3d(200, 100.0 + 10 * c.color, 0), blockId);
        ref->setScaleFactors(Vector3d(c.blockScale, std::fabs(c.blockScale), 1));
        add(ref);
    }
    prepare(L"K_PDF.pc3", kA1, 0, 0, 841, 594);
    plot(modelToFile(L"C:\\Out\\gaps.pdf"));
    auto all = pdfStrokes(linuxPath(L"C:\\Out\\gaps.pdf"));
    for (const Case& c : cases) {
        auto strokes = strokesOf(all, c.color);
        ASSERT_EQ(strokes.size(), 1u) << "colour " << c.color;
        EXPECT_EQ(!strokes.front().dashes.empty(), c.dashes) << "colour " << c.color;
    }
}

// A PNG of 20,000 x 20,000 pixels is decoded for the size it is shown at and plots; a JPEG
// whose header states 65,500 x 65,500 pixels is refused with a message and plots as its frame,
// and the process does not grow past 1 GB for it.
TEST_F(Plot, HugePicturesAreDecodedAtTheirShownSizeOrRefusedByTheirHeader) {
    pngDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\big.png",
                            testsupport::stripedPng(20000, 20000, 500, 0xC00000, 0x0000C0)),
              os::Status::ok);
    image(L"Big", L"C:\\Pictures\\big.png", Point3d(100, 100, 0), 200);
    clearCommandLineText();
    {
        auto plotted = plotA1Png(L"big.png");
        const plottest::Picture& pic = *plotted;
        ASSERT_TRUE(pic.ok());
        // Stripes of 5 units: red, blue, red ...
        for (int k = 0; k < 40; ++k) {
            unsigned px = pic.pixel(int(std::lround(100 + 5 * k + 2.5 + 3)), int(std::lround(600 - 3 - 200)));
            if (k % 2)
                EXPECT_TRUE(plottest::isBlue(px)) << k << " " << std::hex << px;
            else
                EXPECT_TRUE(plottest::red(px) > 150 && plottest::blue(px) < 60) << k << " " << std::hex << px;
        }
    }
    EXPECT_EQ(timesSaid(kAnyBudgetNote), 0);

    // The JPEG in a drawing of its own.
    doc_ = docManager().newDocument();
    ASSERT_NE(doc_, nullptr);
    db_ = doc_->database();
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\huge.jpg", testsupport::jpegStating(65500, 65500)), os::Status::ok);
    image(L"Huge", L"C:\\Pictures\\huge.jpg", Point3d(400, 100, 0), 200);
    clearCommandLineText();
    int peakMb = 0;
    {
        // In a child, whose peak memory is its own.
        std::fflush(nullptr);
        pid_t pid = fork();
        if (pid == 0) {
            plotA1Png(L"huge.png");
            std::_Exit(saw(L"The picture \"C:\\Pictures\\huge.jpg\" states 65500 x 65500 pixels") &&
                               os::exists(L"C:\\Out\\huge.png")
                           ? 0
                           : 1);
        }
        ASSERT_GT(pid, 0);
        int status = -1;
        rusage usage{};
        ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        peakMb = int(usage.ru_maxrss / 1024);
    }
    RecordProperty("child_peak_MB", peakMb);
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizers' own memory makes the figure meaningless under them.
    EXPECT_LT(peakMb, 1024);
#endif
    // The same in this process: the message, and the frame with the paper inside it.
    auto plotted = plotA1Png(L"huge.png");
    const plottest::Picture& pic = *plotted;
    ASSERT_TRUE(pic.ok());
    EXPECT_TRUE(saw(L"The picture \"C:\\Pictures\\huge.jpg\" states 65500 x 65500 pixels, more than 1073741824; "
                    L"its frame is plotted in its place."));
    unsigned inside = pic.pixel(400 + 100 + 3, 600 - 3 - 200), frame = pic.pixel(400 + 3, 600 - 3 - 200);
    EXPECT_TRUE(inside == 0u || inside == 0xFFFFFFFFu) << std::hex << inside;
    EXPECT_TRUE(plottest::alpha(frame) > 0 && frame != 0xFFFFFFFFu) << std::hex << frame;
}

// ---- where pictures are found, and how they are read ----

// The centre pixel of a square image of side `side` at (x, y) on plotA1Png's picture.
unsigned centreOf(const plottest::Picture& pic, double x, double y, double side) {
    return pic.pixel(int(std::lround(x + side / 2 + 3)), int(std::lround(600 - 3 - y - side / 2)));
}

bool isPaper(unsigned px) { return px == 0u || px == 0xFFFFFFFFu; }

// A picture stored relative to the drawing, or with the path of another machine, is found
// beside the drawing; one found nowhere plots as its frame, and the command line names it
// once however many images show it.
TEST_F(Plot, PicturesAreFoundBesideTheDrawingAndAMissingOneIsNamedOnce) {
    pngDevice();
    db_->setFilename(L"C:\\Drawings\\Moved\\sheet.dwg");
    ASSERT_EQ(os::createFolders(L"C:\\Drawings\\Moved"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Drawings\\img"), os::Status::ok);
    const std::string red = testsupport::stripedPng(40, 40, 40, 0xFF0000, 0xFF0000);
    const std::string blue = testsupport::stripedPng(40, 40, 40, 0x0000FF, 0x0000FF);
    ASSERT_EQ(os::writeFile(L"C:\\Drawings\\Moved\\logo.png", red), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Drawings\\img\\up.png", blue), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Drawings\\Moved\\old.png", blue), os::Status::ok);
    struct Case {
        const wchar_t* stored;
        double x;
        bool (*colour)(unsigned);
    } cases[] = {
        {L"logo.png", 50, plottest::isRed},
        {L"..\\img\\up.png", 150, plottest::isBlue},
        {L"Q:\\Projects\\2019\\old.png", 250, plottest::isBlue}, // another machine's drive
        {L"missing.png", 350, isPaper},
        {L"missing.png", 450, isPaper},
    };
    int key = 0;
    for (const Case& c : cases) image(L"Pic" + std::to_wstring(++key), c.stored, Point3d(c.x, 100, 0), 50);
    clearCommandLineText();
    auto plotted = plotA1Png(L"found.png");
    ASSERT_TRUE(plotted->ok());
    for (const Case& c : cases) {
        unsigned px = centreOf(*plotted, c.x, 100, 50);
        EXPECT_TRUE(c.colour(px)) << os::toUtf8(c.stored) << " " << std::hex << px;
        // The frame is drawn either way.
        EXPECT_FALSE(isPaper(plotted->pixel(int(c.x) + 3, 600 - 3 - 125))) << os::toUtf8(c.stored);
    }
    EXPECT_EQ(timesSaid(L"The picture \"missing.png\" was not found; its frame is plotted in its place."), 1)
        << os::toUtf8(commandLineText());
    EXPECT_EQ(timesSaid(L"The picture"), 1);
    // A drawing never saved has no folder to look in.
    EXPECT_EQ(findImageFile(nullptr, L"logo.png"), L"");
    EXPECT_EQ(findImageFile(db_, L"C:\\Drawings\\img\\up.png"), L"C:\\Drawings\\img\\up.png");
}

// CMYK (plain and Adobe's inverted) and progressive JPEGs plot as their pictures; a picture
// shown at three sizes is decoded once for the sheet.
TEST_F(Plot, CmykAndProgressiveJpegsPlotAndAPictureAtThreeSizesIsDecodedOnce) {
    pngDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    struct Case {
        const wchar_t* file;
        std::string bytes;
        bool (*colour)(unsigned);
    } cases[] = {
        {L"C:\\Pictures\\cmyk.jpg", testsupport::solidJpeg(400, 300, {0, 255, 255, 0}), plottest::isRed},
        {L"C:\\Pictures\\adobe.jpg", testsupport::solidJpeg(400, 300, {255, 0, 0, 255}, true), plottest::isRed},
        {L"C:\\Pictures\\progressive.jpg", testsupport::solidJpeg(400, 300, {0, 0, 255}, false, true),
         plottest::isBlue},
    };
    double x = 50;
    for (const Case& c : cases) {
        ASSERT_EQ(os::writeFile(c.file, c.bytes), os::Status::ok);
        image(L"K" + std::to_wstring(int(x)), c.file, Point3d(x, 100, 0), 60);
        x += 100;
    }
    clearCommandLineText();
    auto plotted = plotA1Png(L"jpegs.png");
    ASSERT_TRUE(plotted->ok());
    x = 50;
    for (const Case& c : cases) {
        unsigned px = centreOf(*plotted, x, 100, 60);
        EXPECT_TRUE(c.colour(px)) << os::toUtf8(c.file) << " " << std::hex << px;
        x += 100;
    }
    EXPECT_EQ(timesSaid(L"The picture"), 0) << os::toUtf8(commandLineText());

    // One file at 40, 80 and 160 units, in a drawing of its own.
    doc_ = docManager().newDocument();
    ASSERT_NE(doc_, nullptr);
    db_ = doc_->database();
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\stripes.png", testsupport::stripedPng(800, 800, 100, 0xFF0000, 0x0000FF)),
              os::Status::ok);
    x = 50;
    for (double side : {40.0, 80.0, 160.0}) {
        image(L"S" + std::to_wstring(int(side)), L"C:\\Pictures\\stripes.png", Point3d(x, 100, 0), side);
        x += side + 20;
    }
    const std::uint64_t before = os::picturesDecoded();
    auto stripes = plotA1Png(L"stripes.png");
    EXPECT_EQ(os::picturesDecoded() - before, 1u);
    ASSERT_TRUE(stripes->ok());
    // Each shows its first stripe red and its second blue, at its own size.
    x = 50;
    for (double side : {40.0, 80.0, 160.0}) {
        int y = int(std::lround(600 - 3 - 100 - side / 2));
        EXPECT_TRUE(plottest::isRed(stripes->pixel(int(std::lround(x + side / 16 + 3)), y))) << side;
        EXPECT_TRUE(plottest::isBlue(stripes->pixel(int(std::lround(x + 3 * side / 16 + 3)), y))) << side;
        x += side + 20;
    }
}

// A 16-bit RGBA picture of 32,768 x 32,768 pixels (8 GiB of rows) is refused from its header with
// a message; so is one stating 60,000,000 x 1 pixels in a few dozen bytes.
TEST_F(Plot, PicturesStatingTooManyBytesAreRefusedFromTheirHeader) {
    pngDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\deep.png",
                            testsupport::pngStating(32768, 32768, 16, 6) + std::string(200000, '\0')),
              os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\thin.png", testsupport::pngStating(60000000, 1, 8, 2)), os::Status::ok);
    image(L"Deep", L"C:\\Pictures\\deep.png", Point3d(100, 100, 0), 200);
    image(L"Thin", L"C:\\Pictures\\thin.png", Point3d(400, 100, 0), 200);
    clearCommandLineText();
    const std::uint64_t before = os::picturesDecoded();
    auto plotted = plotA1Png(L"refused.png");
    ASSERT_TRUE(plotted->ok());
    EXPECT_EQ(os::picturesDecoded(), before);
    EXPECT_EQ(timesSaid(L"The picture \"C:\\Pictures\\deep.png\" states 32768 x 32768 pixels in 8589967360 bytes, "
                        L"more than 4294967296; its frame is plotted in its place."),
              1)
        << os::toUtf8(commandLineText());
    EXPECT_EQ(timesSaid(L"The picture \"C:\\Pictures\\thin.png\" cannot be read as a picture (PNG or JPEG); its "
                        L"frame is plotted in its place."),
              1);
}

// ---- only what a view shows is generated ----

// What a case of a drawing is made with: entities added to model space, and blocks.
// Short lines of a colour on a grid of the given columns, a unit apart.
std::vector<Entity*> gridLines(int count, int columns, int color) {
    std::vector<Entity*> out;
    for (int i = 0; i < count; ++i) {
        const double x = i % columns, y = i / columns;
        auto* l = new Line(Point3d(x, y, 0), Point3d(x + 0.5, y + 0.5, 0));
        l->setColorIndex(color);
        out.push_back(l);
    }
    return out;
}

// 1,500 lines of model space, then a reference of a title block (a line of colour 3).
void spaceThenTitleBlock(DrawingMaker& t) {
    for (Entity* e : gridLines(1500, 50, 1)) t.add(e);
    auto* frame = new Line(Point3d(0, 0, 0), Point3d(60, 0, 0));
    frame->setColorIndex(3);
    t.add(new BlockReference(Point3d(0, -5, 0), t.block(L"TB", {frame})));
}

int subpathsOf(const std::vector<PdfStroke>& all, int color) {
    int n = 0;
    for (const auto& s : strokesOf(all, color)) n += s.subpaths;
    return n;
}

// Each case is a drawing plotted to a PDF through a window, under a limit of its own where it
// shows a bound: what lands on the sheet is drawn whole and only that is generated, and each
// cut is told in its own words.
TEST_F(Plot, AViewGeneratesWhatItShowsAndTellsEachCut) {
    pdfDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    const std::wstring plainHatches = L"; some hatches were drawn as their boundaries.";
    struct Case {
        const char* name;
        std::uint64_t limit; // 0: the drawing's own
        std::function<void(DrawingMaker&)> make;
        std::array<double, 4> window;
        std::function<void(const std::vector<PdfStroke>&)> check;
        int leftOut, plain; // times each line is said
    };
    const Case cases[] = {
        // Measuring the turned block is apart from drawing it: drawing alone (2,000 lines of 10
        // units) fits the limit, drawing and measuring together would not.
        {"turned block", 30000,
         [](DrawingMaker& t) {
             ObjectId b = t.block(L"PLAN", gridLines(2000, 50, 1));
             auto* ref = new BlockReference(Point3d(100, 100, 0), b);
             ref->setRotation(kPi / 6);
             t.add(ref);
         },
         {0, 0, 300, 300}, [](const auto& all) { EXPECT_EQ(subpathsOf(all, 1), 2000); }, 0, 0},
        // A window over a corner of a large block: the late circle inside it is drawn, and only
        // the lines near the window are generated (the whole block would pass the limit).
        {"window over a large block", 20000,
         [](DrawingMaker& t) {
             std::vector<Entity*> plan = gridLines(4000, 100, 1);
             auto* late = new Circle(Point3d(5, 5, 0), Vector3d::zAxis(), 2);
             late->setColorIndex(2);
             plan.push_back(late);
             t.add(new BlockReference(Point3d(0, 0, 0), t.block(L"BIG", plan)));
         },
         {0, 0, 10, 10},
         [](const auto& all) {
             EXPECT_EQ(strokesOf(all, 2).size(), 1u);
             EXPECT_GE(subpathsOf(all, 1), 100); // the 10 x 10 lines in the window
             EXPECT_LE(subpathsOf(all, 1), 144); // and those of the view's margin
         },
         0, 0},
        // A hatch of 10 km with lines 1 mm apart seen through a window of 100 x 100 at 1:1:
        // its lines across the window, and no more.
        {"site hatch through a detail window", 0,
         [](DrawingMaker& t) {
             auto* h = new Hatch;
             h->setPattern(Hatch::PatternType::userDefined, L"_USER");
             h->setPatternSpace(1.0);
             h->appendLoop(1, {{-5e6, -5e6}, {5e6, -5e6}, {5e6, 5e6}, {-5e6, 5e6}}, {0, 0, 0, 0});
             h->setColorIndex(4);
             t.add(h);
         },
         {0, 0, 100, 100},
         [](const auto& all) {
             EXPECT_GE(subpathsOf(all, 4), 100);
             EXPECT_LE(subpathsOf(all, 4), 112);
         },
         0, 0},
        // A block of bulged polylines scaled a millionth in x and y (1 in z) is sampled for the
        // plane the sheet shows.
        {"block scaled in x and y", 0,
         [](DrawingMaker& t) {
             std::vector<Entity*> arcs;
             for (int i = 0; i < 50; ++i) {
                 auto* p = new Polyline;
                 p->addVertexAt(0, Point2d(0, i * 1e6), 1.0);
                 p->addVertexAt(1, Point2d(1e6, i * 1e6), 1.0);
                 p->setClosed(true);
                 p->setColorIndex(5);
                 arcs.push_back(p);
             }
             auto* ref = new BlockReference(Point3d(10, 10, 0), t.block(L"TINY", arcs));
             ref->setScaleFactors(Vector3d(1e-6 * 10, 1e-6 * 10, 1));
             t.add(ref);
         },
         {0, 0, 40, 600}, [](const auto& all) { EXPECT_EQ(subpathsOf(all, 5), 50); }, 0, 0},
        // The space's own lines fill the limit: they are drawn, the title block after them is
        // left out, and that is said.
        {"space before a reference, limited", 15000,
         spaceThenTitleBlock,
         {-10, -10, 70, 40},
         [](const auto& all) {
             EXPECT_EQ(subpathsOf(all, 1), 1500);
             EXPECT_EQ(strokesOf(all, 3).size(), 0u);
         },
         1, 0},
        // The same drawing under its own limit plots whole.
        {"space before a reference", 0,
         spaceThenTitleBlock,
         {-10, -10, 70, 40},
         [](const auto& all) {
             EXPECT_EQ(subpathsOf(all, 1), 1500);
             EXPECT_EQ(strokesOf(all, 3).size(), 1u);
         },
         0, 0},
        // A pattern past the limit is drawn as its boundary, which is said apart from a cut.
        {"hatch drawn plainly", 4000,
         [](DrawingMaker& t) {
             auto* h = new Hatch;
             h->setPattern(Hatch::PatternType::userDefined, L"_USER");
             h->setPatternSpace(0.1);
             h->appendLoop(1, {{0, 0}, {300, 0}, {300, 300}, {0, 300}}, {0, 0, 0, 0});
             h->setColorIndex(4);
             t.add(h);
         },
         {0, 0, 300, 300}, [](const auto& all) { EXPECT_EQ(strokesOf(all, 4).size(), 1u); }, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plotNewDrawing(c.make, [&] { pdfDevice(); }, L"K_PDF.pc3", kA1, c.window, c.limit, L"C:\\Out\\view.pdf");
        if (HasFatalFailure()) return;
        c.check(pdfStrokes(linuxPath(L"C:\\Out\\view.pdf")));
        EXPECT_EQ(timesSaid(kLeftOutNote), c.leftOut) << os::toUtf8(commandLineText());
        EXPECT_EQ(timesSaid(plainHatches), c.plain) << os::toUtf8(commandLineText());
    }
}


// A window over any part of what an entity draws shows it, wherever and however the entity is
// placed: the boxes views are culled by hold the attributes of nested references, a word
// running past its text's width, descenders, lines without end in a block, and contents whose
// measuring a bound cut short; a large definition far away, turned and mirrored, is asked
// for what lies near the view in its own coordinates. Each case draws red only in the window.
TEST_F(Plot, AWindowShowsWhatItsEntitiesDrawWhereverTheyArePlaced) {
    pngDevice(40);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    const std::wstring measuredShort = L"the boxes of the rest were taken as far as they were measured.";
    auto redText = [](Entity* e) {
        e->setColorIndex(1);
        return e;
    };
    struct Case {
        const char* name;
        std::uint64_t limit; // 0: the drawing's own
        std::function<void(DrawingMaker&)> make;
        std::array<double, 4> window;
        int measuredShort; // times that is said
    };
    const Case cases[] = {
        // A title block's field: an attribute of a reference nested in the frame block, far
        // from the nested block's lines; the frame turned 30 degrees, far from the origin.
        {"attribute of a nested reference", 0,
         [&](DrawingMaker& t) {
             ObjectId title = t.block(L"TITLE", {new Line(Point3d(0, 0, 0), Point3d(10, 5, 0))});
             auto* nested = new BlockReference(Point3d(0, 0, 0), title);
             auto* att = new Attribute(Point3d(200, 100, 0), L"DWG-01", L"NO", ObjectId());
             att->setHeight(10);
             att->setRotation(kPi / 6);
             redText(att);
             nested->appendAttribute(att);
             auto* frame = new BlockReference(Point3d(5000, 3000, 0), t.block(L"FRAME", {nested}));
             frame->setRotation(kPi / 6);
             t.add(frame);
         },
         {5115, 3180, 5165, 3220}, 0},
        // A word longer than its text's width runs past it: at top level, and in a mirrored
        // block.
        {"word past the width", 0,
         [&](DrawingMaker& t) {
             auto* m = new MText;
             m->setLocation(Point3d(100, -500, 0));
             m->setTextHeight(5);
             m->setWidth(20);
             m->setContents(L"ABCDEFGHIJKLMNOPQRST");
             t.add(redText(m));
         },
         {140, -508, 170, -494}, 0},
        {"word past the width in a mirrored block", 0,
         [&](DrawingMaker& t) {
             auto* m = new MText;
             m->setTextHeight(5);
             m->setWidth(20);
             m->setContents(L"ABCDEFGHIJKLMNOPQRST");
             auto* ref = new BlockReference(Point3d(-3000, 700, 0), t.block(L"NOTE", {redText(m)}));
             ref->setScaleFactors(Vector3d(-1, 1, 1));
             t.add(ref);
         },
         {-3070, 690, -3040, 702}, 0},
        // Just below the baseline: the tails of g, j, p, q and y.
        {"descenders", 0,
         [&](DrawingMaker& t) {
             auto* text = new Text(Point3d(7000, -2000, 0), L"gjpqy", ObjectId(), 10, 0);
             t.add(redText(text));
         },
         {7000, -2004, 7040, -2000.5}, 0},
        // A construction line in a block whose line lies elsewhere.
        {"construction line in a block", 0,
         [&](DrawingMaker& t) {
             auto* xline = new ProxyEntity;
             xline->originalDxfName = L"XLINE";
             xline->groups = {{10, L"1000"}, {20, L"0"}, {30, L"0"}, {11, L"0"}, {21, L"1"}, {31, L"0"}};
             t.add(new BlockReference(Point3d(0, 0, 0),
                                      t.block(L"GUIDE", {new Line(Point3d(0, 0, 0), Point3d(1, 1, 0)),
                                                         redText(xline)})));
         },
         {990, 500, 1010, 520}, 0},
        // Measuring the frame's hundred references runs out before its last, the one in the
        // window: the frame's box, measured short, hides nothing.
        {"contents measured short", 600,
         [&](DrawingMaker& t) {
             std::vector<Entity*> lines = gridLines(20, 5, 1);
             ObjectId inner = t.block(L"INNER", lines);
             std::vector<Entity*> refs;
             for (int i = 0; i < 100; ++i) refs.push_back(new BlockReference(Point3d(30.0 * i, 0, 0), inner));
             auto* outer = new BlockReference(Point3d(10000, 10000, 0), t.block(L"OUTER", refs));
             outer->setRotation(kPi);
             t.add(outer);
         },
         {7020, 9990, 7031, 10001}, 1},
        // A definition large enough to be asked through its index, placed far away, turned a
        // quarter and mirrored: the circle among its lines.
        {"large definition far away, turned and mirrored", 0,
         [&](DrawingMaker& t) {
             std::vector<Entity*> plan = gridLines(2000, 50, 3);
             plan.push_back(redText(new Circle(Point3d(40, 30, 0), Vector3d::zAxis(), 0.3)));
             auto* ref = new BlockReference(Point3d(1e5, -1e5, 0), t.block(L"SITE", plan));
             ref->setRotation(kPi / 2);
             ref->setScaleFactors(Vector3d(-1, 1, 1));
             t.add(ref);
         },
         {99968, -100042, 99972, -100038}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plotNewDrawing(c.make, [&] { pngDevice(40); }, L"K_PNG.pc3", kA1Png, c.window, c.limit,
                       L"C:\\Out\\window.png");
        if (HasFatalFailure()) return;
        plottest::Picture picture(linuxPath(L"C:\\Out\\window.png"));
        ASSERT_TRUE(picture.ok()) << os::toUtf8(commandLineText());
        EXPECT_GT(picture.count(plottest::reddish), 0) << os::toUtf8(commandLineText());
        EXPECT_EQ(timesSaid(measuredShort), c.measuredShort) << os::toUtf8(commandLineText());
    }
}

// An entity whose size no sheet can hold (a text a kilometre of paper high) is left out alone,
// named once with its kind and handle, and the rectangle beside it plots, to a PDF and a picture
// alike; a curve too small or too large to draw as a curve is drawn by its samples, and nothing
// is said of it.
TEST_F(Plot, AnEntityTooSmallOrTooLargeLeavesTheRestOfTheSheet) {
    pdfDevice();
    pngDevice(40);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    struct Case {
        const char* name;
        std::function<Entity*()> make;
        int leftOut; // times the PDF's plot names the entity as left out
    };
    const Case cases[] = {
        {"circle of radius 1e-300", [] { return new Circle(Point3d(50, 25, 0), Vector3d::zAxis(), 1e-300); }, 0},
        {"ellipse of axis 1e300",
         [] { return new Ellipse(Point3d(50, 25, 0), Vector3d::zAxis(), Vector3d(1e300, 0, 0), 0.5); }, 0},
        {"ellipse of axis 1e-300",
         [] { return new Ellipse(Point3d(50, 25, 0), Vector3d::zAxis(), Vector3d(1e-300, 0, 0), 0.5); }, 0},
        {"text of height 1e300", [] { return new Text(Point3d(50, 25, 0), L"FAR", ObjectId(), 1e300, 0); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc_ = docManager().newDocument();
        db_ = doc_->database();
        pdfDevice();
        pngDevice(40);
        auto* frame = new Polyline;
        for (Point2d q : {Point2d(0, 0), Point2d(100, 0), Point2d(100, 50), Point2d(0, 50)})
            frame->addVertexAt(frame->numVerts(), q);
        frame->setClosed(true);
        frame->setColorIndex(1);
        add(frame);
        Entity* odd = c.make();
        odd->setColorIndex(3);
        add(odd);
        wchar_t handle[24];
        std::swprintf(handle, 24, L"%llX", static_cast<unsigned long long>(odd->handle()));
        const std::wstring leftOut =
            L"The " + odd->isA()->dxfName() + L" " + handle + L" is too small or too large to plot; it was left out.";
        prepare(L"K_PDF.pc3", kA1, -10, -10, 110, 60);
        clearCommandLineText();
        plot(modelToFile(L"C:\\Out\\odd.pdf"));
        ASSERT_TRUE(os::exists(L"C:\\Out\\odd.pdf")) << os::toUtf8(commandLineText());
        EXPECT_EQ(strokesOf(pdfStrokes(linuxPath(L"C:\\Out\\odd.pdf")), 1).size(), 1u);
        const std::wstring said = commandLineText();
        EXPECT_EQ(said.find(L"nothing was plotted"), std::wstring::npos) << os::toUtf8(said);
        EXPECT_EQ(timesSaid(leftOut), c.leftOut) << os::toUtf8(said);
        EXPECT_EQ(timesSaid(L"it was left out."), c.leftOut) << os::toUtf8(said);
        prepare(L"K_PNG.pc3", kA1Png, -10, -10, 110, 60);
        plot(modelToFile(L"C:\\Out\\odd.png"));
        plottest::Picture picture(linuxPath(L"C:\\Out\\odd.png"));
        ASSERT_TRUE(picture.ok()) << os::toUtf8(commandLineText());
        EXPECT_GT(picture.count(plottest::reddish), 0);
    }
}

// A point inside the left stem of the plot face's "H", in text heights from the text's start:
// a fiftieth of the glyph's width inside its left edge.
double insideTheStemOfH() {
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(scratch);
    cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(plot::plotFontFace()));
    // Measured large, where the outline's extents are exact.
    cairo_set_font_size(cr, plot::capitalScale() * 1000);
    cairo_text_extents_t h;
    cairo_text_extents(cr, "H", &h);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    return (h.x_bearing + 0.02 * h.width) / 1000;
}

// A text far larger than the window that shows it (10,000 units high through a 100-unit window)
// is drawn as its glyphs' outlines cut to the window: the line and the circle beside it plot,
// in a PDF and a PNG, and the text covers the window where its glyph's stem lies.
TEST_F(Plot, AHugeTextPlotsAsOutlinesBesideTheLineAndCircle) {
    pdfDevice();
    pngDevice();
    const double height = 10000.0;
    const double w = 100.0, wh = 100.0 * 594 / 841;
    // The window's middle inside the stem of the "H", half way up its capitals.
    auto* text = new Text(Point3d(w / 2 - height * insideTheStemOfH(), wh / 2 - height / 2, 0), L"H",
                          ObjectId(), height);
    text->setColorIndex(5);
    add(text);
    line(10, 10, 90, 10, 1);
    auto* circle = new Circle(Point3d(50, 35, 0), Vector3d::zAxis(), 20);
    circle->setColorIndex(3);
    add(circle);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);

    prepare(L"K_PDF.pc3", kA1, 0, 0, w, wh);
    clearCommandLineText();
    plot(modelToFile(L"C:\\Out\\huge.pdf"));
    ASSERT_TRUE(saw(L"plotted \"C:\\Out\\huge.pdf\"")) << os::toUtf8(commandLineText());
    std::vector<Rgb> fills;
    auto strokes = pdfStrokes(linuxPath(L"C:\\Out\\huge.pdf"), &fills);
    auto stroked = [&](Rgb c) {
        return std::any_of(strokes.begin(), strokes.end(), [&](const PdfStroke& s) { return s.color == c; });
    };
    EXPECT_TRUE(stroked(Rgb{255, 0, 0}));
    EXPECT_TRUE(stroked(Rgb{0, 255, 0}));
    EXPECT_NE(std::find(fills.begin(), fills.end(), Rgb{0, 0, 255}), fills.end());

    prepare(L"K_PNG.pc3", kA1Png, 0, 0, w, wh);
    clearCommandLineText();
    plot(modelToFile(L"C:\\Out\\huge.png"));
    ASSERT_TRUE(saw(L"plotted \"C:\\Out\\huge.png\"")) << os::toUtf8(commandLineText());
    plottest::Picture pic(linuxPath(L"C:\\Out\\huge.png"));
    ASSERT_TRUE(pic.ok());
    EXPECT_GT(pic.count(plottest::isBlue), pic.width() * pic.height() / 2);
    EXPECT_GT(pic.count(plottest::reddish), 100);
    EXPECT_GT(pic.count(plottest::greenish), 100);
}

// The x range of what the text formats draw in a colour: DWF fills or polylines in that colour
// (millimetres); HPGL/2 pen-down points after "PC1,r,g,b;" (its own units).
struct InkRange {
    double x0 = 1e300, x1 = -1e300;
    void add(double x) { x0 = std::min(x0, x), x1 = std::max(x1, x); }
    double width() const { return x1 - x0; }
};
InkRange dwfInk(const std::string& dwf, Rgb c, bool filled) {
    InkRange r;
    const plottest::DwfDrawing d = plottest::readDwf(dwf);
    EXPECT_EQ(d.error, "");
    for (const plottest::DwfItem* item : d.of(filled, long(c.r) << 16 | long(c.g) << 8 | long(c.b)))
        for (const auto& ring : item->rings)
            for (const Point2d& p : ring) r.add(p.x);
    return r;
}
InkRange hpglInk(const std::string& hpgl, Rgb c) {
    InkRange r;
    const std::string color =
        "PC1," + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    bool in = false;
    std::istringstream commands(hpgl);
    for (std::string cmd; std::getline(commands, cmd, ';');) {
        while (!cmd.empty() && std::isspace(static_cast<unsigned char>(cmd[0]))) cmd.erase(0, 1);
        if (cmd.rfind("PC1,", 0) == 0) in = cmd == color;
        if (!in || (cmd.rfind("PD", 0) != 0 && cmd.rfind("PU", 0) != 0) || cmd.size() <= 2) continue;
        std::istringstream numbers(cmd.substr(2));
        std::string v;
        for (int k = 0; std::getline(numbers, v, ','); ++k)
            if (k % 2 == 0) r.add(std::stod(v));
    }
    return r;
}

// A 43-character text plotted to every format is as wide as its layout: DWF and PLT draw it
// as outlines of all its glyphs (as wide as a red line of the layout's width beside it), the
// PDF as its words.
TEST_F(Plot, ALongTextIsWholeInEveryFormat) {
    const std::wstring sentence = L"The quick brown fox jumps over the lazy dog";
    ASSERT_EQ(sentence.size(), 43u);
    const double height = 10.0, width = textWidth(sentence, height, 1.0);
    auto* text = new Text(Point3d(50, 300, 0), sentence, ObjectId(), height);
    text->setColorIndex(5);
    add(text);
    line(50, 280, 50 + width, 280, 1);
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    const std::pair<FileDevice, const wchar_t*> cases[] = {{kPltDevice, L"C:\\Out\\long.plt"},
                                                           {kDwfDevice, L"C:\\Out\\long.dwf"}};
    for (const auto& [device, file] : cases) {
        SCOPED_TRACE(device.pc3);
        std::string bytes = plotWithDevice(device, file);
        const bool dwf = bytes.rfind("(DWF", 0) == 0;
        InkRange glyphs = dwf ? dwfInk(bytes, Rgb{0, 0, 255}, true) : hpglInk(bytes, Rgb{0, 0, 255});
        InkRange rule = dwf ? dwfInk(bytes, Rgb{255, 0, 0}, false) : hpglInk(bytes, Rgb{255, 0, 0});
        ASSERT_GT(rule.width(), 0);
        EXPECT_NEAR(glyphs.width() / rule.width(), 1.0, 0.03);
        EXPECT_NEAR(glyphs.x0, rule.x0, 0.02 * rule.width());
    }
    // The PDF at full size: 1 mm of paper a unit.
    pdfDevice();
    std::vector<PdfWord> words = pdfWords(plotA1Pdf(L"long.pdf"));
    ASSERT_FALSE(words.empty());
    double x0 = 1e300, x1 = -1e300;
    for (const PdfWord& w : words) x0 = std::min(x0, w.x0), x1 = std::max(x1, w.x1);
    EXPECT_NEAR((x1 - x0) * 25.4 / 72, width, 0.03 * width);
}

// Twenty squares 1,000 units high, far larger than any font engine draws, go as outlines: a
// window on the 18th is inked all over in a PNG, and filled in a PDF and a DWF.
TEST_F(Plot, AWindowOnTheEighteenthOfTwentyHugeSquaresIsInked) {
    const wchar_t square = L'\u25A0';
    const double height = 1000.0, advance = characterAdvance(square) * height;
    auto* text = new Text(Point3d(0, 0, 0), std::wstring(20, square), ObjectId(), height);
    text->setColorIndex(5);
    add(text);
    // 40 x 28 units around the middle of the 18th square, half way up.
    const double cx = 17 * advance + advance / 2, cy = height * 0.4;
    const double w = 40, wh = 40 * 594.0 / 841;
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    pngDevice();
    prepare(L"K_PNG.pc3", kA1Png, cx - w / 2, cy - wh / 2, cx + w / 2, cy + wh / 2);
    plot(modelToFile(L"C:\\Out\\squares.png"));
    plottest::Picture pic(linuxPath(L"C:\\Out\\squares.png"));
    ASSERT_TRUE(pic.ok());
    EXPECT_GT(pic.count(plottest::isBlue), pic.width() * pic.height() * 9 / 10);
    pdfDevice();
    prepare(L"K_PDF.pc3", kA1, cx - w / 2, cy - wh / 2, cx + w / 2, cy + wh / 2);
    plot(modelToFile(L"C:\\Out\\squares.pdf"));
    std::vector<Rgb> fills;
    pdfStrokes(linuxPath(L"C:\\Out\\squares.pdf"), &fills);
    EXPECT_NE(std::find(fills.begin(), fills.end(), Rgb{0, 0, 255}), fills.end());
    const std::string dwf =
        plotWithDevice(kDwfDevice, L"C:\\Out\\squares.dwf", cx - w / 2, cy - wh / 2, cx + w / 2, cy + wh / 2);
    EXPECT_GT(dwfInk(dwf, Rgb{0, 0, 255}, true).width(), 0);
}

// Bold and italic texts: the plot face has neither style, so the font engine makes it bold
// (more ink than the plain text) or slanted (the top of the "I" stands right of its foot), in a
// picture and in the outlines of the text formats alike.
TEST(PlotWriters, BoldAndItalicTextsAreDrawnBoldAndSlanted) {
    struct Look {
        double ink = 0;         // black pixels of the picture
        double lean = 0;        // the top row's leftmost ink right of the bottom row's, in pixels
        double outlineLean = 0; // the same of the DWF outline's points, in 0.01 mm
    };
    auto look = [](bool bold, bool italic) {
        plot::Sheet sheet;
        sheet.width = 200, sheet.height = 100, sheet.dpi = 72, sheet.pixels = true;
        plot::SheetItem text;
        text.kind = plot::SheetItem::Kind::text;
        text.text = plot::SheetText{L"I", Point2d(50, 20), Vector2d(60, 0), Vector2d(0, 60), {}};
        text.bold = bold, text.italic = italic;
        text.clip = {0, 0, 200, 100};
        sheet.items.push_back(text);
        Look l;
        std::string png;
        EXPECT_EQ(plot::writeSheet(sheet, DeviceKind::png, png), Status::ok);
        const std::string path = testing::TempDir() + "/bold_italic_" + std::to_string(getpid()) + ".png";
        std::ofstream(path, std::ios::binary) << png;
        plottest::Picture pic(path);
        std::remove(path.c_str());
        EXPECT_TRUE(pic.ok());
        int top = -1, bottom = -1;
        auto leftmost = [&](int y) {
            for (int x = 0; x < pic.width(); ++x)
                if (plottest::isBlack(pic.pixel(x, y))) return x;
            return -1;
        };
        for (int y = 0; y < pic.height(); ++y)
            if (leftmost(y) >= 0) {
                if (top < 0) top = y;
                bottom = y;
            }
        l.ink = pic.count(plottest::isBlack);
        if (top >= 0) l.lean = leftmost(top + 2) - leftmost(bottom - 2);
        std::string dwf;
        EXPECT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, dwf), Status::ok);
        // Leftmost points near the foot (y < 25 mm) and near the top (y > 75 mm).
        double footX = 1e300, topX = 1e300;
        const plottest::DwfDrawing d = plottest::readDwf(dwf);
        EXPECT_EQ(d.error, "");
        for (const plottest::DwfItem* item : d.of(true))
            for (const auto& ring : item->rings)
                for (const Point2d& p : ring) {
                    if (p.y < 25) footX = std::min(footX, p.x * 100);
                    if (p.y > 75) topX = std::min(topX, p.x * 100);
                }
        l.outlineLean = topX - footX;
        return l;
    };
    const Look plain = look(false, false), bold = look(true, false), italic = look(false, true);
    EXPECT_GT(plain.ink, 100);
    EXPECT_GT(bold.ink, plain.ink * 1.15);
    EXPECT_NEAR(plain.lean, 0, 1);
    EXPECT_GT(italic.lean, 5);
    EXPECT_NEAR(plain.outlineLean, 0, 10);
    EXPECT_GT(italic.outlineLean, 500); // 0.2 of the 55 mm between the two heights
}

// The writers and what they do with a sheet: a text of any size is drawn without the drawing
// library failing (the text formats get its outline cut to the clip), and a sheet the library
// could not draw whole (a stroke whose dash array it refuses) is refused by every writer that
// draws with it, never written white or in part.
TEST(PlotWriters, HugeTextsDrawAndASheetNotDrawnWholeIsRefused) {
    plot::Sheet sheet;
    sheet.width = 420;
    sheet.height = 297;
    sheet.dpi = 50;
    const plot::ClipBox page{0, 0, 420, 297};
    plot::SheetItem text;
    text.kind = plot::SheetItem::Kind::text;
    text.text = plot::SheetText{
        L"HH", Point2d(-100000 * insideTheStemOfH(), -40000), Vector2d(100000, 0), Vector2d(0, 100000), {}};
    text.clip = page;
    sheet.items.push_back(text);
    plot::SheetItem stroke;
    stroke.kind = plot::SheetItem::Kind::stroke;
    stroke.paths = {{Point2d(10, 10), Point2d(400, 280)}};
    stroke.color = Rgb{255, 0, 0};
    stroke.clip = page;
    sheet.items.push_back(stroke);
    sheet.pixels = false;
    for (DeviceKind kind : {DeviceKind::pdf, DeviceKind::postscript, DeviceKind::hpgl, DeviceKind::dwf}) {
        std::string bytes;
        EXPECT_EQ(plot::writeSheet(sheet, kind, bytes), Status::ok) << int(kind);
    }
    // The outline in a text format: rings within the page.
    std::string dwf;
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, dwf), Status::ok);
    const plottest::DwfDrawing d = plottest::readDwf(dwf);
    EXPECT_EQ(d.error, "");
    int rings = 0;
    for (const plottest::DwfItem* item : d.of(true))
        for (const auto& ring : item->rings) {
            ++rings;
            for (const Point2d& p : ring)
                EXPECT_TRUE(p.x >= 0 && p.x <= 420 && p.y >= 0 && p.y <= 297) << p.x << "," << p.y;
        }
    EXPECT_GT(rings, 0);

    plot::Sheet pixels = sheet;
    pixels.pixels = true;
    for (auto& item : pixels.items) item.clip = page;
    for (DeviceKind kind : {DeviceKind::png, DeviceKind::jpeg}) {
        std::string bytes;
        EXPECT_EQ(plot::writeSheet(pixels, kind, bytes), Status::ok) << int(kind);
    }

    // A dash array the library refuses puts it in an error state.
    sheet.items.back().dashes = {-1.0, 2.0};
    pixels.items.back().dashes = {-1.0, 2.0};
    for (DeviceKind kind : {DeviceKind::pdf, DeviceKind::postscript, DeviceKind::png, DeviceKind::jpeg}) {
        std::string bytes;
        EXPECT_EQ(plot::writeSheet(kind == DeviceKind::png || kind == DeviceKind::jpeg ? pixels : sheet, kind,
                                   bytes),
                  Status::fileError)
            << int(kind);
    }
}

// A text large on the paper, seen through a window inside the stem of its first glyph, inks the
// window in each outside renderer, at sizes from under a thousand points to the em to thousands.
TEST(PlotWriters, ALargeTextInksAWindowInsideItsGlyphInEveryReader) {
    char folder[] = "/tmp/lumeta_large_text_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string pdf = std::string(folder) + "/sheet.pdf", png = std::string(folder) + "/seen";
    for (double em : {700.0, 1310.0, 1965.0, 3931.0}) { // points to the em
        SCOPED_TRACE(em);
        plot::Sheet sheet;
        sheet.width = sheet.height = 10;
        sheet.pixels = false;
        const double height = em / (plot::capitalScale() * 72 / 25.4);
        plot::SheetItem text;
        text.kind = plot::SheetItem::Kind::text;
        text.text = plot::SheetText{L"HH",
                                    Point2d(-height * insideTheStemOfH(), 5 - height / 2),
                                    Vector2d(height, 0),
                                    Vector2d(0, height),
                                    {}};
        text.clip = plot::ClipBox{0, 0, 10, 10};
        sheet.items.push_back(text);
        std::string bytes;
        ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::pdf, bytes), Status::ok);
        std::ofstream(pdf, std::ios::binary) << bytes;
        for (const std::string& reader : {"pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + png + "'",
                                          "mutool draw -q -r 72 -o '" + png + ".png' '" + pdf + "'"}) {
            SCOPED_TRACE(reader);
            std::filesystem::remove(png + ".png");
            runCommand(reader + " 2>&1");
            plottest::Picture seen(png + ".png");
            ASSERT_TRUE(seen.ok());
            EXPECT_GT(seen.count(plottest::isBlack), seen.width() * seen.height() * 9 / 10);
        }
    }
    std::filesystem::remove_all(folder);
}

// A sheet of many points (140,000 lines in one item) and a text, for the fast PDF path.
plot::Sheet manyPointsSheet(int count) {
    plot::Sheet sheet;
    sheet.width = 841;
    sheet.height = 594;
    const plot::ClipBox page{0, 0, 841, 594};
    plot::SheetItem lines;
    lines.kind = plot::SheetItem::Kind::stroke;
    lines.width = 0.25;
    lines.clip = page;
    for (int i = 0; i < count; ++i) {
        double x = 10 + (i % 400) * 2.0, y = 10 + (i / 400) * 1.5;
        lines.pairs.push_back(Point2d(x, y));
        lines.pairs.push_back(Point2d(x + 1.2, y + 0.7));
    }
    sheet.items.push_back(lines);
    plot::SheetItem text;
    text.kind = plot::SheetItem::Kind::text;
    text.text = plot::SheetText{L"图纸 Sheet", Point2d(100, 560), Vector2d(10, 0), Vector2d(0, 10), {}};
    text.clip = page;
    sheet.items.push_back(text);
    return sheet;
}

// The streams of a PDF: how many, how many have a filter, and how many the fast pass compressed
// (zlib at its fastest level, whose stream header is 78 01; cairo's own level writes 78 9C).
struct PdfStreams {
    std::size_t all = 0, filtered = 0, fastest = 0;
};

PdfStreams pdfStreams(const std::string& pdf) {
    PdfStreams r;
    for (std::size_t at = 0; (at = pdf.find(">>\nstream\n", at)) != std::string::npos; at += 10) {
        ++r.all;
        const std::size_t dict = pdf.rfind(" obj\n", at);
        if (dict != std::string::npos && pdf.substr(dict, at - dict).find("/Filter") != std::string::npos)
            ++r.filtered;
        if (pdf.compare(at + 10, 2, "\x78\x01") == 0) ++r.fastest;
    }
    return r;
}

// A PDF written to a folder of its own, read back from outside: qpdf checks it clean, its text
// and every one of its lines are there.
void expectPdfReadsBackWhole(const std::string& pdf, int lines) {
    char folder[] = "/tmp/lumeta_plot_pdf_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/sheet.pdf";
    std::ofstream(path, std::ios::binary) << pdf;
    int status = -1;
    std::string check = runCommand("qpdf --check '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    EXPECT_NE(runCommand("pdftotext '" + path + "' - 2>&1").find("图纸 Sheet"), std::string::npos);
    std::size_t subpaths = 0;
    for (const PdfStroke& stroke : pdfStrokes(path)) subpaths += std::size_t(stroke.subpaths);
    EXPECT_EQ(subpaths, std::size_t(lines));
    std::filesystem::remove_all(folder);
}

// A PDF of many points is compressed fast, its streams rewritten after cairo left them plain:
// the file is version 1.4 with a classic cross-reference table whatever cairo writes by default,
// every stream is compressed, the page's by the pass, and the file reads back whole.
TEST(PlotWriters, APdfOfManyPointsIsCompressedAndReadsBackWhole) {
    const int count = 140000;
    const plot::Sheet sheet = manyPointsSheet(count);
    std::string pdf;
    const std::uint64_t before = plot::sheetsDrawn();
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::pdf, pdf), Status::ok);
    EXPECT_EQ(plot::sheetsDrawn() - before, 1u);
    EXPECT_EQ(std::getenv("CAIRO_DEBUG_PDF"), nullptr);
    EXPECT_EQ(pdf.compare(0, 8, "%PDF-1.4"), 0);
    EXPECT_NE(pdf.find("\nxref\n0 "), std::string::npos);
    EXPECT_EQ(pdf.find("/ObjStm"), std::string::npos);
    const PdfStreams streams = pdfStreams(pdf);
    EXPECT_GT(streams.all, 0u);
    EXPECT_EQ(streams.filtered, streams.all);
    EXPECT_GE(streams.fastest, 1u);
    expectPdfReadsBackWhole(pdf, count);
}

// A pass that fails leaves cairo's streams as cairo wrote them, plain (the page's content, the
// writer's own among cairo's texts, is compressed as it is written): the sheet is drawn once, and
// the file reads back whole all the same.
TEST(PlotWriters, APdfWhosePassFailsIsWrittenAsDrawnOnce) {
    struct Refuse {
        plot::PdfPass before = plot::setPdfPass([](const std::string&, std::string&, bool) { return false; });
        ~Refuse() { plot::setPdfPass(before); }
    } refuse;
    const int count = 140000;
    std::string pdf;
    const std::uint64_t before = plot::sheetsDrawn();
    ASSERT_EQ(plot::writeSheet(manyPointsSheet(count), DeviceKind::pdf, pdf), Status::ok);
    EXPECT_EQ(plot::sheetsDrawn() - before, 1u);
    const PdfStreams streams = pdfStreams(pdf);
    EXPECT_LT(streams.filtered, streams.all);
    EXPECT_EQ(streams.fastest, 1u);
    expectPdfReadsBackWhole(pdf, count);
}

// Sheets of features for the writer's own streams, each feature in a cell of its own (40 mm
// square, its items clipped to it): written with the features before and after a text, on a
// sheet of points enough for the own streams to draw them (a stroke of many pieces that all lie
// outside its clip fills it up), or on a small sheet, where cairo draws them all.
struct OwnStreamsFeature {
    const char* name;
    std::vector<plot::SheetItem> before, after;
    int apart = 0; // pixels at 100 dpi the sound writer's own streams draw otherwise than cairo
};

constexpr double kCellSide = 40;
const int kCellsAcross = 6;

plot::ClipBox cellBox(int cell) {
    const double x0 = 5 + (cell % kCellsAcross) * kCellSide, y0 = 5 + (cell / kCellsAcross) * kCellSide;
    return {x0, y0, x0 + kCellSide - 4, y0 + kCellSide - 4};
}

// An item of a cell, its points given from the cell's corner.
plot::SheetItem cellItem(int cell, plot::SheetItem::Kind kind, Rgb color, double width,
                         std::vector<std::vector<Point2d>> paths) {
    const plot::ClipBox box = cellBox(cell);
    plot::SheetItem item;
    item.kind = kind;
    item.color = color;
    item.width = width;
    for (auto& path : paths)
        for (Point2d& p : path) p = Point2d(p.x + box.x0, p.y + box.y0);
    item.paths = std::move(paths);
    item.clip = box;
    return item;
}

// A text 7 mm high in a cell, with the box of its ink as the sheet measures it.
plot::SheetItem textIn(int cell, const wchar_t* words, Point2d at) {
    plot::SheetItem item = cellItem(cell, plot::SheetItem::Kind::text, Rgb{0, 0, 0}, 0, {{at}});
    const Point2d pos = item.paths[0][0];
    const TextInk ink = textInk(words);
    item.text = plot::SheetText{
        words,
        pos,
        Vector2d(7, 0),
        Vector2d(0, 7),
        {pos.x + 7 * ink.left, pos.y + 7 * ink.bottom, pos.x + 7 * ink.right, pos.y + 7 * ink.top}};
    item.paths.clear();
    return item;
}

// The same text turned by an angle about its start, with the box of its turned ink.
plot::SheetItem textTurned(int cell, const wchar_t* words, Point2d at, double angle) {
    plot::SheetItem item = textIn(cell, words, at);
    plot::SheetText& t = *item.text;
    const Vector2d dir(7 * std::cos(angle), 7 * std::sin(angle));
    const Vector2d up(-dir.y, dir.x);
    const TextInk ink = textInk(words);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (double a : {ink.left, ink.right})
        for (double b : {ink.bottom, ink.top}) {
            const Point2d q = t.pos + dir * a + up * b;
            x0 = std::min(x0, q.x), y0 = std::min(y0, q.y), x1 = std::max(x1, q.x), y1 = std::max(y1, q.y);
        }
    t.dir = dir;
    t.up = up;
    t.ink = {x0, y0, x1, y1};
    return item;
}

// The sheet of the features, drawn by the writer's own streams or wholly by cairo; the text
// stands in textCell.
plot::Sheet featureSheet(const std::vector<OwnStreamsFeature>& features, int textCell, bool own) {
    plot::Sheet sheet;
    sheet.width = 10 + kCellsAcross * kCellSide;
    sheet.height = 10 + int((features.size() + kCellsAcross - 1) / kCellsAcross) * kCellSide;
    for (const OwnStreamsFeature& f : features)
        for (const auto& item : f.before) sheet.items.push_back(item);
    if (own) {
        plot::SheetItem filler;
        filler.width = 1;
        filler.clip = {0, 0, 1, 1};
        filler.pairs.assign(std::size_t(1) << 18, Point2d(100, 100));
        sheet.items.push_back(filler);
    }
    sheet.items.push_back(textIn(textCell, L"Sheet 图纸", Point2d(2, 14)));
    for (const OwnStreamsFeature& f : features)
        for (const auto& item : f.after) sheet.items.push_back(item);
    return sheet;
}

// A PDF written to path: qpdf checks it clean.
void writeCheckedPdf(const plot::Sheet& sheet, const std::string& path) {
    std::string pdf;
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::pdf, pdf), Status::ok);
    std::ofstream(path, std::ios::binary) << pdf;
    int status = -1;
    const std::string check = runCommand("qpdf --check '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
}

// The pixel rectangle of a cell at dpi on a sheet of the height (mm).
struct PixelBox {
    int x0, y0, x1, y1;
};
PixelBox pixelsOf(int cell, double sheetHeight, double dpi) {
    const plot::ClipBox b = cellBox(cell);
    const double k = dpi / 25.4;
    return {int(b.x0 * k), int((sheetHeight - b.y1) * k), int(std::ceil(b.x1 * k)),
            int(std::ceil((sheetHeight - b.y0) * k))};
}

bool inked(unsigned pixel) {
    return (pixel & 0xFFFFFF) != 0xFFFFFF;
}

// The content of a PDF's page made plain by qpdf: its content streams one after another.
std::string pageContent(const std::string& pdfPath) {
    const std::string plain = pdfPath + ".qdf";
    runCommand("qpdf --qdf --object-streams=disable '" + pdfPath + "' '" + plain + "' 2>&1");
    std::ifstream in(plain, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    std::string content;
    for (std::size_t at = 0; (at = text.find("%% Contents for page", at)) != std::string::npos;) {
        const std::size_t data = text.find("stream\n", at), end = text.find("endstream", data);
        if (data == std::string::npos || end == std::string::npos) break;
        content.append(text, data + 7, end - data - 7);
        at = end;
    }
    return content;
}

// The sheet of the features drawn by the writer's own streams among cairo's texts and pictures,
// and wholly by cairo: the own content is on the page, in its one content stream and the file's
// one cross-reference table, and each feature's cell looks as when cairo draws it (at 100 dpi,
// no more pixels apart than the feature allows).
void expectOwnStreamsDrawAsCairo(const std::vector<OwnStreamsFeature>& features, int textCell) {
    char folder[] = "/tmp/lumeta_own_streams_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::vector<std::unique_ptr<plottest::Picture>> pictures;
    const plot::Sheet own = featureSheet(features, textCell, true);
    for (bool byOwnStreams : {true, false}) {
        const std::string base = std::string(folder) + (byOwnStreams ? "/own" : "/cairo");
        const std::uint64_t drawn = plot::sheetsDrawn();
        writeCheckedPdf(featureSheet(features, textCell, byOwnStreams), base + ".pdf");
        EXPECT_EQ(plot::sheetsDrawn() - drawn, 1u);
        int status = -1;
        runCommand("pdftoppm -png -r 100 -singlefile '" + base + ".pdf' '" + base + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        pictures.push_back(std::make_unique<plottest::Picture>(base + ".png"));
        ASSERT_TRUE(pictures.back()->ok());
    }
    std::ifstream in(std::string(folder) + "/own.pdf", std::ios::binary);
    const std::string ownPdf((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(pageContent(std::string(folder) + "/own.pdf").find("q 0.125 0 0 0.125 0 0 cm"),
              std::string::npos);
    EXPECT_EQ(ownPdf.find("/Contents ["), std::string::npos);
    EXPECT_EQ(ownPdf.find("/Prev"), std::string::npos);
    EXPECT_NE(ownPdf.find("\nxref\n"), std::string::npos);
    EXPECT_EQ(ownPdf.find("\nxref\n"), ownPdf.rfind("\nxref\n"));

    const plottest::Picture &mine = *pictures[0], &cairo = *pictures[1];
    ASSERT_EQ(mine.width(), cairo.width());
    ASSERT_EQ(mine.height(), cairo.height());
    for (std::size_t f = 0; f < features.size(); ++f) {
        const PixelBox box = pixelsOf(int(f), own.height, 100);
        int ink = 0, apart = 0;
        for (int y = box.y0; y < std::min(box.y1, cairo.height()); ++y)
            for (int x = box.x0; x < std::min(box.x1, cairo.width()); ++x) {
                const unsigned a = mine.pixel(x, y), b = cairo.pixel(x, y);
                ink += inked(b);
                for (int shift : {0, 8, 16})
                    if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 96) {
                        ++apart;
                        break;
                    }
            }
        EXPECT_GT(ink, 50) << features[f].name;
        EXPECT_LE(apart, features[f].apart)
            << features[f].name << ": " << apart << " pixels apart of " << ink;
    }
    std::filesystem::remove_all(folder);
}

// The strokes and fills of a large PDF, before its text and after it, are the writer's own
// content, put in place of cairo's marks in the page's one content stream: each feature looks as
// when cairo draws it.
TEST(PlotWriters, AFastPdfsOwnStreamsDrawEachFeatureAsCairoDraws) {
    using Kind = plot::SheetItem::Kind;
    const Rgb red{220, 0, 0}, blue{0, 0, 230}, green{0, 160, 0};
    auto stroke = [](int cell, Rgb color, double width, std::vector<std::vector<Point2d>> paths) {
        return cellItem(cell, Kind::stroke, color, width, std::move(paths));
    };
    auto dashed = [&](int cell, double width, std::vector<std::vector<Point2d>> paths, std::vector<double> dashes,
                      double offset) {
        plot::SheetItem item = stroke(cell, blue, width, std::move(paths));
        item.dashes = std::move(dashes);
        item.dashOffset = offset;
        return item;
    };
    // An arc with the samples it stands for.
    auto arc = [&](int cell, Point2d center, Vector2d u, Vector2d v, double start, double sweep) {
        plot::SheetItem item = stroke(cell, green, 0.6, {{}});
        const plot::ClipBox box = cellBox(cell);
        item.arc = plot::SheetArc{Point2d(center.x + box.x0, center.y + box.y0), u, v, start, sweep};
        for (int i = 0; i <= 64; ++i) {
            const double t = start + sweep * i / 64;
            item.paths[0].push_back(item.arc->center + u * std::cos(t) + v * std::sin(t));
        }
        return item;
    };
    std::vector<OwnStreamsFeature> features;
    features.push_back({"joined strokes of two widths",
                        {stroke(0, red, 0.5, {{{2, 24}, {18, 34}, {34, 24}}}), stroke(0, red, 0.5, {{{2, 18}, {34, 18}}}),
                         stroke(0, red, 2.0, {{{4, 2}, {18, 12}, {32, 2}}}), stroke(0, red, 2.0, {{{4, 6}, {4, 14}}})},
                        {}});
    features.push_back({"dashed line with its phase",
                        {dashed(1, 0.7, {{{2, 10}, {34, 10}, {34, 30}, {2, 30}}}, {6, 3, 1.5, 3}, 2)},
                        {}});
    features.push_back({"short dashes", {dashed(2, 0.8, {{{2, 12}, {34, 12}}}, {4, 2, 0.3, 2}, 0)}, {}});
    features.push_back({"arc of a turned ellipse", {arc(3, {18, 18}, {14, 4}, {-3, 9}, 0.3, 4.5)}, {}});
    features.push_back({"part of a 400 mm circle", {arc(4, {-172, 18}, {200, 0}, {0, 200}, -0.3, 0.6)}, {}});
    plot::SheetItem hatch = stroke(5, blue, 0.25, {});
    for (int i = 0; i < 30; ++i) {
        hatch.pairs.push_back(Point2d(hatch.clip.x0 + i, hatch.clip.y0 + 2));
        hatch.pairs.push_back(Point2d(hatch.clip.x0 + i + 6, hatch.clip.y0 + 34));
    }
    features.push_back({"hatch pieces", {hatch}, {}});
    features.push_back({"fill with a hole",
                        {cellItem(6, Kind::fill, green, 0,
                                  {{{2, 2}, {34, 2}, {34, 34}, {2, 34}}, {{10, 10}, {26, 10}, {26, 26}, {10, 26}}})},
                        {}});
    auto region = std::make_shared<plot::ClipRegion>();
    const plot::ClipBox c7 = cellBox(7), c8 = cellBox(8);
    region->layers.push_back({{{Point2d(c7.x0 + 2, c7.y0 + 2), Point2d(c7.x0 + 34, c7.y0 + 2), Point2d(c7.x0 + 18, c7.y0 + 34)}}, false});
    plot::SheetItem clipped = stroke(7, blue, 1.5, {});
    for (int i = 0; i < 12; ++i) clipped.paths.push_back({Point2d(c7.x0, c7.y0 + 1 + i * 3), Point2d(c7.x1, c7.y0 + 1 + i * 3)});
    clipped.region = region;
    features.push_back({"clip region", {clipped}, {}});
    auto inverted = std::make_shared<plot::ClipRegion>();
    inverted->layers.push_back(
        {{{Point2d(c8.x0 + 10, c8.y0 + 10), Point2d(c8.x0 + 26, c8.y0 + 10), Point2d(c8.x0 + 26, c8.y0 + 26),
           Point2d(c8.x0 + 10, c8.y0 + 26)}},
         true});
    plot::SheetItem outside = stroke(8, red, 1.0, {{{2, 2}, {34, 34}}, {{2, 34}, {34, 2}}});
    outside.region = inverted;
    features.push_back({"inverted clip", {outside}, {}});
    features.push_back({"line reaching 2 km beyond the sheet", {stroke(9, green, 1.0, {{{5, 5}, {2e6, 1.3e6}}})}, {}});
    features.push_back({"dashed line coming from far outside its clip",
                        {dashed(10, 0.7, {{{-5000, 18}, {34, 18}}}, {5, 2.5}, 0)},
                        {}});
    features.push_back({"dot of a path of one point", {stroke(11, red, 2.0, {{{18, 18}}})}, {}});
    features.push_back({"text, then a fill over it and a line",
                        {},
                        {cellItem(12, Kind::fill, red, 0, {{{6, 12}, {16, 12}, {16, 24}, {6, 24}}}),
                         stroke(12, green, 1.0, {{{2, 34}, {34, 2}}})}});
    features.push_back({"wide line beside its clip", {stroke(13, blue, 30, {{{2, -10}, {34, -10}}})}, {}});
    features.push_back({"odd dash array", {dashed(14, 0.8, {{{2, 24}, {34, 24}}}, {2.5, 1, 1}, 0.5)}, {}});
    // Texts that nothing drawn after them covers are drawn last, in one run of glyphs; the text of
    // the text cell, which a fill after it covers, stays under it.
    features.push_back({"texts with lines beside them and one over them",
                        {textIn(15, L"AB", Point2d(2, 4)), stroke(15, red, 1.0, {{{2, 30}, {34, 30}}}),
                         textIn(15, L"CD", Point2d(2, 16)), stroke(15, blue, 1.0, {{{6, 14}, {6, 34}}}),
                         textIn(15, L"EF", Point2d(20, 4))},
                        {}});
    // Uncovered texts of one run lie each at its own place: a title block's lines one above the
    // other, and texts along a 30-degree direction beside each other.
    features.push_back({"title block lines",
                        {textIn(16, L"NO 12", Point2d(2, 2)), textIn(16, L"REV B", Point2d(2, 13)),
                         textIn(16, L"A1", Point2d(12, 24))},
                        {}});
    features.push_back({"texts along 30 degrees",
                        {textTurned(17, L"ROAD", Point2d(12, 1), kPi / 6),
                         textTurned(17, L"WAY", Point2d(6, 12), kPi / 6),
                         textTurned(17, L"ON", Point2d(2, 24), kPi / 6)},
                        {}});
    // A 6 mm line after a text: its centre line passes beside the text, its width over it, and the
    // text stays under it.
    const plot::SheetItem under = textIn(18, L"WIDE", Point2d(2, 8));
    const double reachTop = under.text->ink.y1 - cellBox(18).y0 + 0.8;
    const double lineY = reachTop + 0.4;
    features.push_back(
        {"text under a wide line", {under, stroke(18, red, 6.0, {{{1, lineY}, {35, lineY}}})}, {}});
    const int textCell = 12;

    expectOwnStreamsDrawAsCairo(features, textCell);
}

// Arcs of the own streams come in as many curves as cairo makes of them, small and large, whole
// circles and parts (cairo's tolerance picks how many).
TEST(PlotWriters, AFastPdfsOwnStreamsSplitArcsAsCairoDoes) {
    struct Case {
        const char* what;
        double x, radius, start, sweep;
    } cases[] = {
        {"circle of 2 mm", 250, 1, 0, 2 * kPi},
        {"circle of 40 mm", 250, 20, 0, 2 * kPi},
        {"circle of 400 mm", 250, 200, 0, 2 * kPi},
        {"arc of 4 m", 2250, 2000, kPi - 0.05, 0.1},
        {"backwards arc of 60 mm", 250, 30, 2, -2.5},
    };
    char folder[] = "/tmp/lumeta_own_arcs_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plot::SheetItem item = cellItem(0, plot::SheetItem::Kind::stroke, Rgb{0, 0, 0}, 0.5, {{}});
        item.clip = {0, 0, 500, 500};
        item.arc = plot::SheetArc{Point2d(c.x, 250), Vector2d(c.radius, 0), Vector2d(0, c.radius), c.start, c.sweep};
        for (int i = 0; i <= 64; ++i) {
            const double t = c.start + c.sweep * i / 64;
            item.paths[0].push_back(item.arc->center + item.arc->u * std::cos(t) + item.arc->v * std::sin(t));
        }
        std::size_t curves[2] = {0, 0};
        for (bool own : {true, false}) {
            OwnStreamsFeature feature{"arc", {item}, {}};
            plot::Sheet sheet = featureSheet({feature}, 0, own);
            sheet.width = sheet.height = 500;
            const std::string path = std::string(folder) + (own ? "/own.pdf" : "/cairo.pdf");
            writeCheckedPdf(sheet, path);
            std::istringstream tokens(pageContent(path));
            for (std::string t; tokens >> t;) curves[own ? 0 : 1] += t == "c";
        }
        EXPECT_GT(curves[0], 0u);
        EXPECT_EQ(curves[1], curves[0]);
    }
    std::filesystem::remove_all(folder);
}

// Items of numbers past any reader's range, written by the own streams: every number of the
// page is a plain one within 2^31, qpdf checks the file clean, and poppler, mupdf and
// ghostscript draw each as the same item of sane numbers that cairo draws: a dash longer than
// its line as the line, a first dash of 2 mm and a gap past the line as the dash, a line reaching
// 10 km or to 1e300 as the line to the cell's edge, a width of 1e18 mm as the whole cell.
TEST(PlotWriters, AFastPdfsOwnStreamsWriteNumbersEveryReaderTakes) {
    auto line = [](int cell, std::vector<Point2d> points, double width = 1.0) {
        return cellItem(cell, plot::SheetItem::Kind::stroke, Rgb{0, 0, 0}, width, {std::move(points)});
    };
    auto dashedLine = [&](int cell, std::vector<double> dashes) {
        plot::SheetItem item = line(cell, {{2, 18}, {34, 18}});
        item.dashes = std::move(dashes);
        return item;
    };
    const plot::ClipBox c3 = cellBox(3), c4 = cellBox(4);
    struct Case {
        const char* what;
        plot::SheetItem extreme, sane;
    } cases[] = {
        {"dash of 1e18 mm", dashedLine(0, {1e18, 1}), line(0, {{2, 18}, {34, 18}})},
        {"dashes of 1e60 mm", dashedLine(1, {1e60, 1e60}), line(1, {{2, 18}, {34, 18}})},
        {"a dash and a gap of 1e18 mm", dashedLine(2, {2, 1e18}), line(2, {{2, 18}, {4, 18}})},
        {"line reaching 10 km", line(3, {{4, 4}, {1e7, 1e7}}),
         line(3, {{4, 4}, {c3.x1 - c3.x0 + 2, c3.y1 - c3.y0 + 2}})},
        {"line to 1e300", line(4, {{4, 4}, {1e300, 1e300}}), line(4, {{4, 4}, {c4.x1 - c4.x0 + 2, c4.y1 - c4.y0 + 2}})},
        {"width of 1e18 mm", line(5, {{18, 18}, {20, 18}}, 1e18),
         cellItem(5, plot::SheetItem::Kind::fill, Rgb{0, 0, 0}, 0, {{{-1, -1}, {37, -1}, {37, 37}, {-1, 37}}})},
    };
    std::vector<OwnStreamsFeature> extreme, sane;
    for (const Case& c : cases) {
        extreme.push_back({c.what, {c.extreme}, {}});
        sane.push_back({c.what, {c.sane}, {}});
    }
    char folder[] = "/tmp/lumeta_own_numbers_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string own = std::string(folder) + "/own.pdf", expected = std::string(folder) + "/expected.pdf";
    writeCheckedPdf(featureSheet(extreme, 6, true), own);
    writeCheckedPdf(featureSheet(sane, 6, false), expected);

    // Every number of the page: digits, a sign and a point, within 2^31.
    std::istringstream tokens(pageContent(own));
    int numbers = 0;
    for (std::string t; tokens >> t;) {
        if (t.find_first_of("0123456789") == std::string::npos || t[0] == '/' || t[0] == '(' || t[0] == '<') continue;
        while (!t.empty() && (t.front() == '[')) t.erase(0, 1);
        while (!t.empty() && (t.back() == ']')) t.pop_back();
        if (t.empty()) continue;
        ++numbers;
        EXPECT_TRUE(std::regex_match(t, std::regex("-?[0-9]*\\.?[0-9]*"))) << t;
        EXPECT_LT(std::fabs(std::stod(t)), 2147483648.0) << t;
    }
    EXPECT_GT(numbers, 20);

    const plot::Sheet sheet = featureSheet(sane, 6, false);
    runCommand("pdftoppm -png -r 50 -singlefile '" + expected + "' '" + folder + "/expected' 2>&1");
    const plottest::Picture want(std::string(folder) + "/expected.png");
    ASSERT_TRUE(want.ok());
    const std::pair<const char*, std::string> readers[] = {
        {"poppler", "pdftoppm -png -r 50 -singlefile '" + own + "' '" + folder + "/poppler'"},
        {"mupdf", "mutool draw -q -r 50 -o '" + std::string(folder) + "/mupdf.png' '" + own + "'"},
        {"ghostscript", "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r50 -o '" + std::string(folder) + "/ghostscript.png' '" +
                            own + "'"},
    };
    for (const auto& [reader, command] : readers) {
        int status = -1;
        const std::string said = runCommand(command + " 2>&1", &status);
        ASSERT_EQ(status, 0) << reader << ": " << said;
        const plottest::Picture got(std::string(folder) + "/" + reader + ".png");
        ASSERT_TRUE(got.ok()) << reader;
        // Readers round the page's size to pixels each in their way.
        ASSERT_LE(std::abs(got.width() - want.width()), 1) << reader;
        ASSERT_LE(std::abs(got.height() - want.height()), 1) << reader;
        // Ink within two pixels of ink of the other picture, both ways (readers smooth edges
        // each in their way).
        auto near = [](const plottest::Picture& p, int x, int y) {
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < p.width() && py < p.height() && (p.pixel(px, py) & 0xFF) < 160)
                        return true;
                }
            return false;
        };
        for (std::size_t c = 0; c < std::size(cases); ++c) {
            const PixelBox box = pixelsOf(int(c), sheet.height, 50);
            int ink = 0, stray = 0, missing = 0;
            for (int y = box.y0; y < box.y1; ++y)
                for (int x = box.x0; x < box.x1; ++x) {
                    const bool a = (got.pixel(x, y) & 0xFF) < 160, b = (want.pixel(x, y) & 0xFF) < 160;
                    ink += b;
                    stray += a && !near(want, x, y);
                    missing += b && !near(got, x, y);
                }
            EXPECT_GT(ink, 0) << cases[c].what;
            EXPECT_EQ(stray, 0) << reader << ", " << cases[c].what;
            EXPECT_EQ(missing, 0) << reader << ", " << cases[c].what;
        }
    }
    std::filesystem::remove_all(folder);
}

using plottest::starAround;

// A ring cut to a box shows within the box what the whole ring shows there: a concave star and a
// square with the star as its hole, for boxes within, across, around and beside them.
TEST(PlotWriters, ARingCutToABoxShowsWhatTheWholeRingShows) {
    const std::vector<Point2d> star = starAround({50, 50}, 400, 40, 15);
    const std::vector<std::vector<std::vector<Point2d>>> shapes = {
        {star}, {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}, star}};
    const plot::ClipBox boxes[] = {{45, 45, 55, 55},     {20, 40, 80, 60},  {-10, -10, 110, 110},
                                   {200, 200, 210, 210}, {0, 49, 100, 49.5}, {80, 45, 120, 57},
                                   {10, 10, 30, 30},     {50, 50, 95, 95}};
    for (const auto& rings : shapes) {
        SCOPED_TRACE(rings.size());
        for (const plot::ClipBox& b : boxes) {
            SCOPED_TRACE(::testing::Message() << b.x0 << "," << b.y0 << " " << b.x1 << "," << b.y1);
            std::vector<std::vector<Point2d>> cut;
            for (const auto& ring : rings) cut.push_back(plot::clipRing(ring, b));
            int apart = 0;
            for (int i = 0; i < 37; ++i)
                for (int j = 0; j < 29; ++j) {
                    const Point2d p{b.x0 + (i + 0.37) / 37 * (b.x1 - b.x0), b.y0 + (j + 0.61) / 29 * (b.y1 - b.y0)};
                    apart += plottest::withinRings(cut, p) != plottest::withinRings(rings, p);
                }
            EXPECT_EQ(apart, 0);
        }
    }
}

// A DWF cuts each item to the rings of its region near it: the lines under a star keep the pieces
// within it, under the star inverted those outside it, and the two together are the lines.
TEST(PlotWriters, ADwfCutsItemsToARingAndToItsOutside) {
    const std::vector<Point2d> star = starAround({100, 100}, 100, 80, 40);
    double lengths[2] = {0, 0};
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        plot::Sheet sheet;
        sheet.width = sheet.height = 200;
        auto region = std::make_shared<plot::ClipRegion>();
        region->layers.emplace_back(std::vector<std::vector<Point2d>>{star}, inverted);
        for (int i = 0; i < 40; ++i) {
            plot::SheetItem line;
            line.paths = {{{3, 20.37 + i * 4.1}, {197, 20.37 + i * 4.1}}};
            line.width = 0.25;
            line.clip = {0, 0, 200, 200};
            line.region = region;
            sheet.items.push_back(line);
        }
        std::string dwf;
        ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::dwf, dwf), Status::ok);
        const plottest::DwfDrawing d = plottest::readDwf(dwf);
        EXPECT_EQ(d.error, "");
        int wrong = 0, pieces = 0;
        for (const plottest::DwfItem* item : d.of(false))
            for (const auto& piece : item->rings) {
                ASSERT_EQ(piece.size(), 2u);
                const Point2d &a = piece[0], &b = piece[1];
                const double length = a.distanceTo(b);
                lengths[inverted] += length;
                ++pieces;
                if (length > 0.2)
                    wrong += plottest::withinRings({star}, {(a.x + b.x) / 2, (a.y + b.y) / 2}) == inverted;
            }
        EXPECT_GT(pieces, 100);
        EXPECT_EQ(wrong, 0);
    }
    EXPECT_GT(lengths[0], 1000.0);
    EXPECT_NEAR(lengths[0] + lengths[1], 40 * 194.0, 2.0);
}

// A picture draws the items under a region of many points as a group painted through the
// region once: it shows what a PDF, which clips by the region, shows (read back at a pixel a
// unit), under a star and under the star inverted.
TEST(PlotWriters, APictureOfItemsUnderALargeRegionShowsWhatAPdfShows) {
    const std::vector<Point2d> star = starAround({100, 70}, 400, 60, 35);
    plot::Sheet sheet;
    sheet.width = 400;
    sheet.height = 140;
    for (bool inverted : {false, true}) {
        auto region = std::make_shared<plot::ClipRegion>();
        region->layers.emplace_back(std::make_shared<const plot::ClipShape>(std::vector<std::vector<Point2d>>{star}),
                                    Vector2d(inverted ? 200 : 0, 0), inverted);
        const double x0 = inverted ? 200 : 0;
        for (int i = 0; i < 30; ++i) {
            plot::SheetItem line;
            line.paths = {{{x0 + 5, 5 + i * 4.3}, {x0 + 195, 135 - i * 2.1}}};
            line.width = 1.5;
            line.color = Rgb{0, 0, 230};
            line.clip = {x0, 0, x0 + 200, 140};
            line.region = region;
            sheet.items.push_back(line);
        }
        plot::SheetItem fill;
        fill.kind = plot::SheetItem::Kind::fill;
        fill.color = Rgb{220, 0, 0};
        fill.paths = {{{x0 + 70, 40}, {x0 + 130, 40}, {x0 + 130, 100}, {x0 + 70, 100}}};
        fill.clip = {x0, 0, x0 + 200, 140};
        fill.region = region;
        sheet.items.push_back(fill);
    }
    char folder[] = "/tmp/lumeta_grouped_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = folder;
    std::string png, pdf;
    plot::Sheet picture = sheet;
    picture.pixels = true;
    ASSERT_EQ(plot::writeSheet(picture, DeviceKind::png, png), Status::ok);
    ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::pdf, pdf), Status::ok);
    std::ofstream(base + "/grouped.png", std::ios::binary) << png;
    std::ofstream(base + "/clipped.pdf", std::ios::binary) << pdf;
    int status = -1;
    runCommand("pdftoppm -png -scale-to-x 400 -scale-to-y 140 -singlefile '" + base + "/clipped.pdf' '" + base +
                   "/clipped' 2>&1",
               &status);
    ASSERT_EQ(status, 0);
    plottest::Picture grouped(base + "/grouped.png"), clipped(base + "/clipped.png");
    ASSERT_TRUE(grouped.ok() && clipped.ok());
    ASSERT_EQ(grouped.width(), clipped.width());
    ASSERT_EQ(grouped.height(), clipped.height());
    int inked = 0, apart = 0;
    for (int y = 0; y < grouped.height(); ++y)
        for (int x = 0; x < grouped.width(); ++x) {
            const unsigned a = grouped.pixel(x, y), b = clipped.pixel(x, y);
            inked += (b & 0xFFFFFF) != 0xFFFFFF;
            for (int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 96) {
                    ++apart;
                    break;
                }
        }
    EXPECT_GT(inked, 400 * 140 / 10);
    EXPECT_LT(apart, inked / 50) << "of " << inked;
    std::filesystem::remove_all(folder);
}

// Lines of alternating colours (each its own operation) under one clip region, across the sheet.
plot::Sheet alternatingLinesUnder(const std::vector<Point2d>& ring, double side, int lines) {
    plot::Sheet sheet;
    sheet.width = sheet.height = side;
    auto region = std::make_shared<plot::ClipRegion>();
    region->layers.emplace_back(std::vector<std::vector<Point2d>>{ring}, false);
    for (int i = 0; i < lines; ++i) {
        plot::SheetItem line;
        const double y = side * (0.03 + 0.94 * i / lines);
        line.paths = {{{side * 0.03, y}, {side * 0.97, y + side * 0.02}}};
        line.width = side * 0.005;
        line.color = i % 2 ? Rgb{220, 0, 0} : Rgb{0, 0, 220};
        line.clip = {0, 0, side, side};
        line.region = region;
        sheet.items.push_back(line);
    }
    return sheet;
}

// PostScript (the printer's file and EPS) writes a clip region once for a run of items under
// it, whatever their colours (the library would write it before each), and strokes drawn alike
// as one where strokes drawn otherwise between them do not meet them; ghostscript shows its
// page as it shows the PDF of the sheet, also where strokes of alternating colours cross each
// other (the later on top) and short ones touch end to end.
TEST(PlotWriters, PostScriptWritesARegionOnceForTheItemsUnderIt) {
    const std::vector<Point2d> star = starAround({100, 100}, 300, 95, 55);
    const plot::Sheet parallel = alternatingLinesUnder(star, 200, 100);
    // Every other line turned upright: each crosses those of the other colour.
    plot::Sheet crossing = alternatingLinesUnder(star, 200, 60);
    for (std::size_t i = 1; i < crossing.items.size(); i += 2) {
        auto& path = crossing.items[i].paths[0];
        path = {{path[0].y, path[0].x}, {path[1].y, path[1].x}};
    }
    // Zigzags of short strokes, each ending where the next begins.
    plot::Sheet touching = alternatingLinesUnder(star, 200, 0);
    for (int i = 0; i < 120; ++i) {
        plot::SheetItem line = parallel.items[0];
        const double x = 10 + (i % 30) * 6, y = 20 + (i / 30) * 50;
        line.paths = {{{x, y + 4 * (i % 2)}, {x + 6, y + 4 * (1 - i % 2)}}};
        line.width = 3;
        line.color = i % 2 ? Rgb{220, 0, 0} : Rgb{0, 0, 220};
        touching.items.push_back(line);
    }
    struct Case {
        const char* name;
        const plot::Sheet& sheet;
        std::size_t strokes; // at most
    };
    const Case cases[] = {{"parallel", parallel, 8}, {"crossing", crossing, 60}, {"touching", touching, 120}};
    char folder[] = "/tmp/lumeta_ps_region_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string base = folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (DeviceKind kind : {DeviceKind::printer, DeviceKind::postscript}) {
            std::string ps;
            ASSERT_EQ(plot::writeSheet(c.sheet, kind, ps), Status::ok);
            std::size_t clips = 0, strokes = 0;
            for (std::size_t at = ps.find("W*"); at != std::string::npos; at = ps.find("W*", at + 2)) ++clips;
            for (std::size_t at = ps.find(" S\n"); at != std::string::npos; at = ps.find(" S\n", at + 3)) ++strokes;
            EXPECT_GE(clips, 1u);
            EXPECT_LE(clips, 2u);
            EXPECT_LE(strokes, c.strokes);
        }
        std::string ps, pdf;
        ASSERT_EQ(plot::writeSheet(c.sheet, DeviceKind::printer, ps), Status::ok);
        ASSERT_EQ(plot::writeSheet(c.sheet, DeviceKind::pdf, pdf), Status::ok);
        std::ofstream(base + "/sheet.ps", std::ios::binary) << ps;
        std::ofstream(base + "/sheet.pdf", std::ios::binary) << pdf;
        for (const char* file : {"sheet.ps", "sheet.pdf"}) {
            int status = -1;
            const std::string said = runCommand("gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -o '" + base +
                                                    "/" + file + ".png' '" + base + "/" + file + "' 2>&1",
                                                &status);
            ASSERT_EQ(status, 0) << said;
        }
        const plottest::Picture got(base + "/sheet.ps.png"), want(base + "/sheet.pdf.png");
        ASSERT_TRUE(got.ok() && want.ok());
        ASSERT_EQ(got.width(), want.width());
        ASSERT_EQ(got.height(), want.height());
        auto red = [](unsigned p) { return (p >> 16 & 255) > 150 && (p & 255) < 100; };
        auto blue = [](unsigned p) { return (p & 255) > 150 && (p >> 16 & 255) < 100; };
        const int reds = want.count(red), blues = want.count(blue);
        EXPECT_GT(reds, 300);
        EXPECT_GT(blues, 300);
        EXPECT_NEAR(got.count(red), reds, reds / 20);
        EXPECT_NEAR(got.count(blue), blues, blues / 20);
        // Each red or blue pixel of either has one of its colour within a pixel in the other
        // (the reader places the edges of PostScript and PDF strokes each in its way).
        auto near = [](const plottest::Picture& p, int x, int y, const std::function<bool(unsigned)>& colour) {
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int px = x + dx, py = y + dy;
                    if (px >= 0 && py >= 0 && px < p.width() && py < p.height() && colour(p.pixel(px, py)))
                        return true;
                }
            return false;
        };
        int apart = 0;
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                for (const auto& colour : {std::function<bool(unsigned)>(red), std::function<bool(unsigned)>(blue)}) {
                    apart += colour(got.pixel(x, y)) && !near(want, x, y, colour);
                    apart += colour(want.pixel(x, y)) && !near(got, x, y, colour);
                }
        EXPECT_LT(apart, (reds + blues) / 50) << "of " << reds + blues;
    }
    if (!HasFailure()) std::filesystem::remove_all(folder);
}

// A picture draws the items under a region of many points as a group only where that costs
// less than clipping each by the region: not for runs of an item or two between items under no
// region (each change of clip would cost a group of the box's pixels), where it is the picture
// clipped item by item, pixel for pixel; once for a long run under a region of many points,
// where it shows what clipping item by item shows.
TEST(PlotWriters, APictureGroupsItemsUnderALargeRegionOnlyWhereItPays) {
    struct Case {
        int points, lines;
        bool alternate; // every other line under no region
        std::uint64_t groups;
    };
    const Case cases[] = {{300, 400, true, 0}, {2000, 400, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        plot::Sheet sheet = alternatingLinesUnder(starAround({200, 200}, c.points, 190, 120), 400, c.lines);
        sheet.pixels = true;
        if (c.alternate)
            for (std::size_t i = 1; i < sheet.items.size(); i += 2) sheet.items[i].region.reset();
        std::string grouped, clipped;
        const std::uint64_t before = plot::regionGroupsPushed();
        ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::png, grouped), Status::ok);
        EXPECT_EQ(plot::regionGroupsPushed() - before, c.groups);
        const bool was = plot::setPictureRegionGroups(false);
        ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::png, clipped), Status::ok);
        plot::setPictureRegionGroups(was);
        if (c.groups == 0) {
            EXPECT_TRUE(grouped == clipped);
            continue;
        }
        char folder[] = "/tmp/lumeta_paying_XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        const std::string base = folder;
        std::ofstream(base + "/grouped.png", std::ios::binary) << grouped;
        std::ofstream(base + "/clipped.png", std::ios::binary) << clipped;
        const plottest::Picture a(base + "/grouped.png"), b(base + "/clipped.png");
        ASSERT_TRUE(a.ok() && b.ok());
        int inked = 0, apart = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                inked += (b.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
                for (int shift : {0, 8, 16})
                    if (std::abs(int(a.pixel(x, y) >> shift & 255) - int(b.pixel(x, y) >> shift & 255)) > 96) {
                        ++apart;
                        break;
                    }
            }
        EXPECT_GT(inked, 10000);
        EXPECT_LT(apart, inked / 50) << "of " << inked;
        std::filesystem::remove_all(folder);
    }
}

// A mask in a picture of a transparent background clears what lies under it to that paper, by
// itself and under a region of more points than its clip's box has pixels (which a picture may
// draw as a group, painted over what lies under it).
TEST(PlotWriters, AMaskClearsATransparentPictureToItsPaper) {
    for (const bool underRegion : {false, true}) {
        SCOPED_TRACE(underRegion);
        plot::Sheet sheet;
        sheet.width = sheet.height = 100;
        sheet.pixels = true;
        sheet.transparentBackground = true;
        plot::SheetItem ink, mask;
        ink.kind = mask.kind = plot::SheetItem::Kind::fill;
        ink.paths = {{{0, 0}, {100, 0}, {100, 100}, {0, 100}}};
        ink.clip = {0, 0, 100, 100};
        mask.paper = true;
        mask.color = Rgb{255, 255, 255};
        mask.paths = {{{30, 30}, {70, 30}, {70, 70}, {30, 70}}};
        mask.clip = {20, 20, 80, 80};
        if (underRegion) {
            auto region = std::make_shared<plot::ClipRegion>();
            region->layers.push_back({{starAround({50, 50}, 4000, 45, 40)}, false});
            mask.region = region;
        }
        sheet.items = {ink, mask};
        std::string png;
        ASSERT_EQ(plot::writeSheet(sheet, DeviceKind::png, png), Status::ok);
        os::PictureData pic;
        ASSERT_EQ(os::decodePicture(png, 100, 100, pic), os::PictureResult::ok);
        ASSERT_EQ(pic.width, 100);
        EXPECT_EQ(pic.pixels[10 * 100 + 10], 0xFF000000u); // the ink
        EXPECT_EQ(pic.pixels[50 * 100 + 50] >> 24, 0u);    // the paper
    }
}

// The strokes and fills of a large PDF are written by the writer's own content among the texts
// cairo draws: the page looks as when cairo draws every item (the same sheet made small), in
// every kind of stroke and clip, with texts before, between and after them, a text under a clip
// region beside one under its box, a fill after a text covering it, and a text of the colour
// cairo marks the writer's places with after a fill of another; a mask over a fill shows the
// white page, whatever background the device names. No text, whatever its characters, makes
// cairo draw the sheet after all.
TEST(PlotWriters, AFastPdfsOwnStreamsDrawWhatCairoDraws) {
    const plot::ClipBox page{0, 0, 200, 140}, inner{10, 10, 190, 130};
    auto stroke = [&](Rgb color, double width, std::vector<std::vector<Point2d>> paths) {
        plot::SheetItem item;
        item.kind = plot::SheetItem::Kind::stroke;
        item.color = color;
        item.width = width;
        item.paths = std::move(paths);
        item.clip = inner;
        return item;
    };
    auto text = [&](const wchar_t* words, Point2d at, double size = 8) {
        plot::SheetItem item;
        item.kind = plot::SheetItem::Kind::text;
        item.text = plot::SheetText{words, at, Vector2d(size, 0), Vector2d(0, size), {}};
        item.clip = page;
        return item;
    };
    std::vector<plot::SheetItem> items;
    const Rgb red{220, 0, 0}, blue{0, 0, 230}, green{0, 160, 0};
    items.push_back(text(L"a 0 0 1 1 re f", {110, 5}));
    // Joined continuous strokes of two widths, and a dashed one.
    items.push_back(stroke(red, 0.5, {{{15, 15}, {60, 40}, {90, 15}}}));
    items.push_back(stroke(red, 0.5, {{{15, 50}, {90, 50}}}));
    items.push_back(stroke(red, 2.0, {{{15, 60}, {90, 60}}}));
    plot::SheetItem dashed = stroke(blue, 0.7, {{{15, 70}, {180, 70}}});
    dashed.dashes = {6, 3, 1.5, 3};
    dashed.dashOffset = 2;
    items.push_back(dashed);
    // An arc of a turned ellipse drawn as curves, with the samples it stands for.
    plot::SheetItem arc = stroke(green, 0.6, {{}});
    arc.arc = plot::SheetArc{{140, 40}, {30, 10}, {-5, 15}, 0.3, 4.5};
    for (int i = 0; i <= 64; ++i) {
        const double t = 0.3 + 4.5 * i / 64;
        arc.paths[0].push_back(arc.arc->center + arc.arc->u * std::cos(t) + arc.arc->v * std::sin(t));
    }
    items.push_back(arc);
    items.push_back(text(L"between", {100, 5}));
    // Pieces: a hatch's lines, drawn over and over in the large sheet (in a corner).
    plot::SheetItem pieces = stroke(blue, 0.25, {});
    const std::size_t piecesAt = items.size();
    items.push_back(pieces);
    // A ring with a hole, and strokes clipped by a region and by an inverted one.
    plot::SheetItem fill;
    fill.kind = plot::SheetItem::Kind::fill;
    fill.color = green;
    fill.clip = inner;
    fill.paths = {{{100, 80}, {150, 80}, {150, 125}, {100, 125}}, {{115, 95}, {135, 95}, {135, 110}, {115, 110}}};
    items.push_back(fill);
    plot::SheetItem mask = fill;
    mask.paper = true;
    mask.color = Rgb{0, 0, 0}; // the device's background
    mask.paths = {{{102, 84}, {112, 84}, {112, 121}, {102, 121}}};
    items.push_back(mask);
    auto region = std::make_shared<plot::ClipRegion>();
    region->layers.push_back({{{{20, 80}, {80, 80}, {50, 125}}}, false});
    plot::SheetItem clipped = stroke(blue, 1.5, {});
    for (int i = 0; i < 12; ++i) clipped.paths.push_back({{15.0, 82.0 + i * 4}, {90.0, 82.0 + i * 4}});
    clipped.region = region;
    items.push_back(clipped);
    auto inverted = std::make_shared<plot::ClipRegion>();
    inverted->layers.push_back({{{{160, 85}, {185, 85}, {185, 125}, {160, 125}}}, true});
    plot::SheetItem outside = stroke(red, 1.0, {{{155, 100}, {189, 110}}, {{155, 120}, {189, 90}}});
    outside.region = inverted;
    items.push_back(outside);
    // Texts under the region (cut by it), under its box alone, under the inverted region.
    plot::SheetItem cut = text(L"WWW", {12, 84}, 20);
    cut.clip = inner;
    cut.region = region;
    items.push_back(cut);
    items.push_back(text(L"Sheet 图纸", {25, 22}));
    plot::SheetItem hidden = text(L"M", {163, 100}, 15);
    hidden.region = inverted;
    items.push_back(hidden);
    // After the texts: a fill over one and a line.
    plot::SheetItem cover = fill;
    cover.color = red;
    cover.paths = {{{30, 20}, {45, 20}, {45, 35}, {30, 35}}};
    items.push_back(cover);
    items.push_back(stroke(green, 1.0, {{{20, 135}, {180, 12}}}));
    // A magenta text after them: the colour cairo leaves in force is not the fill's.
    plot::SheetItem last = text(L"last", {120, 12}, 14);
    last.color = Rgb{255, 0, 255};
    last.clip = inner;
    items.push_back(last);

    auto sheetOf = [&](bool large) {
        plot::Sheet sheet;
        sheet.width = 200;
        sheet.height = 140;
        sheet.background = Rgb{0, 0, 0};
        for (const auto& item : items) sheet.items.push_back(item);
        for (int i = 0; i < (large ? 140000 : 40); ++i) {
            sheet.items[piecesAt].pairs.push_back(Point2d(12 + (i % 40) * 0.1, 120));
            sheet.items[piecesAt].pairs.push_back(Point2d(12 + (i % 40) * 0.1, 126));
        }
        return sheet;
    };
    char folder[] = "/tmp/lumeta_own_streams_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    std::vector<std::unique_ptr<plottest::Picture>> pictures;
    for (bool large : {true, false}) {
        std::string pdf;
        const std::uint64_t before = plot::sheetsDrawn();
        ASSERT_EQ(plot::writeSheet(sheetOf(large), DeviceKind::pdf, pdf), Status::ok);
        EXPECT_EQ(plot::sheetsDrawn() - before, 1u);
        // One page content, in the file's one cross-reference section.
        EXPECT_EQ(pdf.find("/Prev"), std::string::npos);
        const std::string base = std::string(folder) + (large ? "/own" : "/cairo");
        std::ofstream(base + ".pdf", std::ios::binary) << pdf;
        int status = -1;
        std::string check = runCommand("qpdf --check '" + base + ".pdf' 2>&1", &status);
        EXPECT_EQ(status, 0) << check;
        EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
        runCommand("pdftoppm -png -r 100 -singlefile '" + base + ".pdf' '" + base + "' 2>&1", &status);
        ASSERT_EQ(status, 0);
        pictures.push_back(std::make_unique<plottest::Picture>(base + ".png"));
        ASSERT_TRUE(pictures.back()->ok());
    }
    const plottest::Picture &own = *pictures[0], &cairo = *pictures[1];
    ASSERT_EQ(own.width(), cairo.width());
    ASSERT_EQ(own.height(), cairo.height());
    // The middle of the mask, (107, 102.5) on the paper, at 100 pixels an inch.
    EXPECT_EQ(own.pixel(421, 148) & 0xFFFFFF, 0xFFFFFFu);
    int inked = 0, apart = 0;
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x) {
            const unsigned a = own.pixel(x, y), b = cairo.pixel(x, y);
            inked += (b & 0xFFFFFF) != 0xFFFFFF;
            for (int shift : {0, 8, 16})
                if (std::abs(int(a >> shift & 255) - int(b >> shift & 255)) > 96) {
                    ++apart;
                    break;
                }
        }
    EXPECT_GT(inked, own.width() * own.height() / 20);
    EXPECT_LT(apart, inked / 100) << "of " << inked;
    std::filesystem::remove_all(folder);
}

// A sheet whose bulk is the rings of a clip that its placements share (80 placements of a star
// of 4,096 points, three short lines under each) is a large one: the writer's own content draws
// it, putting each placement's clip in force once for the lines under it, and the file reads
// back clean.
TEST(PlotWriters, ASheetWhoseBulkIsTheRingsOfClipsIsALargeOne) {
    const auto star = std::make_shared<const plot::ClipShape>(
        std::vector<std::vector<Point2d>>{starAround({15, 15}, 4096, 14, 12)});
    plot::Sheet sheet;
    sheet.width = 841;
    sheet.height = 594;
    const int placements = 80;
    for (int k = 0; k < placements; ++k) {
        const Vector2d shift(10 + (k % 10) * 80.0, 10 + (k / 10) * 70.0);
        auto region = std::make_shared<plot::ClipRegion>();
        region->layers.emplace_back(star, shift, false);
        for (int i = 0; i < 3; ++i) {
            plot::SheetItem line;
            line.paths = {
                {Point2d(shift.x, shift.y + 8 + i * 7), Point2d(shift.x + 30, shift.y + 8 + i * 7)}};
            line.color = Rgb{0, 0, std::uint8_t(200 + i * 20)};
            line.width = 0.5;
            line.clip = {0, 0, 841, 594};
            line.region = region;
            sheet.items.push_back(line);
        }
    }
    char folder[] = "/tmp/lumeta_ring_sheet_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/rings.pdf";
    const std::uint64_t drawn = plot::sheetsDrawn();
    writeCheckedPdf(sheet, path);
    EXPECT_EQ(plot::sheetsDrawn() - drawn, 1u);
    const std::string content = pageContent(path);
    EXPECT_NE(content.find("q 0.125 0 0 0.125 0 0 cm"), std::string::npos);
    std::istringstream tokens(content);
    int clips = 0;
    for (std::string t; tokens >> t;) clips += t == "W*";
    EXPECT_EQ(clips, placements);
    std::filesystem::remove_all(folder);
}

// A fill cairo draws for a text at the page's corner (the outline of a huge glyph cut to its
// clip), of a point or of the page's size and in a colour next to those the writer marks its
// places with, is not taken for such a place: the large sheet is drawn once, by the writer's own
// content around cairo's, and the corner shows the text's colour.
TEST(PlotWriters, AFastPdfsCornerFillsOfTextsAreNotTakenForItsMarks) {
    const double point = 25.4 / 72, width = 200, height = 140;
    const struct {
        const char* what;
        plot::ClipBox clip;
    } cases[] = {{"a point at the corner", {0, height - point, point, height}},
                 {"the page", {0, 0, width, height}}};
    char folder[] = "/tmp/lumeta_corner_fill_XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/corner.pdf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plot::Sheet sheet;
        sheet.width = width;
        sheet.height = height;
        // A stroke of points enough for the writer's own content, none of them in its clip.
        plot::SheetItem filler;
        filler.width = 1;
        filler.clip = {100, 100, 101, 101};
        filler.pairs.assign(std::size_t(1) << 18, Point2d(10, 10));
        sheet.items.push_back(filler);
        // The page lies within the stem of the first H.
        plot::SheetItem text;
        text.kind = plot::SheetItem::Kind::text;
        text.color = Rgb{128, 64, 128};
        text.text = plot::SheetText{L"HH",
                                    Point2d(-100000 * insideTheStemOfH(), -40000),
                                    Vector2d(100000, 0),
                                    Vector2d(0, 100000),
                                    {}};
        text.clip = c.clip;
        sheet.items.push_back(text);
        plot::SheetItem line;
        line.paths = {{Point2d(20, 20), Point2d(180, 120)}};
        line.color = Rgb{0, 0, 230};
        line.width = 1;
        line.clip = {0, 0, width, height};
        sheet.items.push_back(line);
        const std::uint64_t drawn = plot::sheetsDrawn();
        writeCheckedPdf(sheet, path);
        EXPECT_EQ(plot::sheetsDrawn() - drawn, 1u);
        EXPECT_NE(pageContent(path).find("q 0.125 0 0 0.125 0 0 cm"), std::string::npos);
        int status = -1;
        runCommand("pdftoppm -png -r 72 -singlefile '" + path + "' '" + folder + "/corner' 2>&1", &status);
        ASSERT_EQ(status, 0);
        const plottest::Picture seen(std::string(folder) + "/corner.png");
        ASSERT_TRUE(seen.ok());
        const unsigned corner = seen.pixel(0, 0);
        EXPECT_NEAR(plottest::red(corner), 128, 2);
        EXPECT_NEAR(plottest::green(corner), 64, 2);
        EXPECT_NEAR(plottest::blue(corner), 128, 2);
    }
    std::filesystem::remove_all(folder);
}

// A picture of a cell: a striped picture file shown from a corner along u and v (given from the
// cell's corner), its frame the item's path.
plot::SheetItem pictureIn(int cell, const std::wstring& file, Point2d origin, Vector2d u, Vector2d v) {
    plot::SheetItem item = cellItem(cell, plot::SheetItem::Kind::image, Rgb{0, 0, 0}, 0, {{origin}});
    const Point2d o = item.paths[0][0];
    item.paths = {{o, o + u, o + u + v, o + v}};
    plot::SheetPicture& picture = item.picture.emplace();
    picture.file = file;
    picture.origin = o;
    picture.u = u;
    picture.v = v;
    return item;
}

// The pictures of a large sheet are drawn by cairo among the writer's own content, in their
// order and under their clips: each looks as when cairo draws the whole sheet, a picture alone
// and turned, one over a text with a line over it, one cut by its clip boundary and by the
// boundary inverted, one under a clip region, and a text over a picture.
TEST_F(Plot, AFastPdfsPicturesAreDrawnAsCairoDrawsThem) {
    const std::wstring file = L"C:\\Pictures\\stripes.png";
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    ASSERT_EQ(os::writeFile(file, testsupport::stripedPng(40, 30, 5, 0xD00000, 0x00A000)), os::Status::ok);
    using Kind = plot::SheetItem::Kind;
    std::vector<OwnStreamsFeature> features;
    features.push_back({"picture", {pictureIn(0, file, {4, 6}, {28, 0}, {0, 21})}, {}});
    features.push_back({"turned picture", {pictureIn(1, file, {12, 2}, {20, 12}, {-9, 15})}, {}});
    features.push_back({"picture over a text, a line over it",
                        {textIn(2, L"WM", Point2d(2, 14)), pictureIn(2, file, {10, 4}, {20, 0}, {0, 28}),
                         cellItem(2, Kind::stroke, Rgb{0, 0, 230}, 1.5, {{{2, 2}, {34, 34}}})},
                        {}});
    plot::SheetItem cut = pictureIn(3, file, {2, 2}, {32, 0}, {0, 32});
    const plot::ClipBox c3 = cellBox(3), c4 = cellBox(4);
    cut.picture->imageClip = {Point2d(c3.x0 + 3, c3.y0 + 3), Point2d(c3.x0 + 33, c3.y0 + 8),
                              Point2d(c3.x0 + 12, c3.y0 + 33)};
    features.push_back({"picture cut by its boundary", {cut}, {}});
    plot::SheetItem outside = pictureIn(4, file, {2, 2}, {32, 0}, {0, 32});
    outside.picture->imageClip = {Point2d(c4.x0 + 10, c4.y0 + 10), Point2d(c4.x0 + 26, c4.y0 + 10),
                                  Point2d(c4.x0 + 26, c4.y0 + 26), Point2d(c4.x0 + 10, c4.y0 + 26)};
    outside.picture->imageClipInverted = true;
    features.push_back({"picture cut by its boundary inverted", {outside}, {}});
    const plot::ClipBox c5 = cellBox(5);
    plot::SheetItem regioned = pictureIn(5, file, {2, 2}, {32, 0}, {0, 32});
    auto region = std::make_shared<plot::ClipRegion>();
    region->layers.push_back(
        {{{Point2d(c5.x0 + 2, c5.y0 + 2), Point2d(c5.x0 + 34, c5.y0 + 2), Point2d(c5.x0 + 18, c5.y0 + 34)}},
         false});
    regioned.region = region;
    features.push_back({"picture under a clip region", {regioned}, {}});
    features.push_back({"text over a picture",
                        {pictureIn(6, file, {2, 2}, {32, 0}, {0, 32}), textIn(6, L"AB", Point2d(4, 12))},
                        {}});
    expectOwnStreamsDrawAsCairo(features, 7);
}

// Drawings that once made a plot misbehave plot through a window to PDF and PNG and end: one
// point (its index's cells far smaller than the window), coordinates near the range of a real
// number (also two points whose distance is past it), a sliver of an ellipse whose axis reaches
// 1e59 units, and a wipeout of 1e-300 pixels clipped far out.
TEST_F(Plot, DrawingsOfExtremeSizesPlotThroughAWindow) {
    pdfDevice();
    ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
    std::vector<std::pair<std::string, std::string>> drawings;
    for (const char* name : {"one_point_plotted_by_a_wider_window.dxf", "coordinates_near_the_double_range_indexed.dxf",
                             "sliver_of_a_huge_ellipse_plotted_for_minutes.dxf"}) {
        std::ifstream in(std::string(LUMETA_SOURCE_DIR) + "/fuzz/findings/drawing_plot/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        drawings.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    for (const char* name : {"points_at_minus_and_plus_1.7e308.dxf", "wipeout_of_1e-300_pixels_clipped_far_out.dxf"}) {
        std::ifstream in(std::string(LUMETA_FIXTURES) + "/cad/damaged/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        drawings.emplace_back(name, std::string(std::istreambuf_iterator<char>(in), {}));
    }
    drawings.emplace_back("a point and a point at 1e300",
                          "0\nSECTION\n2\nENTITIES\n0\nPOINT\n10\n1\n20\n1\n0\nPOINT\n10\n1e300\n20\n-1e300\n"
                          "0\nENDSEC\n0\nEOF\n");
    for (const auto& [name, bytes] : drawings) {
        SCOPED_TRACE(name);
        ASSERT_EQ(os::createFolders(L"C:\\In"), os::Status::ok);
        ASSERT_EQ(os::writeFile(L"C:\\In\\extreme.dxf", bytes), os::Status::ok);
        // A drawing the reader refuses (with its line) has nothing to plot.
        std::wstring message;
        if (docManager().openDocument(L"C:\\In\\extreme.dxf", doc_, &message) != Status::ok) {
            EXPECT_FALSE(message.empty());
            continue;
        }
        db_ = doc_->database();
        pdfDevice();
        prepare(L"K_PDF.pc3", kA1, 0, 0, 100, 100);
        plot(modelToFile(L"C:\\Out\\extreme.pdf"));
        EXPECT_EQ(run("pdfinfo '" + linuxPath(L"C:\\Out\\extreme.pdf") + "' > /dev/null 2>&1 && echo ok"), "ok\n");
        pngDevice();
        prepare(L"K_PNG.pc3", kA1Png, 0, 0, 100, 100);
        plot(modelToFile(L"C:\\Out\\extreme.png"));
        EXPECT_TRUE(plottest::Picture(linuxPath(L"C:\\Out\\extreme.png")).ok());
        if (name == "points_at_minus_and_plus_1.7e308.dxf") {
            // Extents wider than the largest number: a plot by extents says so, and writes nothing.
            clearCommandLineText();
            plotExtents(L"K_PNG.pc3", kA1Png, L"C:\\Out\\extents.png");
            EXPECT_FALSE(os::exists(L"C:\\Out\\extents.png"));
            EXPECT_NE(commandLineText().find(L"The plot area is too large to plot"), std::wstring::npos)
                << os::toUtf8(commandLineText());
        }
        ASSERT_EQ(docManager().closeDocument(doc_), Status::ok);
    }
}

} // namespace
