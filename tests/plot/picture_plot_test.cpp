// Raster images on a plotted sheet: which file a picture comes from and how often it is read,
// decoded and charged; what the image shows of it (clip boundaries, brightness, contrast,
// fade); pictures cut short; and JPEG pictures carried into a PDF as JPEG data.

#include "plot_test_support.h"
#include "support/large_picture.h"

#include "cad/draw_context.h"
#include "cad/dxf.h"
#include "cad/other_entities.h"
#include "cad/plot/render.h"
#include "os/picture.h"

#include <sys/stat.h>

#include <cmath>
#include <sstream>

using namespace cad;

namespace {

const std::wstring kA1 = L"P_(841.00_x_594.00_MM)";
const std::wstring kA1Png = L"P_(847.00_x_600.00_MM)";

using plottest::timesSaid;

// A photograph-like picture of 320 rows: noise over red above, blue below (0xRRGGBB at x, y).
std::uint32_t photoColour(int x, int y) {
    std::uint32_t n = (std::uint32_t(x) * 2654435761u ^ std::uint32_t(y) * 40503u) >> 26;
    return y < 160 ? 0xD00000u + (n << 8) + n : 0x0000D0u + (n << 16) + (n << 8);
}

// A picture of one colour (0xRRGGBB), w x h pixels.
std::string solidPng(int w, int h, std::uint32_t rgb) {
    return testsupport::stripedPng(w, h, w, rgb, rgb);
}

class PlotPictures : public plottest::PlotTest {
protected:
    // Model space's A1 window plotted to a file of C:\Out by "-plot".
    void plotA1(const std::wstring& device, const std::wstring& media, const std::wstring& name) {
        withLayout([&](Layout* layout) {
            PlotSettingsValidator& v = plotSettingsValidator();
            ASSERT_EQ(v.setPlotCfgName(layout, device), Status::ok);
            ASSERT_EQ(v.setCanonicalMediaName(layout, media), Status::ok);
            ASSERT_EQ(v.setPlotWindowArea(layout, 0, 0, 841, 594), Status::ok);
            ASSERT_EQ(v.setPlotType(layout, PlotType::window), Status::ok);
            ASSERT_EQ(v.setPlotCentered(layout, true), Status::ok);
            ASSERT_EQ(v.setUseStandardScale(layout, true), Status::ok);
            ASSERT_EQ(v.setStdScaleType(layout, StdScaleType::scaleToFit), Status::ok);
            ASSERT_EQ(v.setPlotRotation(layout, PlotRotation::deg0), Status::ok);
        });
        ASSERT_EQ(os::createFolders(L"C:\\Out"), os::Status::ok);
        plot({L"-plot", L"y", L"",  L"",  L"",  L"M", L"", L"N", L"W",
              L"",      L"",  L"F", L"C", L"Y", L"",  L"", L"A", L"C:\\Out\\" + name,
              L"N",     L"Y"});
    }
    // The A1 window as a PNG of 1 pixel a unit (3 pixels of margin), read back.
    std::unique_ptr<plottest::Picture> plotPng(const std::wstring& name) {
        installDevice("png_host24_3.pc3", L"K_PNG.pc3", "png_magnify0.pmp", L"K_PNG.pmp");
        plotA1(L"K_PNG.pc3", kA1Png, name);
        return std::make_unique<plottest::Picture>(linuxPath(L"C:\\Out\\" + name));
    }
    // The A1 window as a PDF at full size: its Linux path.
    std::string plotPdf(const std::wstring& name) {
        installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
        plotA1(L"K_PDF.pc3", kA1, name);
        return linuxPath(L"C:\\Out\\" + name);
    }
    // A square raster image of a picture file under a key of its own, set further by a body.
    ObjectId image(const std::wstring& file, const Point3d& origin, double side,
                   const std::function<void(RasterImage&)>& set = {}) {
        return PlotTest::image(L"Pic" + std::to_wstring(++keys_), file, origin, side, set);
    }
    // The pixel of plotPng's picture at a point of the drawing.
    static unsigned at(const plottest::Picture& pic, double x, double y) {
        return pic.pixel(int(std::lround(x + 3)), int(std::lround(597 - y)));
    }
    static bool isPaper(unsigned px) { return px == 0u || px == 0xFFFFFFFFu; }

