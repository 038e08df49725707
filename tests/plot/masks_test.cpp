// What the drawing covers with its background (wipeouts, and the masks of multiline and dimension
// texts in the window's colour) prints as the paper under every plot-style table and in every
// format (the white page of the formats that leave it unpainted, whatever background the device
// names; a transparent picture's transparent paper), while a mask of a colour of its own is
// plotted as that colour is.

#include "plot_test_support.h"

#include "cad/mtext.h"
#include "cad/polygon_set.h"
#include "os/picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

using namespace cad;

namespace {

// A table that plots every colour in one colour of its own (0xRRGGBB).
std::string oneColourTable(std::uint32_t rgb) {
    const std::string color = std::to_string(std::int32_t(0xC3000000u | rgb));
    std::string t = "PIAFILEVERSION_2.0,CTBVER1\r\nplot_style{\r\n";
    for (int i = 0; i < 255; ++i)
        t += " " + std::to_string(i) + "{\r\n  name=\"Color_" + std::to_string(i + 1) + "\r\n  color=" + color +
             "\r\n  color_policy=5\r\n }\r\n";
    return t + "}\r\n";
}

// The ink of a picture: how far each pixel is from white (a pixel of any full colour counts
// one), in pixels; and the longest run of inked pixels down a column.
struct PictureInk {
    double ink = 0.0;
    int greenish = 0; // pixels of a green that no table here plots
    int tallest = 0;
    int opaqueWhite = 0;
};
// pixel(x, y): 0xAARRGGBB, premultiplied.
template <class Pixel> PictureInk pictureInk(int width, int height, Pixel pixel) {
    PictureInk k;
    std::vector<int> run(std::size_t(width), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned p = pixel(x, y);
            const int lightest = std::min({plottest::red(p), plottest::green(p), plottest::blue(p)});
            const double ink = (plottest::alpha(p) - lightest) / 255.0;
            k.ink += ink;
            k.greenish += plottest::greenish(p);
            k.opaqueWhite += plottest::alpha(p) == 255 && lightest == 255;
            int& r = run[std::size_t(x)];
            r = ink > 0.5 ? r + 1 : 0;
            k.tallest = std::max(k.tallest, r);
        }
    return k;
}

// The filled area of the text formats by colour, in square millimetres: the DWF's polygons and
// contour sets by the colour in force; HPGL/2 polygons (PU/PM0/PD ... PM2;FP, 0.025 mm) after
// "PC1,r,g,b;". Each ring counts its own area (a glyph's holes as ink too: alike for every table).
using FillAreas = std::map<std::uint32_t, double>;
std::uint32_t packed(int r, int g, int b) {
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
}
double ringArea(const std::vector<Point2d>& ring) {
    return PolygonSet(ring).area();
}
FillAreas dwfFills(const std::string& dwf) {
    FillAreas areas;
    const plottest::DwfDrawing d = plottest::readDwf(dwf);
    EXPECT_EQ(d.error, "");
    for (const plottest::DwfItem* item : d.of(true))
        for (const auto& ring : item->rings) areas[item->color] += ringArea(ring);
    return areas;
}
FillAreas hpglFills(const std::string& hpgl) {
    FillAreas areas;
    std::uint32_t color = 0;
    std::vector<Point2d> ring;
    bool inPolygon = false;
    auto numbers = [](const std::string& s) {
        std::vector<double> v;
        std::istringstream in(s);
        for (std::string n; std::getline(in, n, ',');) v.push_back(std::stod(n) / 40);
        return v;
    };
    std::istringstream commands(hpgl);
    for (std::string cmd; std::getline(commands, cmd, ';');) {
        while (!cmd.empty() && std::isspace(static_cast<unsigned char>(cmd[0]))) cmd.erase(0, 1);
        int r, g, b;
        if (std::sscanf(cmd.c_str(), "PC1,%d,%d,%d", &r, &g, &b) == 3) color = packed(r, g, b);
        if (cmd == "PM0" || cmd == "PM1") {
            inPolygon = true;
        } else if (cmd.rfind("PU", 0) == 0 && cmd.size() > 2) {
            if (!ring.empty()) areas[color] += ringArea(ring);
            const auto v = numbers(cmd.substr(2));
            ring = {{v[0], v[1]}};
        } else if (inPolygon && cmd.rfind("PD", 0) == 0) {
            const auto v = numbers(cmd.substr(2));
            for (std::size_t i = 0; i + 1 < v.size(); i += 2) ring.push_back({v[i], v[i + 1]});
        } else if (cmd == "PM2") {
            if (!ring.empty()) areas[color] += ringArea(ring);
            ring.clear();
            inPolygon = false;
        }
    }
    return areas;
}

const plottest::FileDevice kJpgDevice{"jpg.pc3", L"K_JPG.pc3", "jpg_magnify10_margin-5.pmp", L"K_JPG.pmp",
                                      false};
// The PDF, EPS and HPGL/2 devices under names of their own, for configurations that name a black
// background.
const plottest::FileDevice kPdfBlackDevice{"pdf_pdfplot16.pc3", L"K_PDFBK.pc3", "pdf_margin0.pmp",
                                           L"K_PDF.pmp", false};
const plottest::FileDevice kEpsBlackDevice{"eps.pc3", L"K_EPSBK.pc3", "eps.pmp", L"K_EPS.pmp", true};
const plottest::FileDevice kPltBlackDevice{"plt.pc3", L"K_PLTBK.pc3", "plt_margin+5.pmp", L"K_PLT.pmp", true};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class Masks : public plottest::PlotTest {
protected:
    void SetUp() override {
        PlotTest::SetUp();
        if (HasFatalFailure()) return;
        install("plotcfg/blackwhite_fresh.ctb", folders_.plotStyles + L"\\黑白.ctb");
        ASSERT_EQ(os::writeFile(folders_.plotStyles + L"\\蓝白.ctb", oneColourTable(0x0000FF)), os::Status::ok);
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        // Black lines across the sheet, 5 units apart, under a wipeout (300 units tall), a text
        // masked in the window's colour and a dimension whose text is masked so (masks 40 units
        // tall, over texts 20 units tall), and a text masked in green (16 units tall).
        for (int y = 100; y <= 500; y += 5) line(50, y, 790, y, 7);
        auto* wipeout = new Wipeout;
        ASSERT_EQ(wipeout->setBoundary({{100, 150, 0}, {300, 150, 0}, {300, 450, 0}, {100, 450, 0}, {100, 150, 0}}),
                  Status::ok);
        add(wipeout);
        add(maskedText({400, 420, 0}, L"WINDOW", 20, 3, -1));
        auto* dim = new Dimension;
        ASSERT_EQ(dim->setDimBlockId(block(L"*D1", maskedText({400, 300, 0}, L"1234", 20, 3, -1))), Status::ok);
        add(dim);
        add(maskedText({400, 180, 0}, L"GREEN", 8, 1, 3));
    }

    static MText* maskedText(const Point3d& at, const std::wstring& text, double height, int flags,
                             int colorIndex) {
        auto* m = new MText;
        m->setLocation(at);
        m->setTextHeight(height);
        m->setContents(text);
        m->setColorIndex(7);
        m->backgroundFlags = flags;
        m->backgroundColorIndex = colorIndex;
        m->backgroundScale = 1.5;
        return m;
    }

    // The window (0, 0)-(841, 594) of model space plotted to the device's A1 under a table
    // ("": none) into a file of the name, the configuration naming the background if one is
    // given; the file's bytes.
    std::string plotUnder(const plottest::FileDevice& dev, const std::wstring& table,
                          const std::wstring& file, const std::string& background = "") {
        if (!prepareOnA1(dev.pc3, dev.device, dev.pmp, dev.pmpName, 0, 0, 841, 594, table, background))
            return {};
        plot(plottest::modelToFile(file, dev.askWrite));
        EXPECT_TRUE(os::exists(file)) << os::toUtf8(commandLineText());
        return slurp(file);
    }
};

// The pictures of each format (PNG, JPG, PDF, EPS) under no table, the monochrome table and the blue one hold
// the same ink, and no slab of it (the masks print as the paper under every table, the green mask as the
// table's colour), and no green under a table; so too of a PDF and an EPS device that name a black
// background (their page stays white). The PNG's paper is transparent: so are its masks. The PDF as poppler,
// mupdf and ghostscript draw it, the EPS as ghostscript does.
TEST_F(Masks, WindowColourMasksPrintAsThePaperUnderEveryTable) {
    // Readers: commands drawing the file $F into the PNG $O ($R: its name without ".png"); none:
    // the file is a PNG.
    struct Format {
        const plottest::FileDevice* device;
        const wchar_t* extension;
        std::vector<std::pair<const char*, std::string>> readers;
        double pixelsPerUnit; // about: the sheet is the window at a millimetre a unit, or near it
        double spread = 0.02; // of the ink under a table (JPEG's blocks smear blue lines more than black)
        std::string background = ""; // the Background_Color the configuration names ("": its own)
        bool transparent = false;    // the picture's paper
    };
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -sOutputFile='$O' ";
    const std::vector<std::pair<const char*, std::string>> pdfReaders = {
        {"PDF poppler", "pdftoppm -r 40 -png -singlefile '$F' '$R'"},
        {"PDF mupdf", "mutool draw -q -r 40 -o '$O' '$F' 1"},
        {"PDF gs", gs + "'$F'"}};
    const std::vector<std::pair<const char*, std::string>> epsReaders = {{"EPS gs", gs + "-dEPSCrop '$F'"}};
    const Format formats[] = {
        {.device = &plottest::kPngDevice,
         .extension = L"png",
         .readers = {{"PNG", ""}},
         .pixelsPerUnit = 1.0,
         .transparent = true},
        {&kJpgDevice, L"jpg", {{"JPG", ""}}, 2.0, 0.06},
        {&plottest::kPdfDevice, L"pdf", pdfReaders, 40 / 25.4},
        {&plottest::kEpsDevice, L"eps", epsReaders, 40 / 25.4},
        {.device = &kPdfBlackDevice,
         .extension = L"pdf",
         .readers = pdfReaders,
         .pixelsPerUnit = 40 / 25.4,
         .background = "0"},
        {.device = &kEpsBlackDevice,
         .extension = L"eps",
         .readers = epsReaders,
         .pixelsPerUnit = 40 / 25.4,
         .background = "0"},
    };
    const std::pair<const char*, std::wstring> tables[] = {
        {"none", L""}, {"monochrome", L"黑白.ctb"}, {"blue", L"蓝白.ctb"}};
    for (const Format& f : formats) {
        std::map<std::string, PictureInk> plain; // by reader
        for (const auto& [tableName, table] : tables) {
            const std::wstring file = L"C:\\Out\\masks_" + os::fromUtf8(tableName) + L"." + f.extension;
            plotUnder(*f.device, table, file, f.background);
            const std::string path = linuxPath(file);
            if (std::wstring(f.extension) == L"pdf") {
                int status = -1;
                const std::string check = runCommand("qpdf --check '" + path + "' 2>&1", &status);
                EXPECT_EQ(status, 0) << check;
            }
            for (std::size_t i = 0; i < f.readers.size(); ++i) {
                const auto& [readerName, command] = f.readers[i];
                SCOPED_TRACE(std::string(readerName) + ", " + tableName + " table, background " +
                             (f.background.empty() ? "of the device" : f.background));
                std::string png = path;
                if (!command.empty()) {
                    png = path + "." + std::to_string(i) + ".png";
                    std::string c = command;
                    for (std::size_t at; (at = c.find("$F")) != std::string::npos;) c.replace(at, 2, path);
                    for (std::size_t at; (at = c.find("$O")) != std::string::npos;) c.replace(at, 2, png);
                    for (std::size_t at; (at = c.find("$R")) != std::string::npos;)
                        c.replace(at, 2, png.substr(0, png.size() - 4));
                    int status = -1;
                    const std::string said = runCommand(c + " 2>&1", &status);
                    ASSERT_EQ(status, 0) << said;
                }
                PictureInk k;
                if (f.device == &kJpgDevice) {
                    os::PictureData jpeg;
                    ASSERT_EQ(os::decodePicture(readFile(png), 1 << 14, 1 << 14, jpeg),
                              os::PictureResult::ok);
                    k = pictureInk(jpeg.width, jpeg.height, [&](int x, int y) {
                        return unsigned(
                            jpeg.pixels[std::size_t(y) * std::size_t(jpeg.width) + std::size_t(x)]);
                    });
                } else {
                    plottest::Picture pic(png);
                    ASSERT_TRUE(pic.ok());
                    k = pictureInk(pic.width(), pic.height(), [&](int x, int y) { return pic.pixel(x, y); });
                }
                std::printf("[ ink ] %s, %s table: %.0f pixels of ink, %d green, %d the tallest\n", readerName,
                            tableName, k.ink, k.greenish, k.tallest);
                // No slab of ink: the window-colour masks and the wipeout leave paper.
                EXPECT_LT(k.tallest, 30 * f.pixelsPerUnit);
                if (f.transparent) {
                    EXPECT_EQ(k.opaqueWhite, 0);
                }
                if (table.empty()) {
                    plain[readerName] = k;
                    EXPECT_GT(k.greenish, 100); // the green mask
                    continue;
                }
                const PictureInk& p = plain[readerName];
                EXPECT_LE(k.ink, p.ink * (1 + f.spread) + 50);
                EXPECT_GE(k.ink, p.ink * (1 - f.spread) - 50);
                EXPECT_EQ(k.greenish, 0);
            }
        }
    }
}

// DWF and HPGL/2 write the masks as fills in the paper's colour under every table (HPGL/2's
// paper is white, also where its configuration names a black background; the DWF device's is
// the red background it sets), and the green mask in the table's colour: the same filled area
// in the paper's colour, and the same in colours, as without a table.
TEST_F(Masks, TheTextFormatsFillTheMasksWithThePaper) {
    const std::pair<const plottest::FileDevice*, std::string> devices[] = {
        {&plottest::kDwfDevice, ""}, {&plottest::kPltDevice, ""}, {&kPltBlackDevice, "0"}};
    for (const auto& [dev, background] : devices) {
        SCOPED_TRACE(os::toUtf8(dev->device));
        const bool dwf = dev == &plottest::kDwfDevice;
        const std::wstring ext = dwf ? L".dwf" : L".plt";
        std::uint32_t paperColor = 0xFFFFFF;
        auto fills = [&](const std::wstring& table, const std::wstring& name) {
            const std::string bytes = plotUnder(*dev, table, L"C:\\Out\\" + name + ext, background);
            if (dwf) paperColor = plottest::readDwf(bytes).paperColor;
            return dwf ? dwfFills(bytes) : hpglFills(bytes);
        };
        auto split = [&](const FillAreas& areas, double& paper, double& colored) {
            paper = colored = 0;
            for (const auto& [c, a] : areas) (c == paperColor ? paper : colored) += a;
        };
        double plainPaper, plainColored;
        const FillAreas plain = fills(L"", L"plain");
        split(plain, plainPaper, plainColored);
        // The wipeout alone is 200 x 300 units, near as many square millimetres.
        EXPECT_GT(plainPaper, 50000);
        EXPECT_EQ(paperColor, dwf ? 0xFF0000u : 0xFFFFFFu);
        EXPECT_GT(plain.count(0x00FF00), 0u); // the green mask
        const std::pair<std::wstring, std::uint32_t> tables[] = {{L"黑白.ctb", 0x000000}, {L"蓝白.ctb", 0x0000FF}};
        for (const auto& [table, color] : tables) {
            SCOPED_TRACE(os::toUtf8(table));
            const FillAreas areas = fills(table, L"styled");
            double paper, colored;
            split(areas, paper, colored);
            std::printf("[ ink ] %s, %s: %.0f mm2 of paper fills, %.0f mm2 of inked fills (no table: %.0f, %.0f)\n",
                        dwf ? "DWF" : "PLT", os::toUtf8(table).c_str(), paper, colored, plainPaper, plainColored);
            EXPECT_NEAR(paper, plainPaper, plainPaper * 1e-6);
            EXPECT_NEAR(colored, plainColored, plainColored * 1e-6);
            for (const auto& [c, a] : areas) EXPECT_TRUE(c == paperColor || c == color) << std::hex << c;
        }
    }
}

} // namespace
