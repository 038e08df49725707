// Device contexts: the recording back end's trace, the raster back end's pictures and PNG
// files, memory DCs, text metrics.

#include "ui_test_support.h"

#include "os/file_stream.h"
#include "os/file_system.h"

using namespace ui;
using uitest::narrow;

namespace {

// Adds nothing to uitest::UiTest; the tests reach the modal dialogs they open through its `user`
// hook.
class GdiTest : public uitest::UiTest {};

// Reads four bytes from `at` as an unsigned big-endian number, the byte order of PNG's chunk
// fields. Each char goes through unsigned char first, so a byte of 0x80 or more is not
// sign-extended before the shift. The caller must keep at+3 inside b; the bytes 00 00 00 28 give
// 40.
std::uint32_t bigEndian(const std::string& b, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

TEST_F(GdiTest, RecordingDcTracesEveryCallAndObjectsComeBack) {
    RecordingDC dc;
    Pen pen(PS_SOLID, 2, rgb(255, 0, 0));
    Pen* oldPen = dc.selectObject(&pen);
    Point outline[] = {{10, 20}, {20, 20}, {20, 10}, {10, 10}, {10, 20}};
    dc.polyline(outline, 5);
    // The pen goes back before the text is drawn, so the later lineTo and arc are recorded with
    // the DC's own solid/1/black pen, and the width check at the end sees 1.
    dc.selectObject(oldPen);
    Font font;
    // The point size is in tenths: 105 is 10.5 points, and at 4/3 pixels per point that is the
    // 14-pixel height in the drawText trace, in line with 9 points giving 12.
    font.createPointFont(105, L"宋体");
    Font* oldFont = dc.selectObject(&font);
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(rgb(0, 0, 200));
    Rect r{0, 0, 100, 20};
    dc.drawText(L"&OK", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.selectObject(oldFont);
    Brush green(rgb(0, 155, 0));
    dc.fillRect(Rect{1, 2, 3, 4}, &green);
    dc.moveTo(0, 0);
    dc.lineTo(5, 0);
    dc.arc(Rect{0, 0, 10, 6}, Point{10, 3}, Point{0, 3});

    // The trace keeps one line per drawing call: selectObject, setBkMode and setTextColor leave no
    // line of their own. Their effect shows in the pen, font, colour and background fields of the
    // calls that follow.
    const auto& lines = dc.recorder()->lines();
    // lineTo records the segment from the position moveTo left, and colours are written in hex, so
    // rgb(0, 155, 0) becomes #009B00 and rgb(0, 0, 200) gives blue C8.
    const std::vector<std::wstring> expected = {
        L"polyline 10,20 20,20 20,10 10,10 10,20 pen=solid/2/#FF0000",
        L"drawText 0,0,100,20 \"&OK\" flags=37 font=\"宋体\"/14/400 color=#0000C8 bk=transparent",
        L"fillRect 1,2,3,4 #009B00",
        L"moveTo 0,0",
        L"lineTo 0,0->5,0 pen=solid/1/#000000",
        L"arc 0,0,10,6 10,3 0,3 ccw pen=solid/1/#000000",
    };
    EXPECT_EQ(lines, expected) << narrow(dc.recorder()->text());
    // The objects put back are the ones the DC had.
    EXPECT_EQ(dc.currentPen().width(), 1);
    // 12 is the default font's height, not the selected point font's 14, so the font was swapped
    // back too.
    EXPECT_EQ(dc.currentFont().pixelHeight(), 12);
}

TEST_F(GdiTest, RasterDcPaintsAndWritesAPngThatReadsBack) {
    RasterDC dc(40, 30, rgb(255, 255, 255));
    // The red square spans x 10 to 20 and y 5 to 15, which holds the pixel (15, 10) checked below.
    dc.fillSolidRect(Rect{10, 5, 20, 15}, rgb(255, 0, 0));
    Pen blue(PS_SOLID, 1, rgb(0, 0, 255));
    Brush hollow;
    hollow.createHollowBrush();
    dc.selectObject(&blue);
    // The hollow brush is selected with the pen, so rectangle draws only the outline from x 25 to
    // 35.
    dc.selectObject(&hollow);
    dc.rectangle(Rect{25, 2, 35, 12});
    // The folder is made before savePng so the file has a place to go.
    ASSERT_EQ(os::createFolders(L"C:\\out"), os::Status::ok);
    ASSERT_TRUE(dc.savePng(L"C:\\out\\picture.png"));

    std::string bytes;
    ASSERT_EQ(os::readFile(L"C:\\out\\picture.png", bytes), os::Status::ok);
    // The file's own header: PNG signature and the size in IHDR.
    ASSERT_GT(bytes.size(), 24u);
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 spell PNG. Then comes the IHDR
    // chunk: its length at 8, its type at 12, the width at 16 and the height at 20.
    EXPECT_EQ(bytes.substr(1, 3), "PNG");
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(bytes, 16), 40u);
    EXPECT_EQ(bigEndian(bytes, 20), 30u);
    Pixels back;
    ASSERT_TRUE(decodePng(bytes, back));
    EXPECT_EQ(back.colorAt(15, 10), rgb(255, 0, 0));
    EXPECT_EQ(back.colorAt(0, 0), rgb(255, 255, 255));
    EXPECT_EQ(back.colorAt(25, 7), rgb(0, 0, 255));     // the outline's left edge
    EXPECT_EQ(back.colorAt(30, 7), rgb(255, 255, 255)); // a hollow brush leaves the inside
}

TEST_F(GdiTest, ArcsRunCounterClockwiseOnTheScreen) {
    RasterDC dc(40, 40);
    Pen red(PS_SOLID, 1, rgb(255, 0, 0));
    dc.selectObject(&red);
    // From the right end to the left end counter-clockwise: the upper half.
    dc.arc(Rect{0, 0, 40, 40}, Point{40, 20}, Point{0, 20});
    // Screen y grows downward, so counter-clockwise from (40, 20) to (0, 20) passes through the
    // top of the box at y 0. The bottom row stays at the DC's white background.
    EXPECT_EQ(dc.pixels().colorAt(20, 0), rgb(255, 0, 0));
    EXPECT_EQ(dc.pixels().colorAt(20, 39), rgb(255, 255, 255));
}

TEST_F(GdiTest, MemoryDcDrawsOffScreenAndBitBltCopiesIt) {
    // A Recorder is attached so the raster DC also writes a trace, which the end of the test
    // reads.
    RasterDC target(50, 20, rgb(255, 255, 255), std::make_shared<Recorder>());
    DC mem;
    ASSERT_TRUE(mem.createCompatibleDC(&target));
    Bitmap bm;
    // A 30 by 10 bitmap covers the target area from x 10 to 40 and y 5 to 15.
    ASSERT_TRUE(DC::createCompatibleBitmap(&target, bm, 30, 10));
    // A memory DC starts with a bitmap of its own, which must be put back later, so the old one is
    // not null.
    Bitmap* old = mem.selectObject(&bm);
    ASSERT_NE(old, nullptr);
    // Drawing in the target's coordinates: the memory DC's origin is the covered area's corner.
    mem.setWindowOrg(10, 5);
    // With the origin at (10, 5), this fills bitmap pixels 0 to 15 across and 0 to 10 down, which
    // is target x 10 to 25.
    mem.fillSolidRect(Rect{10, 5, 25, 15}, rgb(0, 147, 0));
    // The source point (10, 5) is also logical, so the copy starts at the bitmap's corner. The
    // trace turns width and height into right and bottom: 10+30 = 40 and 5+10 = 15.
    target.bitBlt(10, 5, 30, 10, &mem, 10, 5, SRCCOPY);
    mem.selectObject(old);
    EXPECT_EQ(target.pixels().colorAt(12, 7), rgb(0, 147, 0));
    // x 30 is inside the copied bitmap but right of the green fill, so it shows the new bitmap's
    // black.
    EXPECT_EQ(target.pixels().colorAt(30, 7), rgb(0, 0, 0)); // the rest of the new bitmap
    EXPECT_EQ(target.pixels().colorAt(5, 5), rgb(255, 255, 255));
    auto rec = target.recorder();
    EXPECT_EQ(rec->linesOf(L"fillSolidRect").size(), 1u);
    // The memory DC's calls appear in the target's trace, marked with the "mem:" prefix.
    EXPECT_EQ(rec->linesOf(L"fillSolidRect")[0], L"mem: fillSolidRect 10,5,25,15 #009300");
    EXPECT_EQ(rec->linesOf(L"bitBlt")[0], L"bitBlt 10,5,40,15 from 10,5,40,15");
    // The blit does not narrow the target's clip box; it stays the whole 50 by 20 picture.
    EXPECT_EQ(target.getClipBox(), (Rect{0, 0, 50, 20}));
}

TEST_F(GdiTest, TextMetricsAreDeterministic) {
    struct Case {
        std::wstring text;
        int height;
        int width;
    };
    const Case cases[] = {
        {L"A", 12, 6},   {L"中", 12, 12}, {L"A1(841x594)", 12, 66},
        {L"，", 12, 12}, {L"ｱ", 12, 6},   {L"宋体", 20, 40},
        {L"", 12, 0},    {L"x", 1, 1},
    };
    // The width is half the height for a Latin or half-width character and the full height for a
    // Chinese or full-width one. "A1(841x594)" is 11 characters × 6 = 66, and "宋体" at 20 is 2 × 20
    // = 40. At height 1 a half-width character still comes to 1, not 0.
    for (const Case& c : cases) EXPECT_EQ(textWidth(c.text, c.height), c.width) << narrow(c.text);
    RecordingDC dc;
    LogFont lf;
    // A negative height asks for that character height in pixels: 20.
    lf.height = -20;
    lf.weight = FW_BOLD;
    Font f;
    f.createFontIndirect(lf);
    dc.selectObject(&f);
    // 10 + 10 for "ab" plus 20 for the Chinese character gives 40; the height is the font's 20.
    EXPECT_EQ(dc.getTextExtent(L"ab中"), (Size{40, 20}));
    TextMetrics tm;
    dc.getTextMetrics(tm);
    EXPECT_EQ(tm.height, 20);
    EXPECT_EQ(tm.ascent + tm.descent, 20);
    // 10 is half of the 20-pixel height, the half-width character's width.
    EXPECT_EQ(tm.aveCharWidth, 10);
    EXPECT_EQ(tm.weight, FW_BOLD);
}

TEST_F(GdiTest, DrawTextMeasuresLinesAndCutsWithAnEllipsis) {
    RecordingDC dc;
    Rect r{0, 0, 24, 100};
    // "aaa bbb" needs 7 × 6 = 42 pixels, more than the 24 on offer, so it breaks into "aaa" and
    // "bbb". That makes two 12-pixel lines, a height of 24. DT_CALCRECT shrinks the right side to
    // the widest line, 3 × 6 = 18.
    EXPECT_EQ(dc.drawText(L"aaa bbb", r, DT_WORDBREAK | DT_CALCRECT), 24); // two lines
    EXPECT_EQ(r, (Rect{0, 0, 18, 24}));
    Rect one{10, 10, 100, 100};
    dc.drawText(L"&&A&B", one, DT_SINGLELINE | DT_CALCRECT);
    // "&AB" is 3 × 6 = 18 wide, so the right side is 10 + 18 = 28 and the bottom is 10 + 12 = 22.
    EXPECT_EQ(one, (Rect{10, 10, 28, 22}));      // "&AB": the prefix characters go
    EXPECT_TRUE(dc.recorder()->lines().empty()); // measuring draws nothing

    RasterDC raster(60, 20);
    Rect cut{0, 0, 30, 20};
    raster.setBkMode(OPAQUE);
    raster.setBkColor(rgb(200, 200, 200));
    // The ten letters need 60 pixels, twice the 30 the rectangle allows.
    raster.drawText(L"ABCDEFGHIJ", cut, DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    // Cut to fit: the opaque background of what was drawn stays inside the rectangle.
    EXPECT_EQ(raster.pixels().colorAt(29, 1), rgb(200, 200, 200));
    EXPECT_EQ(raster.pixels().colorAt(31, 1), rgb(255, 255, 255));
}

TEST_F(GdiTest, IconsDrawAtTheirSizeAndGreyed) {
    Icon icon = loadIcon(295, 32, 32);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon.size(), (Size{32, 32}));
    EXPECT_EQ(loadIcon(295, 16, 16).size(), (Size{16, 16}));
    RasterDC dc(80, 40, rgb(255, 255, 255), std::make_shared<Recorder>());
    dc.drawIcon(Point{0, 0}, icon);
    // An empty Size draws the icon at its own 32 by 32.
    dc.drawState(Point{40, 0}, Size{}, icon, DSS_DISABLED);
    EXPECT_EQ(dc.pixels().colorAt(5, 5), rgb(255, 0, 0));
    Color grey = dc.pixels().colorAt(45, 5);
    // A disabled draw turns the icon grey, so red, green and blue come out equal.
    EXPECT_EQ(redOf(grey), greenOf(grey));
    EXPECT_EQ(greenOf(grey), blueOf(grey));
    EXPECT_EQ(dc.recorder()->lines()[1], L"drawIcon 40,0 id=295 32x32 disabled");
}

TEST_F(GdiTest, ImageLoadsAPngFileAndDrawsItStretched) {
    Pixels p(4, 2, 0xFF00FF00u);
    std::string png;
    ASSERT_TRUE(encodePng(p, png));
    ASSERT_EQ(os::writeFile(L"C:\\stamp.png", png), os::Status::ok);
    Image img;
    ASSERT_TRUE(img.load(L"C:\\stamp.png"));
    EXPECT_EQ(img.getWidth(), 4);
    EXPECT_EQ(img.getHeight(), 2);
    EXPECT_FALSE(img.hasAlpha());
    RasterDC dc(20, 20);
    // The 4 by 2 picture is stretched to 16 by 8. The point (10, 6) is inside it, and (10, 15) is
    // below it on the DC's white.
    img.draw(dc, Rect{2, 2, 18, 10});
    EXPECT_EQ(dc.pixels().colorAt(10, 6), rgb(0, 255, 0));
    EXPECT_EQ(dc.pixels().colorAt(10, 15), rgb(255, 255, 255));
    Image missing;
    EXPECT_FALSE(missing.load(L"C:\\nothing.png"));
    // A failed load leaves the Image null.
    EXPECT_TRUE(missing.isNull());
}

TEST_F(GdiTest, ControlPaintsOffScreenThroughItsPaintDcAndLandsInPlace) {
    // A bar painted in the manner of a flicker-free control: a memory DC over the paint DC's
    // clip box, drawn in the target's coordinates, copied in one piece.
    struct Bar : ProgressCtrl {
        Bar() {
            // Returning true skips erasing the background; the paint handler covers the whole
            // client area.
            onEraseBkgnd([](DC&) { return true; });
            onPaint([this] {
                PaintDC dc(this);
                clip = dc.getClipBox();
                DC mem;
                mem.createCompatibleDC(&dc);
                Bitmap bm;
                DC::createCompatibleBitmap(&dc, bm, clip.width(), clip.height());
                Bitmap* old = mem.selectObject(&bm);
                // The window origin at the clip box's corner maps the client coordinates used
                // below onto bitmap pixel (0, 0).
                mem.setWindowOrg(clip.left, clip.top);
                Rect r = getClientRect();
                // The right side of the rectangle here is width / 2, so the left half is yellow
                // and the right half green.
                mem.fillSolidRect(Rect{r.left, r.top, r.width() / 2, r.bottom}, rgb(255, 255, 0));
                mem.fillSolidRect(Rect{r.width() / 2, r.top, r.right, r.bottom}, rgb(0, 147, 0));
                dc.bitBlt(clip.left, clip.top, clip.width(), clip.height(), &mem, clip.left, clip.top,
                          SRCCOPY);
                // The old bitmap goes back while bm still exists, since bm is declared after mem
                // and is destroyed first.
                mem.selectObject(old);
            });
        }
        Rect clip;
    };
    struct WithBar : Dialog {
        WithBar() : Dialog(902) {}
        // Control 488 of the template is attached to bar, so its paint handler runs when the
        // dialog is drawn.
        void DoDataExchange(DataExchange* dx) override { ddxControl(dx, 488, bar); }
        Bar bar;
    } dlg;
    Rect barRect, window, barClient;
    std::string png;
    // Runs while DoModal shows the dialog; the rectangles and the picture are taken there, before
    // the dialog closes.
    user->onDialog = [&](DialogAccess& d) {
        barRect = dlg.bar.getWindowRect();
        barClient = dlg.bar.getClientRect();
        window = d.dialog().getWindowRect();
        RasterDC raster(window.width(), window.height());
        renderWindow(&d.dialog(), raster);
        encodePng(raster.pixels(), png);
    };
    dlg.DoModal();
    EXPECT_EQ(dlg.bar.clip, barClient); // the clip box is the client area, in its own coordinates
    Pixels px;
    ASSERT_TRUE(decodePng(png, px));
    // The bar's client area lies one pixel inside its window (its border).
    int x0 = barRect.left - window.left + 1, y = barRect.top - window.top + 3;
    // The client width: the window width less one border pixel on each side.
    int inner = barRect.width() - 2;
    // Two pixels into the client area is the yellow half; three before its right end is the green
    // half.
    EXPECT_EQ(px.colorAt(x0 + 2, y), rgb(255, 255, 0));
    EXPECT_EQ(px.colorAt(x0 + inner - 3, y), rgb(0, 147, 0));
}

// The font a paint DC starts with is the window's, held by the DC: what the first
// selectObject gives back stays valid while the DC lives and can be selected back.
TEST_F(GdiTest, APaintDcsFirstFontStaysValidWhileTheDcLives) {
    struct Face : ProgressCtrl {
        Face() {
            onPaint([this] {
                PaintDC dc(this);
                Font bold;
                bold.createPointFont(120, L"Arial");
                // The first select gives back the font the paint DC started with.
                Font* old = dc.selectObject(&bold);
                ASSERT_NE(old, nullptr);
                faceBefore = old->logFont().faceName;
                // The returned pointer is selected back and used for text after the DC held
                // another font, which checks it stayed valid.
                dc.selectObject(old);
                dc.textOut(0, 0, L"x");
            });
        }
        std::wstring faceBefore;
    };
    struct WithFace : Dialog {
        WithFace() : Dialog(902) {}
        void DoDataExchange(DataExchange* dx) override { ddxControl(dx, 488, face); }
        Face face;
    } dlg;
    user->onDialog = [&](DialogAccess& d) {
        RasterDC raster(100, 100);
        renderWindow(&d.dialog(), raster);
    };
    dlg.DoModal();
    // The font the DC started with has the same face as the control's own font.
    EXPECT_EQ(dlg.face.faceBefore, dlg.face.getFont().logFont().faceName);
    EXPECT_FALSE(dlg.face.faceBefore.empty());
}

TEST_F(GdiTest, ADialogRendersToAPngAPersonCanLookAt) {
    struct Numbers : Dialog {
        Numbers() : Dialog(900) {}
    } dlg;
    Rect size;
    bool saved = false;
    user->onDialog = [&](DialogAccess& d) {
        d.setText(101, L"123");
        size = d.dialog().getWindowRect();
        // The picture is saved while the dialog is open, with "123" already in edit 101.
        saved = renderWindowToPng(&d.dialog(), L"C:\\dialog900.png");
    };
    dlg.DoModal();
    ASSERT_TRUE(saved);
    std::string bytes;
    ASSERT_EQ(os::readFile(L"C:\\dialog900.png", bytes), os::Status::ok);
    Pixels px;
    ASSERT_TRUE(decodePng(bytes, px));
    // The picture covers the whole window, frame and caption included, not just the client area.
    EXPECT_EQ(px.width, size.width());
    EXPECT_EQ(px.height, size.height());
    // Ten pixels from the top lies inside the 22-pixel caption, below the 3-pixel frame.
    EXPECT_EQ(px.colorAt(px.width / 2, 10), sysColor(COLOR_ACTIVECAPTION)); // caption bar
    // Inside edit 101 (50,8 dialog units: 75,12 pixels of the client area), right of its text.
    EXPECT_EQ(px.colorAt(3 + 75 + 80, 3 + 22 + 12 + 15), rgb(255, 255, 255));
}

} // namespace