    int keys_ = 0;
};

// A picture path that is a named pipe with no writer, a link to an endless device, or a folder
// is refused without being read: the image is plotted as its frame, the command line says why
// once, and the plot goes on. (A read of the pipe would wait for ever, one of the device until
// memory ran out.)
TEST_F(PlotPictures, PicturesAreReadOnlyFromRegularFiles) {
    ASSERT_EQ(os::createFolders(L"C:\\Pictures\\folder.png"), os::Status::ok);
    ASSERT_EQ(::mkfifo(linuxPath(L"C:\\Pictures\\pipe.png").c_str(), 0644), 0);
    std::filesystem::create_symlink("/dev/zero", linuxPath(L"C:\\Pictures\\zero.png"));
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\red.png", solidPng(20, 20, 0xFF0000)), os::Status::ok);
    const wchar_t* refused[] = {L"C:\\Pictures\\pipe.png", L"C:\\Pictures\\zero.png",
                                L"C:\\Pictures\\folder.png"};
    double x = 50;
    for (const wchar_t* file : refused) {
        image(file, Point3d(x, 100, 0), 50);
        image(file, Point3d(x, 300, 0), 50);
        x += 100;
    }
    image(L"C:\\Pictures\\red.png", Point3d(x, 100, 0), 50);
    clearCommandLineText();
    auto pic = plotPng(L"refused.png");
    ASSERT_TRUE(pic->ok()) << os::toUtf8(commandLineText());
    x = 50;
    for (const wchar_t* file : refused) {
        EXPECT_EQ(timesSaid(L"The picture \"" + std::wstring(file) +
                            L"\" is not a regular file; its frame is plotted in its place."),
                  1)
            << os::toUtf8(commandLineText());
        EXPECT_TRUE(isPaper(at(*pic, x + 25, 125))) << os::toUtf8(file);
        EXPECT_FALSE(isPaper(at(*pic, x, 125))) << os::toUtf8(file); // the frame
        x += 100;
    }
    EXPECT_TRUE(plottest::isRed(at(*pic, x + 25, 125)));
}

// One file shown under eight spellings (case, "." and "..", slashes, relative to the drawing,
// another machine's path found beside the drawing through a link) is read as one picture:
// decoded once, every image showing it, nothing said.
TEST_F(PlotPictures, OneFileUnderEverySpellingIsDecodedOnce) {
    db_->setFilename(L"C:\\Drawings\\sheet.dwg");
    ASSERT_EQ(os::createFolders(L"C:\\Drawings\\Pictures"), os::Status::ok);
    ASSERT_EQ(os::createFolders(L"C:\\Drawings\\Other"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Drawings\\Pictures\\p.png",
                            testsupport::stripedPng(200, 200, 100, 0xFF0000, 0x0000FF)),
              os::Status::ok);
    std::filesystem::create_symlink(linuxPath(L"C:\\Drawings\\Pictures\\p.png"),
                                    linuxPath(L"C:\\Drawings") + "/p.png");
    const wchar_t* spellings[] = {
        L"C:\\Drawings\\Pictures\\p.png",
        L"c:\\DRAWINGS\\pictures\\P.PNG",
        L"C:\\Drawings\\.\\Pictures\\p.png",
        L"C:/Drawings/Pictures/p.png",
        L"Pictures\\p.png",
        L".\\Pictures\\p.png",
        L"C:\\Drawings\\Other\\..\\Pictures\\p.png",
        L"Q:\\Elsewhere\\p.png",
    };
    double x = 20;
    for (const wchar_t* spelling : spellings) {
        image(spelling, Point3d(x, 100, 0), 80);
        x += 100;
    }
    clearCommandLineText();
    const std::uint64_t before = os::picturesDecoded();
    auto pic = plotPng(L"spellings.png");
    EXPECT_EQ(os::picturesDecoded() - before, 1u);
    ASSERT_TRUE(pic->ok());
    EXPECT_EQ(timesSaid(L"The picture"), 0) << os::toUtf8(commandLineText());
    x = 20;
    for (const wchar_t* spelling : spellings) {
        EXPECT_TRUE(plottest::isRed(at(*pic, x + 20, 140))) << os::toUtf8(spelling);
        EXPECT_TRUE(plottest::isBlue(at(*pic, x + 60, 140))) << os::toUtf8(spelling);
        x += 100;
    }
}

// A picture shown many times on a sheet is decoded once, at the largest size it is shown at,
// and charged to the sheet's pixels once: eleven copies of a title-block scan that each show
// 16 million pixels (together more than a sheet may decode) are all granted their full size,
// and nothing is said.
TEST_F(PlotPictures, ManyCopiesOfAPictureAreChargedOnce) {
    installDevice("pdf_pdfplot16.pc3", L"K_PDF.pc3", "pdf_margin0.pmp", L"K_PDF.pmp");
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\scan.png", testsupport::stripedPng(4100, 4100, 100, 0, 0xFFFFFF)),
              os::Status::ok);
    for (int k = 0; k < 11; ++k) image(L"C:\\Pictures\\scan.png", Point3d(10 + 40 * k, 10, 0), 340);
    withLayout([&](Layout* layout) {
        PlotSettingsValidator& v = plotSettingsValidator();
        ASSERT_EQ(v.setPlotCfgName(layout, L"K_PDF.pc3"), Status::ok);
        ASSERT_EQ(v.setCanonicalMediaName(layout, kA1), Status::ok);
        ASSERT_EQ(v.setPlotWindowArea(layout, 0, 0, 841, 594), Status::ok);
        ASSERT_EQ(v.setPlotType(layout, PlotType::window), Status::ok);
        ASSERT_EQ(v.setUseStandardScale(layout, true), Status::ok);
        ASSERT_EQ(v.setStdScaleType(layout, StdScaleType::scaleToFit), Status::ok);
    });
    clearCommandLineText();
    plot::Sheet sheet;
    runAsCommand([&] {
        PlotSettings ps;
        {
            ObjectPtr<Layout> layout(db_->currentLayoutId(), OpenMode::forRead);
            ASSERT_TRUE(layout);
            ps.copyPlotSettingsFrom(*layout);
        }
        DeviceInfo device;
        ASSERT_EQ(findPlotDevice(ps.plotConfigurationName, device), Status::ok);
        const MediaInfo* media = device.findMedia(ps.canonicalMediaName);
        ASSERT_NE(media, nullptr);
        std::wstring message;
        ASSERT_EQ(plot::buildSheet(db_->currentLayoutId(), ps, device, *media, sheet, message), Status::ok)
            << os::toUtf8(message);
    });
    const int shown = int(std::ceil(340 * plot::picturePixelsPerUnit(sheet)));
    ASSERT_GT(std::uint64_t(shown) * std::uint64_t(shown) * 11, std::uint64_t(160'000'000));
    int images = 0;
    for (const plot::SheetItem& item : sheet.items) {
        if (item.kind != plot::SheetItem::Kind::image) continue;
        ++images;
        EXPECT_EQ(item.picture->pixelWidth, shown) << images;
        EXPECT_EQ(item.picture->pixelHeight, shown) << images;
    }
    EXPECT_EQ(images, 11);
    EXPECT_EQ(timesSaid(L"The plot's pictures"), 0) << os::toUtf8(commandLineText());
}

