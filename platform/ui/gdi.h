#pragma once
// Drawing: pens, brushes, fonts, bitmaps, icons, cursors, images and device contexts.
//
// A device context (DC) has two back ends that can be used alone or together:
//  - a Recorder, which gets one text line for every drawing call (tests read it);
//  - a raster surface, a Pixels picture that cairo paints into (saved as PNG for a
//    person to look at).
// A DC with neither draws nowhere (the headless screen, unless a test gives it a
// recorder or a raster surface; see ui/screen.h).
//
// Text metrics are deterministic, the same for every back end, so that layouts do
// not depend on the fonts installed. For a font of pixel height h (the magnitude of
// its height; 12 when 0):
//  - a character below U+0100 and the half-width forms U+FF61..U+FFDC advance h / 2
//    (integer division, at least 1); every other character advances h;
//  - a line is h high: ascent h - h / 8, descent h / 8; the average character
//    width is h / 2 and the largest h;
//  - the weight, italics and the face do not change the metrics.
// The raster back end draws the glyphs with cairo in a CJK-capable face ("WenQuanYi
// Micro Hei") at h pixels, placed where the deterministic layout puts them.
//
// Logical coordinates become device coordinates by subtracting the window origin
// (setWindowOrg) and adding the DC's device offset (where its window lies on the
// surface). Recorder lines show the logical coordinates of the call as made.

#include "ui/messages.h"
#include "ui/types.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

// ---- constants ------------------------------------------------------------------
constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_NULL = 5;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

constexpr unsigned SRCCOPY = 0x00CC0020u;

constexpr int FW_NORMAL = 400;
constexpr int FW_SEMIBOLD = 600;
constexpr int FW_BOLD = 700;

constexpr int DEFAULT_CHARSET = 1;
constexpr int ANSI_CHARSET = 0;
constexpr int GB2312_CHARSET = 134;

constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_NOCLIP = 0x100;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_END_ELLIPSIS = 0x8000;

constexpr unsigned DSS_NORMAL = 0x0;
constexpr unsigned DSS_DISABLED = 0x20;

constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;

// System colours by index.
constexpr int COLOR_ACTIVECAPTION = 2;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_CAPTIONTEXT = 9;
constexpr int COLOR_HIGHLIGHT = 13;
constexpr int COLOR_HIGHLIGHTTEXT = 14;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNSHADOW = 16;
constexpr int COLOR_GRAYTEXT = 17;
constexpr int COLOR_BTNTEXT = 18;
constexpr int COLOR_BTNHIGHLIGHT = 20;
constexpr int COLOR_3DDKSHADOW = 21;
constexpr int COLOR_3DLIGHT = 22;

// The colour of a system colour index (a fixed light scheme; black for unknown indices).
Color sysColor(int index);

// ---- pixel pictures ------------------------------------------------------------------

// Width x height pixels, row by row, each 0xAARRGGBB with straight (not premultiplied) alpha.
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;

    Pixels() = default;
    Pixels(int w, int h, std::uint32_t fill = 0xFF000000u);
    std::uint32_t at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
    // The colour of a pixel without its alpha.
    Color colorAt(int x, int y) const;
};
using HBitmap = std::shared_ptr<Pixels>;

// PNG bytes in and out (through cairo).
bool decodePng(const std::string& bytes, Pixels& out);
bool encodePng(const Pixels& pixels, std::string& bytes);

// An icon or a cursor: a picture with its resource id. Copies share the picture; an
// empty one (no picture) stands for "none".
struct Icon {
    std::shared_ptr<const Pixels> pixels;
    int resourceId = 0;
    explicit operator bool() const { return pixels != nullptr; }
    Size size() const { return pixels ? Size{pixels->width, pixels->height} : Size{}; }
    bool operator==(const Icon& o) const { return pixels == o.pixels; }
};
struct Cursor {
    std::shared_ptr<const Pixels> pixels;
    int resourceId = 0; // 0 with pixels null: the system arrow
    explicit operator bool() const { return pixels != nullptr; }
    bool operator==(const Cursor& o) const { return pixels == o.pixels && resourceId == o.resourceId; }
};

// ---- GDI objects ---------------------------------------------------------------------