// Where a picture is looked for, in order: the stored path; taken relative to the drawing's
// folder; the file of that name in the drawing's folder. Each case has a file at the next
// place too, which must not win.
TEST_F(PlotPictures, PicturesAreLookedForInTheHostsOrder) {
    db_->setFilename(L"C:\\Drawings\\Moved\\sheet.dwg");
    const wchar_t* files[] = {L"C:\\Pictures\\abs.png",
                              L"C:\\Drawings\\Moved\\abs.png",
                              L"C:\\Drawings\\img\\up.png",
                              L"C:\\Drawings\\Moved\\up.png",
                              L"C:\\Drawings\\Moved\\sub\\rel.png",
                              L"C:\\Drawings\\Moved\\rel.png"};
    for (const wchar_t* file : files) {
        std::wstring folder(file);
        folder.resize(folder.rfind(L'\\'));
        ASSERT_EQ(os::createFolders(folder), os::Status::ok);
        ASSERT_EQ(os::writeFile(file, os::toUtf8(file)), os::Status::ok);
    }
    struct Case {
        const wchar_t* stored;
        const wchar_t* found; // null: none
    } cases[] = {
        {L"C:\\Pictures\\abs.png", L"C:\\Pictures\\abs.png"},
        {L"..\\img\\up.png", L"C:\\Drawings\\img\\up.png"},
        {L"sub\\rel.png", L"C:\\Drawings\\Moved\\sub\\rel.png"},
        {L"Q:\\Elsewhere\\up.png", L"C:\\Drawings\\Moved\\up.png"},
        {L"D:\\Gone\\missing.png", nullptr},
    };
    for (const Case& c : cases) {
        const std::wstring found = findImageFile(db_, c.stored);
        if (!c.found) {
            EXPECT_EQ(found, L"") << os::toUtf8(c.stored);
            continue;
        }
        std::string bytes;
        ASSERT_EQ(os::readFile(found, bytes), os::Status::ok)
            << os::toUtf8(c.stored) << " -> " << os::toUtf8(found);
        EXPECT_EQ(bytes, os::toUtf8(c.found)) << os::toUtf8(c.stored);
    }
}

// An image's clip boundary: a rectangle (two corners) or a polygon in the picture's pixels
// (y down), showing what lies within it, or with the clip inverted what lies outside it; with
// clipping off the boundary is kept but the whole picture shows. The frame follows the clip.
TEST_F(PlotPictures, ClipBoundariesShowTheirPartOfThePicture) {
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\red.png", solidPng(40, 40, 0xFF0000)), os::Status::ok);
    const std::vector<Point2d> topLeftQuarter{{-0.5, -0.5}, {19.5, 19.5}};
    const std::vector<Point2d> topLeftTriangle{{-0.5, -0.5}, {39.5, -0.5}, {-0.5, 39.5}, {-0.5, -0.5}};
    struct Case {
        const char* name;
        std::vector<Point2d> boundary;
        bool clipping, inverted;
        bool topLeft, bottomRight; // red there (else paper), at the quarters' centres
    } cases[] = {
        {"rectangle", topLeftQuarter, true, false, true, false},
        {"polygon", topLeftTriangle, true, false, true, false},
        {"inverted rectangle", topLeftQuarter, true, true, false, true},
        {"inverted polygon", topLeftTriangle, true, true, false, true},
        {"clipping off", topLeftQuarter, false, false, true, true},
    };
    double x = 20;
    for (const Case& c : cases) {
        image(L"C:\\Pictures\\red.png", Point3d(x, 100, 0), 100, [&](RasterImage& img) {
            img.clipBoundaryType = c.boundary.size() == 2 ? 1 : 2;
            img.clipBoundary = c.boundary;
            img.clipping = c.clipping;
            img.clipInverted = c.inverted;
        });
        x += 150;
    }
    clearCommandLineText();
    auto pic = plotPng(L"clipped.png");
    ASSERT_TRUE(pic->ok());
    x = 20;
    for (const Case& c : cases) {
        unsigned topLeft = at(*pic, x + 20, 180), bottomRight = at(*pic, x + 80, 120);
        EXPECT_EQ(plottest::isRed(topLeft), c.topLeft) << c.name << " " << std::hex << topLeft;
        EXPECT_EQ(isPaper(bottomRight), !c.bottomRight) << c.name << " " << std::hex << bottomRight;
        if (c.bottomRight) {
            EXPECT_TRUE(plottest::isRed(bottomRight)) << c.name;
        }
        x += 150;
    }
    // The rectangle's frame runs across the picture's middle; the unclipped one's does not.
    EXPECT_FALSE(isPaper(at(*pic, 20 + 25, 150))) << "rectangle frame";
    EXPECT_TRUE(plottest::isRed(at(*pic, 20 + 4 * 150 + 25, 150))) << "no frame inside";
    // A drawing saved and opened again keeps which clips are inverted.
    std::string dxf;
    ASSERT_EQ(writeDxfBytes(*db_, dxf), Status::ok);
    std::unique_ptr<Database> reopened;
    ASSERT_EQ(readDxfBytes(dxf, reopened), Status::ok);
    std::vector<bool> inverted;
    ObjectPtr<BlockTableRecord> space(reopened->modelSpaceId(), OpenMode::forRead);
    ASSERT_TRUE(space);
    for (ObjectId id : space->allEntityIds())
        if (ObjectPtr<RasterImage> img(id, OpenMode::forRead); img) inverted.push_back(img->clipInverted);
    EXPECT_EQ(inverted, (std::vector<bool>{false, false, true, true, false}));
}