class Pen {
public:
    Pen() = default;
    Pen(int style, int width, Color color) { createPen(style, width, color); }
    bool createPen(int style, int width, Color color);
    void deleteObject() { valid_ = false; }
    bool isValid() const { return valid_; }
    int style() const { return style_; }
    int width() const { return width_; }
    Color color() const { return color_; }

private:
    bool valid_ = false;
    int style_ = PS_SOLID;
    int width_ = 1;
    Color color_ = 0;
};

class Brush {
public:
    Brush() = default;
    explicit Brush(Color color) { createSolidBrush(color); }
    bool createSolidBrush(Color color);
    // A brush that paints nothing.
    bool createHollowBrush();
    void deleteObject() { valid_ = false; }
    bool isValid() const { return valid_; }
    bool isHollow() const { return hollow_; }
    Color color() const { return color_; }

private:
    bool valid_ = false;
    bool hollow_ = false;
    Color color_ = 0;
};

struct LogFont {
    int height = 0; // pixels; negative = character height, positive = cell height (same here)
    int width = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
    int charSet = DEFAULT_CHARSET;
    std::wstring faceName;
};

class Font {
public:
    Font() = default;
    bool createFontIndirect(const LogFont& lf);
    // pointTenths: size in tenths of a point, made into pixels for the screen (96 dpi):
    // height = -round(pointTenths * 96 / 720).
    bool createPointFont(int pointTenths, const std::wstring& faceName);
    void deleteObject() { valid_ = false; }
    bool isValid() const { return valid_; }
    const LogFont& logFont() const { return lf_; }
    // Pixel height used by the metrics (|height|, 12 when 0).
    int pixelHeight() const;

private:
    bool valid_ = false;
    LogFont lf_;
};

// The font of dialogs and controls when a template names none: 9 points "宋体" (12 pixels).
const Font& defaultGuiFont();

// A bitmap object (the class library's bitmap): owns or shares pixels.
class Bitmap {
public:
    Bitmap() = default;
    // A bitmap of the size, black.
    bool createBitmap(int width, int height);
    // Shares the pixels of a loaded or created picture.
    bool attach(HBitmap pixels);
    // From the current resource module (see ui/resources.h); false when it has none.
    bool loadBitmap(int resourceId);
    void deleteObject() { pixels_.reset(); }
    bool isValid() const { return pixels_ != nullptr; }
    Size size() const { return pixels_ ? Size{pixels_->width, pixels_->height} : Size{}; }
    HBitmap handle() const { return pixels_; }

private:
    HBitmap pixels_;
    int fileWidth_ = 0, fileHeight_ = 0;
};

// ---- recorder ------------------------------------------------------------------------

// Collects the drawing calls of every DC that shares it, one line per call, in logical
// coordinates (rectangles as left,top,right,bottom; colours #RRGGBB):
//   fillRect R #C|null            fillSolidRect R #C          frameRect R #C
//   rectangle R PEN BRUSH         ellipse R PEN BRUSH         drawFocusRect R
//   moveTo X,Y                    lineTo X0,Y0->X,Y PEN
//   polyline X,Y X,Y ... PEN      polygon X,Y X,Y ... PEN BRUSH
//   arc R SX,SY EX,EY ccw|cw PEN
//   textOut X,Y "text" FONT color=#C bk=transparent|#C
//   drawText R "text" flags=N FONT color=#C bk=transparent|#C   (the text as given)
//   drawStateText R "text" [disabled]
//   drawIcon X,Y id=N WxH [disabled]          drawImage R WxH | drawImage R bitmap WxH
//   bitBlt R from R               stretchBlt R from R mode=N
//   createCompatibleDC            selectBitmap WxH
// with PEN = pen=solid|dash|dot/width/#C or pen=null, BRUSH = brush=#C or brush=null,
// FONT = font="face"/pixel height/weight. Lines of memory DCs begin with "mem: ".
class Recorder {
public:
    void add(std::wstring line) { lines_.push_back(std::move(line)); }
    const std::vector<std::wstring>& lines() const { return lines_; }
    void clear() { lines_.clear(); }
    // All lines joined with "\n".
    std::wstring text() const;
    // Lines that begin with the given word (the call name).
    std::vector<std::wstring> linesOf(const std::wstring& call) const;

private:
    std::vector<std::wstring> lines_;
};

struct TextMetrics {
    int height = 0;
    int ascent = 0;
    int descent = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = FW_NORMAL;
};