// Brightness, contrast and fade (0 to 100, 50 / 50 / 0 by default) change the colours the
// picture is plotted with: fade towards the paper, brightness towards black or white, contrast
// away from or towards the middle grey. The file is still decoded once. A PDF and an EPS whose
// device names a black background show them alike: their page stays white, and fade goes
// towards it (each grey of the table but white and black covers about one picture as
// poppler, mupdf and ghostscript draw the file).
TEST_F(PlotPictures, BrightnessContrastAndFadeAreApplied) {
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\grey.png", solidPng(20, 20, 0x646464)), os::Status::ok);
    struct Case {
        int brightness, contrast, fade;
        int grey; // the grey plotted (100 in the file)
    } cases[] = {
        {50, 50, 0, 100}, {50, 50, 100, 255}, {50, 50, 50, 178}, {0, 50, 0, 0},
        {75, 50, 0, 228}, {50, 0, 0, 128},    {50, 100, 0, 73},
    };
    double x = 20;
    for (const Case& c : cases) {
        image(L"C:\\Pictures\\grey.png", Point3d(x, 100, 0), 60, [&](RasterImage& img) {
            img.brightness = c.brightness;
            img.contrast = c.contrast;
            img.fade = c.fade;
        });
        x += 100;
    }
    const std::uint64_t before = os::picturesDecoded();
    auto pic = plotPng(L"adjusted.png");
    EXPECT_EQ(os::picturesDecoded() - before, 1u);
    ASSERT_TRUE(pic->ok());
    x = 20;
    for (const Case& c : cases) {
        unsigned px = at(*pic, x + 30, 130);
        for (int channel : {plottest::red(px), plottest::green(px), plottest::blue(px)})
            EXPECT_NEAR(channel, c.grey, 3)
                << c.brightness << "/" << c.contrast << "/" << c.fade << " " << std::hex << px;
        x += 100;
    }

    const plottest::FileDevice pdfOnBlack{"pdf_pdfplot16.pc3", L"K_PDFBK.pc3", "pdf_margin0.pmp",
                                          L"K_PDF.pmp", false};
    const plottest::FileDevice epsOnBlack{"eps.pc3", L"K_EPSBK.pc3", "eps.pmp", L"K_EPS.pmp", true};
    const std::string gs = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=png16m -r40 -sOutputFile='$O' ";
    const struct {
        const plottest::FileDevice* device;
        const wchar_t* file;
        std::vector<std::pair<const char*, std::string>> readers; // drawing the file $F into the PNG $O
    } vectors[] = {
        {&pdfOnBlack,
         L"C:\\Out\\adjusted.pdf",
         {{"poppler", "pdftoppm -r 40 -png -singlefile '$F' '$O' && mv '$O.png' '$O'"},
          {"mupdf", "mutool draw -q -r 40 -o '$O' '$F' 1"},
          {"gs", gs + "'$F'"}}},
        {&epsOnBlack, L"C:\\Out\\adjusted.eps", {{"gs", gs + "-dEPSCrop '$F'"}}},
    };
    const double side = 60 / 25.4 * 40; // a picture's side in pixels
    for (const auto& v : vectors) {
        ASSERT_TRUE(prepareOnA1(v.device->pc3, v.device->device, v.device->pmp, v.device->pmpName, 0, 0, 841,
                                594, L"", "0"));
        plot(plottest::modelToFile(v.file, v.device->askWrite));
        const std::string path = linuxPath(v.file);
        if (v.device == &pdfOnBlack) {
            int status = -1;
            const std::string check = runCommand("qpdf --check '" + path + "' 2>&1", &status);
            EXPECT_EQ(status, 0) << check;
        }
        for (const auto& [reader, command] : v.readers) {
            SCOPED_TRACE(os::toUtf8(v.file) + " drawn by " + reader);
            const std::string png = path + "." + reader + ".png";
            std::string c = command;
            for (std::size_t at; (at = c.find("$F")) != std::string::npos;) c.replace(at, 2, path);
            for (std::size_t at; (at = c.find("$O")) != std::string::npos;) c.replace(at, 2, png);
            int status = -1;
            const std::string said = runCommand(c + " 2>&1", &status);
            ASSERT_EQ(status, 0) << said;
            plottest::Picture drawn(png);
            ASSERT_TRUE(drawn.ok());
            for (const Case& k : cases) {
                if (k.grey == 255 || k.grey == 0) continue; // the paper's, and the frames' black
                const int n = drawn.count([&](unsigned px) {
                    return std::abs(plottest::red(px) - k.grey) <= 4 &&
                           std::abs(plottest::green(px) - k.grey) <= 4 &&
                           std::abs(plottest::blue(px) - k.grey) <= 4;
                });
                EXPECT_GT(n, 0.8 * side * side) << k.brightness << "/" << k.contrast << "/" << k.fade;
                EXPECT_LT(n, 1.2 * side * side) << k.brightness << "/" << k.contrast << "/" << k.fade;
            }
        }
    }
}

// A baseline JPEG whose data ends before its last rows plots the rows it holds (red above);
// below them the paper shows. The command line names it once, however many images show it.
TEST_F(PlotPictures, AJpegCutShortPlotsTheRowsItHolds) {
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    auto colour = [](int x, int y) -> std::uint32_t {
        return y < 128 ? 0xF00000u + std::uint32_t((x * 13 + y * 7) % 15) : 0x0000F0u;
    };
    const std::string whole = testsupport::rgbJpeg(64, 256, colour);
    // Cut within the first third of its coded rows.
    const std::size_t scan = whole.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\cut.jpg", whole.substr(0, scan + (whole.size() - scan) / 3)),
              os::Status::ok);
    image(L"C:\\Pictures\\cut.jpg", Point3d(100, 100, 0), 200);
    image(L"C:\\Pictures\\cut.jpg", Point3d(400, 100, 0), 100);
    clearCommandLineText();
    auto pic = plotPng(L"cut.png");
    ASSERT_TRUE(pic->ok());
    EXPECT_EQ(
        timesSaid(L"The picture \"C:\\Pictures\\cut.jpg\" ends before its last rows; the rows it holds are "
                  L"plotted."),
        1)
        << os::toUtf8(commandLineText());
    EXPECT_EQ(timesSaid(L"The picture"), 1);
    EXPECT_TRUE(plottest::isRed(at(*pic, 200, 290)));
    EXPECT_TRUE(isPaper(at(*pic, 200, 110)));
}