// Deterministic metrics (see the top of this file).
int charAdvance(wchar_t c, int pixelHeight);
int textWidth(const std::wstring& text, int pixelHeight);

// ---- device context -------------------------------------------------------------------

class DC {
public:
    // A DC that draws nowhere.
    DC();
    virtual ~DC();
    DC(const DC&) = delete;
    DC& operator=(const DC&) = delete;

    // A DC recording into recorder (may be null) and painting onto surface (may be null);
    // deviceOffset is where logical (0, 0) lies on the surface; clip limits painting
    // (an empty clip means the whole surface, or unlimited without one).
    void setTargets(std::shared_ptr<Recorder> recorder, HBitmap surface, Point deviceOffset = {},
                    Rect clip = {});
    std::shared_ptr<Recorder> recorder() const { return recorder_; }
    HBitmap surface() const { return surface_; }
    Point deviceOffset() const { return deviceOffset_; }

    // Makes this a memory DC like ref (same recorder, its own surface once a bitmap is
    // selected); false when this DC is already in use as a memory DC.
    bool createCompatibleDC(DC* ref);
    // A bitmap for a memory DC of ref's kind.
    static bool createCompatibleBitmap(DC* ref, Bitmap& bitmap, int width, int height);
    bool isMemoryDC() const { return memory_; }
    bool isPrinting() const { return false; }

    // Attributes.
    Color setTextColor(Color c);
    Color getTextColor() const { return textColor_; }
    Color setBkColor(Color c);
    Color getBkColor() const { return bkColor_; }
    int setBkMode(int mode);
    int getBkMode() const { return bkMode_; }
    int setStretchBltMode(int mode);
    int getStretchBltMode() const { return stretchMode_; }
    int setArcDirection(int dir);
    int getArcDirection() const { return arcDirection_; }

    // Selecting objects returns the previous one (a stock object the first time).
    // The DC keeps a copy of what it draws with, so deleting a selected object does not
    // change the drawing; selecting null selects nothing and returns null.
    Pen* selectObject(Pen* pen);
    Brush* selectObject(Brush* brush);
    Font* selectObject(Font* font);
    // Selects a copy of the window's font that the DC itself holds, so that the font a
    // caller gets back from its first selectObject stays valid as long as the DC.
    void selectOwnFont(const Font& font);
    // Memory DCs only: draws onto the bitmap's pixels from now on.
    Bitmap* selectObject(Bitmap* bitmap);
    // The objects in use now.
    const Pen& currentPen() const { return pen_; }
    const Brush& currentBrush() const { return brush_; }
    const Font& currentFont() const { return font_; }

    // Coordinates and clipping.
    Point setWindowOrg(int x, int y);
    Point getWindowOrg() const { return windowOrg_; }
    // The clip box in logical coordinates.
    Rect getClipBox() const;
    int saveDC();
    bool restoreDC(int saved);

    // Drawing.
    void fillRect(const Rect& r, const Brush* brush);
    void fillSolidRect(const Rect& r, Color color);
    void frameRect(const Rect& r, const Brush* brush);
    bool rectangle(const Rect& r);
    bool ellipse(const Rect& r);
    Point moveTo(int x, int y);
    Point currentPosition() const { return pos_; }
    bool lineTo(int x, int y);
    bool polyline(const Point* pts, int count);
    bool polygon(const Point* pts, int count);
    bool polyline(const std::vector<Point>& pts) {
        return polyline(pts.data(), static_cast<int>(pts.size()));
    }
    bool polygon(const std::vector<Point>& pts) { return polygon(pts.data(), static_cast<int>(pts.size())); }
    // The elliptic arc of the box, from the ray towards start to the ray towards end,
    // in the arc direction (counter-clockwise on the screen by default).
    bool arc(const Rect& box, Point start, Point end);
    bool drawFocusRect(const Rect& r);

    bool textOut(int x, int y, const std::wstring& text);
    // Draws text in the rectangle by the DT_ flags; returns the text's height. With
    // DT_CALCRECT only sets the rectangle's right and bottom to the text's extent.
    // Without DT_NOPREFIX an "&" underlines the next character and "&&" is one "&".
    int drawText(const std::wstring& text, Rect& rect, unsigned format);
    Size getTextExtent(const std::wstring& text) const;
    bool getTextMetrics(TextMetrics& tm) const;