// A JPEG picture goes into a PDF as JPEG data: shown at its own size or larger, its file's own
// bytes; shown smaller, reduced and encoded as JPEG again. The PDF is then hardly larger than
// the JPEG, and shows the picture the right way up.
TEST_F(PlotPictures, JpegPicturesGoIntoAPdfAsJpegData) {
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    const std::string photo = testsupport::rgbJpeg(480, 320, photoColour, 90);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\photo.jpg", photo), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\thumb.jpg", photo), os::Status::ok);
    // 200 mm shows 2,362 pixels at 300 dpi: the whole picture; 10 mm shows 118: reduced.
    image(L"C:\\Pictures\\photo.jpg", Point3d(100, 100, 0), 200);
    image(L"C:\\Pictures\\thumb.jpg", Point3d(500, 100, 0), 10);
    // A CMYK JPEG with Adobe's inverted ink goes in as its colours decoded and encoded again.
    const std::string cmyk = testsupport::solidJpeg(400, 300, {255, 0, 0, 255}, true);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\cmyk.jpg", cmyk), os::Status::ok);
    image(L"C:\\Pictures\\cmyk.jpg", Point3d(650, 100, 0), 100);
    clearCommandLineText();
    const std::string pdf = plotPdf(L"photo.pdf");
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << os::toUtf8(commandLineText());
    EXPECT_EQ(timesSaid(L"The picture"), 0) << os::toUtf8(commandLineText());
    EXPECT_NE(bytes.find(photo), std::string::npos) << "the file's own bytes";
    auto count = [&](const std::string& text) {
        int n = 0;
        for (std::size_t at = 0; (at = bytes.find(text, at)) != std::string::npos; at += text.size()) ++n;
        return n;
    };
    EXPECT_EQ(count("/DCTDecode"), 3);
    EXPECT_EQ(bytes.find(cmyk), std::string::npos);
    // At most 1.2 times the JPEG files it shows.
    EXPECT_LE(double(bytes.size()), 1.2 * double(2 * photo.size() + cmyk.size())) << bytes.size();
    EXPECT_NE(run("qpdf --check '" + pdf + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    // Rendered at a pixel a millimetre: red above, blue below, in both.
    run("pdftoppm -r 25.4 -png -singlefile '" + pdf + "' '" + pdf + "' 2>&1");
    plottest::Picture rendered(pdf + ".png");
    ASSERT_TRUE(rendered.ok());
    auto page = [&](double x, double y) {
        return rendered.pixel(int(std::lround(x)), int(std::lround(594 - y)));
    };
    auto reddish = [](unsigned p) { return plottest::red(p) > 150 && plottest::blue(p) < 100; };
    auto bluish = [](unsigned p) { return plottest::blue(p) > 150 && plottest::red(p) < 100; };
    EXPECT_TRUE(reddish(page(200, 250))) << std::hex << page(200, 250);
    EXPECT_TRUE(bluish(page(200, 150))) << std::hex << page(200, 150);
    EXPECT_TRUE(reddish(page(505, 108))) << std::hex << page(505, 108);
    EXPECT_TRUE(bluish(page(505, 102))) << std::hex << page(505, 102);
    EXPECT_TRUE(plottest::isRed(page(700, 150))) << std::hex << page(700, 150);
}

// What a PDF holds, read from outside: qpdf's check (exit status and every line it says) and
// its pictures as pdfimages lists them (width, height, encoding and object of each, once however
// often the page shows it).
struct PdfPictures {
    int checkStatus = -1;
    std::string check, list; // what qpdf and pdfimages said
    struct Image {
        int width = 0, height = 0;
        std::string encoding;
        int object = 0;
    };
    std::vector<Image> images;
    int count(int width, int height, const std::string& encoding) const {
        int n = 0;
        for (const Image& i : images) n += i.width == width && i.height == height && i.encoding == encoding;
        return n;
    }
};

PdfPictures readPdfPictures(const std::string& pdf) {
    PdfPictures r;
    r.check = runCommand("qpdf --check '" + pdf + "' 2>&1", &r.checkStatus);
    r.list = runCommand("pdfimages -list '" + pdf + "' 2>&1");
    std::istringstream list(r.list);
    std::string line;
    // page num type width height color comp bpc enc interp object ...
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string page, num, type, color, comp, bpc, interpolated;
        PdfPictures::Image i;
        if (fields >> page >> num >> type >> i.width >> i.height >> color >> comp >> bpc >> i.encoding >>
                interpolated >> i.object &&
            type == "image" && std::none_of(r.images.begin(), r.images.end(), [&](const auto& seen) {
                return seen.object == i.object;
            }))
            r.images.push_back(i);
    }
    return r;
}

// Pictures go into a PDF as they are: a lossless picture stays lossless, whatever else on the
// sheet is adjusted (its faded copy too); a JPEG goes as its own bytes only when it decodes clean
// and is shown as it is (one shown with brightness set, or cut short, goes as its pixels encoded
// again, the one cut short said once); a picture shown at two sizes is named once among the
// page's pictures. qpdf checks the file without a warning, and it shows what the PNG device shows.
TEST_F(PlotPictures, PicturesGoIntoAPdfAsTheyAre) {
    ASSERT_EQ(os::createFolders(L"C:\\Pictures"), os::Status::ok);
    const std::string stripes = testsupport::stripedPng(200, 200, 20, 0xFF0000, 0x0000FF);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\stripes.png", stripes), os::Status::ok);
    const std::string photo = testsupport::rgbJpeg(480, 320, photoColour, 90);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\photo.jpg", photo), os::Status::ok);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\bright.jpg", photo), os::Status::ok);
    // A progressive JPEG whose last scan lacks its end: decoded, it is cut short.
    const std::string progressive = testsupport::rgbJpeg(240, 160, photoColour, 90, true);
    const std::string cut = progressive.substr(0, progressive.size() - 60);
    os::PictureData decoded;
    ASSERT_EQ(os::decodePicture(cut, 240, 160, decoded), os::PictureResult::ok);
    ASSERT_TRUE(decoded.cutShort);
    ASSERT_EQ(os::writeFile(L"C:\\Pictures\\cut.jpg", cut), os::Status::ok);

    struct Shown {
        const wchar_t* file;
        double x, y, side;
        int brightness, fade;
    } shown[] = {
        {L"C:\\Pictures\\stripes.png", 20, 60, 100, 50, 0},
        {L"C:\\Pictures\\stripes.png", 260, 60, 50, 50, 0},
        {L"C:\\Pictures\\stripes.png", 140, 60, 100, 50, 50},
        {L"C:\\Pictures\\photo.jpg", 340, 60, 150, 50, 0},
        {L"C:\\Pictures\\bright.jpg", 340, 300, 150, 70, 0},
        {L"C:\\Pictures\\cut.jpg", 520, 60, 150, 50, 0},
    };
    for (const Shown& p : shown)
        image(p.file, Point3d(p.x, p.y, 0), p.side, [&](RasterImage& img) {
            img.brightness = p.brightness;
            img.fade = p.fade;
        });
    clearCommandLineText();
    const std::string pdf = plotPdf(L"as_they_are.pdf");
    const std::wstring said = commandLineText();
    auto png = plotPng(L"as_they_are.png");
    ASSERT_TRUE(png->ok());
    std::ifstream in(pdf, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty()) << os::toUtf8(said);

    const PdfPictures read = readPdfPictures(pdf);
    EXPECT_EQ(read.checkStatus, 0) << read.check;
    EXPECT_EQ(read.check.find("WARNING"), std::string::npos) << read.check;
    // The stripes, plain and faded: never JPEG; the faded copy is a picture of its own.
    int stripesShown = 0;
    for (const PdfPictures::Image& i : read.images)
        if (i.width == 200 && i.height == 200) {
            ++stripesShown;
            EXPECT_NE(i.encoding, "jpeg");
        }
    EXPECT_EQ(stripesShown, 2) << read.list;
    // The photograph as its own bytes once (shown as it is); with brightness set, encoded again.
    EXPECT_EQ(read.count(480, 320, "jpeg"), 2);
    std::size_t raw = 0;
    for (std::size_t at = 0; (at = bytes.find(photo, at)) != std::string::npos; at += photo.size()) ++raw;
    EXPECT_EQ(raw, 1u);
    // The picture cut short: its pixels encoded again, said once.
    EXPECT_EQ(bytes.find(cut), std::string::npos);
    EXPECT_EQ(read.count(240, 160, "jpeg"), 1);
    EXPECT_EQ(
        timesSaid(L"The picture \"C:\\Pictures\\cut.jpg\" ends before its last rows; the rows it holds are "
                  L"plotted."),
        2) // once by each plot
        << os::toUtf8(commandLineText());
    EXPECT_EQ(timesSaid(L"The picture"), 2);

    // What the PDF shows at a pixel a millimetre is what the PNG device shows.
    runCommand("pdftoppm -r 25.4 -png -singlefile '" + pdf + "' '" + pdf + "' 2>&1");
    plottest::Picture rendered(pdf + ".png");
    ASSERT_TRUE(rendered.ok());
    for (const Shown& p : shown)
        for (double fx : {0.25, 0.55, 0.85})
            for (double fy : {0.2, 0.75}) {
                const double x = p.x + fx * p.side, y = p.y + fy * p.side;
                const unsigned fromPdf = rendered.pixel(int(std::lround(x)), int(std::lround(594 - y)));
                const unsigned fromPng = at(*png, x, y);
                for (int shift : {0, 8, 16})
                    EXPECT_NEAR(int((fromPdf >> shift) & 255), int((fromPng >> shift) & 255), 40)
                        << os::toUtf8(p.file) << " at " << x << ", " << y << ": " << std::hex << fromPdf
                        << " " << fromPng;
            }
}

} // namespace