    bool drawIcon(Point p, const Icon& icon);
    // Draws an icon at its size (or cx x cy when given); DSS_DISABLED draws it greyed.
    bool drawState(Point p, Size size, const Icon& icon, unsigned flags);
    // Draws a text with prefix processing at the rectangle's top-left; DSS_DISABLED draws
    // it greyed (embossed) instead of in the text colour.
    bool drawStateText(const Rect& r, const std::wstring& text, unsigned flags);

    bool bitBlt(int x, int y, int width, int height, DC* src, int sx, int sy, unsigned rop);
    bool stretchBlt(int x, int y, int width, int height, DC* src, int sx, int sy, int sw, int sh,
                    unsigned rop);
    // Draws a picture into a logical rectangle (alpha blended); used by Image::draw.
    bool drawPixels(const Pixels& pixels, const Rect& dest, const std::wstring& what);

protected:
    void record(const std::wstring& line) const;

private:
    struct State;
    Point toDevice(Point p) const;
    Rect toDevice(const Rect& r) const;
    void paintSurface(const std::function<void(void*)>& paint) const;
    std::wstring penText() const;
    std::wstring brushText() const;
    std::wstring fontText() const;
    std::vector<std::wstring> splitLines(const std::wstring& text, int maxWidth, bool wordBreak) const;
    void drawTextLine(const std::wstring& shown, int underline, int x, int y);

    std::shared_ptr<Recorder> recorder_;
    HBitmap surface_;
    Point deviceOffset_;
    Rect clip_; // device coordinates; empty = whole surface
    bool memory_ = false;

    Pen pen_;
    Brush brush_;
    Font font_;
    Font ownFont_;
    Pen* selPen_ = nullptr;
    Brush* selBrush_ = nullptr;
    Font* selFont_ = nullptr;
    Bitmap* selBitmap_ = nullptr;
    Color textColor_ = 0;
    Color bkColor_ = rgb(255, 255, 255);
    int bkMode_ = OPAQUE;
    int stretchMode_ = BLACKONWHITE;
    int arcDirection_ = AD_COUNTERCLOCKWISE;
    Point windowOrg_;
    Point pos_;
    std::vector<std::shared_ptr<State>> saved_;
};

// A DC that records into a new recorder (and optionally paints onto a new raster of the size).
struct RecordingDC : DC {
    explicit RecordingDC(std::shared_ptr<Recorder> rec = std::make_shared<Recorder>());
};
// A DC that paints onto a new white raster of the size (and optionally records).
struct RasterDC : DC {
    RasterDC(int width, int height, Color background = rgb(255, 255, 255),
             std::shared_ptr<Recorder> rec = nullptr);
    const Pixels& pixels() const { return *surface(); }
    // Saves the raster as PNG at a Windows path (through os).
    bool savePng(const std::wstring& windowsPath) const;
    // Saves the raster as PNG at a Linux path.
    bool savePngLinux(const std::string& linuxPath) const;
};

// ---- image object of the class library (files through os) ------------------------------
// A picture that is larger than any window shows is kept reduced (by a whole factor, to cover
// kMaxShownSide on a side) and drawn stretched as the whole picture would be; its width and
// height are still the file's. A file that states more pixels than os::kMaxPicturePixels
// does not load.
class Image {
public:
    static constexpr int kMaxShownSide = 2048;
    // Loads a PNG file at a Windows path; false (and null) when it cannot be read or decoded.
    bool load(const std::wstring& windowsPath);
    bool loadFromBytes(const std::string& pngBytes);
    void destroy() { pixels_.reset(); }
    bool isNull() const { return pixels_ == nullptr; }
    int getWidth() const { return pixels_ ? fileWidth_ : 0; }
    int getHeight() const { return pixels_ ? fileHeight_ : 0; }
    bool hasAlpha() const;
    // Draws the whole image stretched into the rectangle (alpha blended).
    bool draw(DC& dc, const Rect& dest) const;
    bool draw(DC& dc, int x, int y, int width, int height) const {
        return draw(dc, rectOf(x, y, width, height));
    }
    HBitmap pixels() const { return pixels_; }

private:
    HBitmap pixels_;
    int fileWidth_ = 0, fileHeight_ = 0;
};

} // namespace ui
