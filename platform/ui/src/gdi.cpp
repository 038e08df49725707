// Pens, brushes, fonts, pictures and device contexts with their two back ends.

#include "internal.h"

#include "os/file_stream.h"
#include "os/picture.h"
#include "ui/resources.h"
#include "ui/user.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <utility>

namespace ui {

// ---- system colours ----------------------------------------------------------------------

Color sysColor(int index) {
    // Returns a fixed RGB value for each listed system colour index; any index not listed falls
    // back to black.
    switch (index) {
    case COLOR_ACTIVECAPTION:
        return rgb(153, 180, 209);
    case COLOR_WINDOW:
        return rgb(255, 255, 255);
    case COLOR_WINDOWTEXT:
        return rgb(0, 0, 0);
    case COLOR_CAPTIONTEXT:
        return rgb(0, 0, 0);
    case COLOR_HIGHLIGHT:
        return rgb(0, 120, 215);
    case COLOR_HIGHLIGHTTEXT:
        return rgb(255, 255, 255);
    case COLOR_BTNFACE:
        return rgb(240, 240, 240);
    case COLOR_BTNSHADOW:
        return rgb(160, 160, 160);
    case COLOR_GRAYTEXT:
        return rgb(109, 109, 109);
    case COLOR_BTNTEXT:
        return rgb(0, 0, 0);
    case COLOR_BTNHIGHLIGHT:
        return rgb(255, 255, 255);
    case COLOR_3DDKSHADOW:
        return rgb(105, 105, 105);
    case COLOR_3DLIGHT:
        return rgb(227, 227, 227);
    default:
        return rgb(0, 0, 0);
    }
}

// Formats as "#RRGGBB" in upper-case hex, so rgb(0, 120, 215) gives "#0078D7"; the 16-character
// buffer holds the seven characters and the terminator.
std::wstring colorText(Color c) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"#%02X%02X%02X", redOf(c), greenOf(c), blueOf(c));
    return buf;
}

// ---- pictures -----------------------------------------------------------------------------

Pixels::Pixels(int w, int h, std::uint32_t fill)
    : width(std::max(0, w)), height(std::max(0, h)),
      data(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill) {}

// Reads the packed 0xAARRGGBB word and drops alpha, so 0x80FF8000 gives rgb(255, 128, 0).
Color Pixels::colorAt(int x, int y) const {
    std::uint32_t v = at(x, y);
    return rgb((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

namespace {

// A cairo surface over an opaque picture's own memory (what DCs paint onto).
cairo_surface_t* wrapSurface(Pixels& p) {
    // The surface shares the picture's memory, so what cairo paints lands directly in Pixels, and
    // the picture must outlive the surface. The stride is width*4 because each pixel is one 32-bit
    // word. Cairo treats ARGB32 as premultiplied; for opaque pixels this is the same as straight
    // alpha.
    return cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(p.data.data()),
                                               CAIRO_FORMAT_ARGB32, p.width, p.height, p.width * 4);
}

// A premultiplied copy of a picture with straight alpha (what is drawn from).
cairo_surface_t* premultipliedCopy(const Pixels& p) {
    // The caller owns the returned surface and must destroy it. Cairo requires the flush before
    // its memory is written directly and mark_dirty afterwards.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, p.width, p.height);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y) {
        // Rows are addressed with cairo's own stride, which may be wider than width*4.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t v = p.at(x, y);
            std::uint32_t a = v >> 24;
            // Each channel is scaled by alpha; for example alpha 128 and red 255 give 255*128/255
            // = 128.
            std::uint32_t r = ((v >> 16) & 0xFF) * a / 255;
            std::uint32_t g = ((v >> 8) & 0xFF) * a / 255;
            std::uint32_t b = (v & 0xFF) * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// Stream callback for cairo's PNG writer. It appends each chunk to the std::string passed as the
// closure and always reports success.
cairo_status_t writeBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

bool decodePng(const std::string& bytes, Pixels& out) {
    // Only data of at least 8 bytes with "PNG" at bytes 1 to 3 is handed to the decoder. On any
    // failure `out` is left as it was.
    if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) return false;
    os::PictureData picture;
    // At its own size (a reduction covering the largest size is none).
    if (os::decodePicture(bytes, INT_MAX, INT_MAX, picture) != os::PictureResult::ok) return false;
    out.width = picture.width;
    out.height = picture.height;
    out.data = std::move(picture.pixels);
    return true;
}

// Empty pictures are refused. The straight-alpha pixels are premultiplied first, because cairo's
// writer reads its own ARGB32 format. `bytes` is cleared even when writing later fails.
bool encodePng(const Pixels& pixels, std::string& bytes) {
    if (pixels.width <= 0 || pixels.height <= 0) return false;
    cairo_surface_t* s = premultipliedCopy(pixels);
    bytes.clear();
    cairo_status_t st = cairo_surface_write_to_png_stream(s, writeBytes, &bytes);
    cairo_surface_destroy(s);
    return st == CAIRO_STATUS_SUCCESS;
}

// ---- objects ----------------------------------------------------------------------------------

bool Pen::createPen(int style, int width, Color color) {
    // The width is clamped to at least 1, so a width of 0 or less strokes one pixel wide. This
    // always succeeds.
    style_ = style;
    width_ = std::max(1, width);
    color_ = color;
    valid_ = true;
    return true;
}

// Clearing the hollow flag turns a previously hollow brush back into a solid one.
bool Brush::createSolidBrush(Color color) {
    color_ = color;
    hollow_ = false;
    valid_ = true;
    return true;
}

// The colour is left as it was; painting code skips hollow brushes entirely.
bool Brush::createHollowBrush() {
    hollow_ = true;
    valid_ = true;
    return true;
}

bool Font::createFontIndirect(const LogFont& lf) {
    lf_ = lf;
    valid_ = true;
    return true;
}

bool Font::createPointFont(int pointTenths, const std::wstring& faceName) {
    LogFont lf;
    // Tenths of a point become pixels at 96 per inch, stored negative. For example, 90 gives
    // -lround(90*96/720) = -12.
    lf.height = -static_cast<int>(std::lround(pointTenths * 96.0 / 720.0));
    lf.faceName = faceName;
    return createFontIndirect(lf);
}

// The sign of the stored height is ignored. A height of zero means 12 pixels, so metrics and text
// drawing never work with a zero height.
int Font::pixelHeight() const {
    int h = std::abs(lf_.height);
    return h == 0 ? 12 : h;
}

const Font& defaultGuiFont() {
    // Built once on first use: 9 points, which is 12 pixels.
    static Font font = [] {
        Font f;
        f.createPointFont(90, L"宋体");
        return f;
    }();
    return font;
}

bool Bitmap::createBitmap(int width, int height) {
    // A size of zero or less fails and keeps the previous pixels. Otherwise a fresh picture is
    // made with the Pixels constructor's default fill.
    if (width <= 0 || height <= 0) return false;
    pixels_ = std::make_shared<Pixels>(width, height);
    return true;
}

bool Bitmap::attach(HBitmap pixels) {
    // Takes shared ownership of the handle; a null handle empties the bitmap and returns false.
    pixels_ = std::move(pixels);
    return pixels_ != nullptr;
}

bool Bitmap::loadBitmap(int resourceId) {
    // On failure the bitmap keeps whatever pixels it had.
    HBitmap b = loadBitmapResource(resourceId);
    if (!b) return false;
    pixels_ = b;
    return true;
}

// ---- recorder -----------------------------------------------------------------------------

std::wstring Recorder::text() const {
    // Joins the recorded lines with newlines and adds no trailing newline, so an empty recorder
    // gives an empty string.
    std::wstring out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (i) out += L'\n';
        out += lines_[i];
    }
    return out;
}

std::vector<std::wstring> Recorder::linesOf(const std::wstring& call) const {
    std::vector<std::wstring> out;
    for (const auto& l : lines_) {
        // Lines from memory DCs carry a "mem: " prefix, which is skipped for matching but kept in
        // the returned line.
        std::wstring body = l.rfind(L"mem: ", 0) == 0 ? l.substr(5) : l;
        // The call must be the whole first word: "arc" matches "arc 0,0,9,9 ..." but not "arcTo
        // ...".
        if (body.rfind(call, 0) == 0 && (body.size() == call.size() || body[call.size()] == L' '))
            out.push_back(l);
    }
    return out;
}

// ---- text metrics ----------------------------------------------------------------------------

int charAdvance(wchar_t c, int h) {
    // Fixed-width text model. Characters below U+0100 and those in U+FF61 to U+FFDC take half the
    // height (at least 1); all others take the full height. With h = 12, 'A' is 6 and a CJK
    // character is 12.
    if (h <= 0) h = 12;
    bool half = c < 0x100 || (c >= 0xFF61 && c <= 0xFFDC);
    return half ? std::max(1, h / 2) : h;
}

int textWidth(const std::wstring& text, int h) {
    // Sums the model advances, so "ab" at height 12 is 12 wide.
    int w = 0;
    for (wchar_t c : text) w += charAdvance(c, h);
    return w;
}

// ---- device context ------------------------------------------------------------------------

struct DC::State {
    // The snapshot keeps copies of the objects in effect and also the pointers that selectObject
    // hands back as the previous selection; restoreDC puts both back.
    Pen pen;
    Brush brush;
    Font font;
    Pen* selPen;
    Brush* selBrush;
    Font* selFont;
    Color textColor;
    Color bkColor;
    int bkMode;
    int stretchMode;
    int arcDirection;
    Point windowOrg;
    Point pos;
};

namespace {

Pen& stockPen() {
    // The stock objects are function-local statics shared by every DC. Their addresses are what
    // selectObject first returns, so callers can select them back.
    static Pen p(PS_SOLID, 1, rgb(0, 0, 0));
    return p;
}
Brush& stockBrush() {
    static Brush b(rgb(255, 255, 255));
    return b;
}
Font& stockFont() {
    static Font f = defaultGuiFont();
    return f;
}
Bitmap& stockBitmap() {
    // A 1x1 picture that a new memory DC starts on, so its surface is set before any bitmap is
    // selected.
    static Bitmap b = [] {
        Bitmap bm;
        bm.createBitmap(1, 1);
        return bm;
    }();
    return b;
}

// Formats "x,y" for the recorded lines; rc formats "left,top,right,bottom".
std::wstring pt(int x, int y) {
    return std::to_wstring(x) + L"," + std::to_wstring(y);
}
std::wstring rc(const Rect& r) {
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right) + L"," +
           std::to_wstring(r.bottom);
}

void setColor(cairo_t* cr, Color c) {
    // Colours are always opaque; each 0–255 channel is mapped to cairo's 0–1 range.
    cairo_set_source_rgb(cr, redOf(c) / 255.0, greenOf(c) / 255.0, blueOf(c) / 255.0);
}

} // namespace

DC::DC() {
    // Every DC starts with copies of the stock pen, brush and font, and with its selection
    // pointers aimed at those same stock objects.
    pen_ = stockPen();
    brush_ = stockBrush();
    font_ = stockFont();
    selPen_ = &stockPen();
    selBrush_ = &stockBrush();
    selFont_ = &stockFont();
}

DC::~DC() = default;

// A null recorder means nothing is recorded and a null surface means nothing is painted. The
// offset is added to every logical point, and an empty clip means the whole surface.
void DC::setTargets(std::shared_ptr<Recorder> recorder, HBitmap surface, Point deviceOffset, Rect clip) {
    recorder_ = std::move(recorder);
    surface_ = std::move(surface);
    deviceOffset_ = deviceOffset;
    clip_ = clip;
}

bool DC::createCompatibleDC(DC* ref) {
    // A DC becomes a memory DC only once. It shares the reference DC's recorder, so its lines
    // appear in the same log with a "mem: " prefix; with no reference DC nothing is recorded.
    if (memory_) return false;
    memory_ = true;
    recorder_ = ref ? ref->recorder_ : nullptr;
    surface_ = stockBitmap().handle();
    selBitmap_ = &stockBitmap();
    deviceOffset_ = {};
    clip_ = {};
    record(L"createCompatibleDC");
    return true;
}

bool DC::createCompatibleBitmap(DC*, Bitmap& bitmap, int width, int height) {
    // The DC arguments play no part; the bitmap gets plain new pixels of the given size.
    return bitmap.createBitmap(width, height);
}

void DC::record(const std::wstring& line) const {
    if (recorder_) recorder_->add(memory_ ? L"mem: " + line : line);
}

Color DC::setTextColor(Color c) {
    // Each setter returns the previous value, so a caller can put it back afterwards.
    return std::exchange(textColor_, c);
}
Color DC::setBkColor(Color c) {
    return std::exchange(bkColor_, c);
}
int DC::setBkMode(int mode) {
    return std::exchange(bkMode_, mode);
}
int DC::setStretchBltMode(int mode) {
    return std::exchange(stretchMode_, mode);
}
int DC::setArcDirection(int dir) {
    return std::exchange(arcDirection_, dir);
}

Pen* DC::selectObject(Pen* pen) {
    // Null selects nothing and returns nullptr. The DC draws with its own copy, so later changes
    // to the caller's object have no effect until it is selected again. The pointer is kept only
    // to be returned as the old selection.
    if (!pen) return nullptr;
    Pen* old = selPen_;
    selPen_ = pen;
    pen_ = *pen;
    return old;
}
Brush* DC::selectObject(Brush* brush) {
    if (!brush) return nullptr;
    Brush* old = selBrush_;
    selBrush_ = brush;
    brush_ = *brush;
    return old;
}
Font* DC::selectObject(Font* font) {
    if (!font) return nullptr;
    Font* old = selFont_;
    selFont_ = font;
    font_ = *font;
    return old;
}
void DC::selectOwnFont(const Font& font) {
    // Copies the font into a member the DC owns, so the selection does not depend on how long the
    // caller's font object lives.
    ownFont_ = font;
    selectObject(&ownFont_);
}
Bitmap* DC::selectObject(Bitmap* bitmap) {
    // Only memory DCs take bitmaps, and only valid ones. Afterwards the surface is the bitmap's
    // shared pixels, so drawing changes the bitmap itself.
    if (!memory_ || !bitmap || !bitmap->isValid()) return nullptr;
    Bitmap* old = selBitmap_;
    selBitmap_ = bitmap;
    surface_ = bitmap->handle();
    record(L"selectBitmap " + std::to_wstring(bitmap->size().cx) + L"x" + std::to_wstring(bitmap->size().cy));
    return old;
}

Point DC::setWindowOrg(int x, int y) {
    Point old = windowOrg_;
    windowOrg_ = {x, y};
    return old;
}

Point DC::toDevice(Point p) const {
    // Subtracts the window origin and adds the device offset. With origin (10,5) and offset
    // (100,0), the point (12,7) becomes (102,2).
    return {p.x - windowOrg_.x + deviceOffset_.x, p.y - windowOrg_.y + deviceOffset_.y};
}
Rect DC::toDevice(const Rect& r) const {
    Point a = toDevice(r.topLeft());
    // Only moves the rectangle; its width and height are kept, even when they are negative.
    return Rect{a.x, a.y, a.x + r.width(), a.y + r.height()};
}

Rect DC::getClipBox() const {
    // Uses the clip, or the whole surface when there is no clip, and maps it back to logical
    // coordinates. With clip 0,0,50,50, offset (100,0) and origin (0,0), the result is
    // -100,0,-50,50. With neither a clip nor a surface, the result is empty.
    Rect dev = clip_;
    if (dev.isEmpty() && surface_) dev = Rect{0, 0, surface_->width, surface_->height};
    if (dev.isEmpty()) return Rect{};
    Point o{windowOrg_.x - deviceOffset_.x, windowOrg_.y - deviceOffset_.y};
    dev.offset(o.x, o.y);
    return dev;
}

int DC::saveDC() {
    // Pushes a full snapshot and returns the new depth as its id, so the first save returns 1.
    auto s = std::make_shared<State>(State{pen_, brush_, font_, selPen_, selBrush_, selFont_, textColor_,
                                           bkColor_, bkMode_, stretchMode_, arcDirection_, windowOrg_, pos_});
    saved_.push_back(s);
    return static_cast<int>(saved_.size());
}

bool DC::restoreDC(int savedId) {
    if (saved_.empty()) return false;
    // A positive id n selects the nth save; a negative id -k counts back from the newest, so with
    // three saves -1 selects the third. An id of 0, or one beyond the stack, wraps or overflows
    // past the end and fails below with nothing changed.
    std::size_t idx = savedId < 0 ? saved_.size() - static_cast<std::size_t>(-savedId)
                                  : static_cast<std::size_t>(savedId) - 1;
    if (idx >= saved_.size()) return false;
    const State& s = *saved_[idx];
    pen_ = s.pen;
    brush_ = s.brush;
    font_ = s.font;
    selPen_ = s.selPen;
    selBrush_ = s.selBrush;
    selFont_ = s.selFont;
    textColor_ = s.textColor;
    bkColor_ = s.bkColor;
    bkMode_ = s.bkMode;
    stretchMode_ = s.stretchMode;
    arcDirection_ = s.arcDirection;
    windowOrg_ = s.windowOrg;
    pos_ = s.pos;
    // The restored snapshot and every later one are dropped.
    saved_.resize(idx);
    return true;
}

namespace {

// Text drawing fills the font caches of cairo and fontconfig; they are emptied when the
// process ends, so that leak checkers see no memory left behind.
void releaseFontCachesAtExit() {
    // The flag makes the exit handler be registered only once, however many text lines are drawn.
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::atexit([] {
        cairo_debug_reset_static_data();
        FcFini();
    });
}

} // namespace

void DC::paintSurface(const std::function<void(void*)>& paint) const {
    // Without a surface, or with an empty one, the paint callback never runs, so a recording-only
    // DC just logs. The cairo context is handed to the callback as void*.
    if (!surface_ || surface_->width <= 0 || surface_->height <= 0) return;
    cairo_surface_t* s = wrapSurface(*surface_);
    cairo_t* cr = cairo_create(s);
    // Shapes are drawn without smoothing, pixel for pixel as the system draws them.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    if (!clip_.isEmpty()) {
        // The clip is applied in device coordinates, as stored by setTargets.
        cairo_rectangle(cr, clip_.left, clip_.top, clip_.width(), clip_.height());
        cairo_clip(cr);
    }
    paint(cr);
    cairo_destroy(cr);
    // Flushing writes cairo's pending work back into the Pixels memory before the surface is
    // released.
    cairo_surface_flush(s);
    cairo_surface_destroy(s);
}

std::wstring DC::penText() const {
    // A style other than dash or dot is reported as solid, giving for example
    // "pen=solid/1/#000000".
    if (pen_.style() == PS_NULL) return L"pen=null";
    const wchar_t* st = pen_.style() == PS_DASH ? L"dash" : pen_.style() == PS_DOT ? L"dot" : L"solid";
    return std::wstring(L"pen=") + st + L"/" + std::to_wstring(pen_.width()) + L"/" + colorText(pen_.color());
}
std::wstring DC::brushText() const {
    if (brush_.isHollow()) return L"brush=null";
    return L"brush=" + colorText(brush_.color());
}
std::wstring DC::fontText() const {
    // Produces, for example, font="name"/12/400, with the height taken from pixelHeight.
    const LogFont& lf = font_.logFont();
    return L"font=\"" + lf.faceName + L"\"/" + std::to_wstring(font_.pixelHeight()) + L"/" +
           std::to_wstring(lf.weight);
}

namespace {

void strokeWithPen(cairo_t* cr, const Pen& pen) {
    // A null pen discards the path, so no part of it is drawn or carried into the next drawing
    // step.
    if (pen.style() == PS_NULL) {
        cairo_new_path(cr);
        return;
    }
    setColor(cr, pen.color());
    cairo_set_line_width(cr, pen.width());
    if (pen.style() == PS_DASH) {
        // Dashes are 6 pixels on and 2 off, dots 1 on and 1 off. The dash is reset after stroking
        // so later strokes are solid.
        double d[] = {6, 2};
        cairo_set_dash(cr, d, 2, 0);
    } else if (pen.style() == PS_DOT) {
        double d[] = {1, 1};
        cairo_set_dash(cr, d, 2, 0);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

// Offset of a pen's centre line so that odd widths fall on whole pixels.
double half(const Pen& pen) {
    // A 1-pixel line centred at x+0.5 covers exactly pixel column x; a 2-pixel line centred on the
    // boundary covers two whole columns.
    return (pen.width() % 2) ? 0.5 : 0.0;
}

} // namespace

void DC::fillRect(const Rect& r, const Brush* brush) {
    // Uses the given brush, or the selected brush when none is given. A hollow brush is still
    // recorded but nothing is painted. Normalizing lets reversed corners fill.
    Brush b = brush ? *brush : brush_;
    record(L"fillRect " + rc(r) + L" " + (b.isHollow() ? std::wstring(L"null") : colorText(b.color())));
    if (b.isHollow()) return;
    Rect d = toDevice(r);
    d.normalize();
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        setColor(cr, b.color());
        cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
        cairo_fill(cr);
    });
}

void DC::fillSolidRect(const Rect& r, Color color) {
    // Paints with the given colour whatever brush is selected.
    Brush b(color);
    record(L"fillSolidRect " + rc(r) + L" " + colorText(color));
    Rect d = toDevice(r);
    d.normalize();
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        setColor(cr, color);
        cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
        cairo_fill(cr);
    });
    bkColor_ = color; // the system's solid fill leaves the background colour set
}

void DC::frameRect(const Rect& r, const Brush* brush) {
    Brush b = brush ? *brush : brush_;
    // Draws a 1-pixel border on the outermost rows and columns inside the rectangle: the +0.5 and
    // -1 keep the stroke on pixels left to right-1 and top to bottom-1.
    record(L"frameRect " + rc(r) + L" " + colorText(b.color()));
    if (b.isHollow()) return;
    Rect d = toDevice(r);
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        setColor(cr, b.color());
        cairo_set_line_width(cr, 1);
        cairo_rectangle(cr, d.left + 0.5, d.top + 0.5, d.width() - 1, d.height() - 1);
        cairo_stroke(cr);
    });
}

bool DC::rectangle(const Rect& r) {
    // Fills the whole rectangle, then outlines it with the pen. The right and bottom edges are
    // excluded: 0,0,10,10 with a 1-pixel pen strokes 0.5 to 9.5, so the outline covers pixels 0
    // and 9.
    record(L"rectangle " + rc(r) + L" " + penText() + L" " + brushText());
    Rect d = toDevice(r);
    d.normalize();
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        if (!brush_.isHollow()) {
            setColor(cr, brush_.color());
            cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
            cairo_fill(cr);
        }
        double o = half(pen_);
        cairo_rectangle(cr, d.left + o, d.top + o, d.width() - 1, d.height() - 1);
        strokeWithPen(cr, pen_);
    });
    return true;
}

bool DC::ellipse(const Rect& r) {
    record(L"ellipse " + rc(r) + L" " + penText() + L" " + brushText());
    Rect d = toDevice(r);
    d.normalize();
    // An empty box is recorded but nothing is drawn.
    if (d.isEmpty()) return true;
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        cairo_save(cr);
        // A unit circle is scaled to radii of (width-1)/2, at least 0.5; the box 0,0,10,10 gives
        // centre (5,5) and radius 4.5. Cairo keeps the path in device space, so after the restore
        // the pen width is not scaled.
        cairo_translate(cr, (d.left + d.right) / 2.0, (d.top + d.bottom) / 2.0);
        cairo_scale(cr, std::max(0.5, (d.width() - 1) / 2.0), std::max(0.5, (d.height() - 1) / 2.0));
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
        if (!brush_.isHollow()) {
            setColor(cr, brush_.color());
            cairo_fill_preserve(cr);
        }
        strokeWithPen(cr, pen_);
    });
    return true;
}

Point DC::moveTo(int x, int y) {
    // Positions stay in logical coordinates and are mapped only when drawing. The previous
    // position is returned.
    Point old = pos_;
    pos_ = {x, y};
    record(L"moveTo " + pt(x, y));
    return old;
}

bool DC::lineTo(int x, int y) {
    record(L"lineTo " + pt(pos_.x, pos_.y) + L"->" + pt(x, y) + L" " + penText());
    Point a = toDevice(pos_), b = toDevice(Point{x, y});
    // The current position advances even when there is no surface to paint on.
    pos_ = {x, y};
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        double o = half(pen_);
        cairo_move_to(cr, a.x + o, a.y + o);
        cairo_line_to(cr, b.x + o, b.y + o);
        strokeWithPen(cr, pen_);
    });
    return true;
}

bool DC::polyline(const Point* pts, int count) {
    // Fewer than two points, or none, fail without recording anything.
    if (!pts || count < 2) return false;
    std::wstring line = L"polyline";
    for (int i = 0; i < count; ++i) line += L" " + pt(pts[i].x, pts[i].y);
    record(line + L" " + penText());
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        double o = half(pen_);
        for (int i = 0; i < count; ++i) {
            Point d = toDevice(pts[i]);
            if (i == 0)
                cairo_move_to(cr, d.x + o, d.y + o);
            else
                cairo_line_to(cr, d.x + o, d.y + o);
        }
        strokeWithPen(cr, pen_);
    });
    return true;
}

bool DC::polygon(const Point* pts, int count) {
    if (!pts || count < 2) return false;
    std::wstring line = L"polygon";
    for (int i = 0; i < count; ++i) line += L" " + pt(pts[i].x, pts[i].y);
    record(line + L" " + penText() + L" " + brushText());
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        double o = half(pen_);
        for (int i = 0; i < count; ++i) {
            Point d = toDevice(pts[i]);
            if (i == 0)
                cairo_move_to(cr, d.x + o, d.y + o);
            else
                cairo_line_to(cr, d.x + o, d.y + o);
        }
        cairo_close_path(cr);
        // The path is closed so the outline joins the last point to the first. Even-odd filling
        // leaves alternate regions of a self-crossing polygon unfilled.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        if (!brush_.isHollow()) {
            setColor(cr, brush_.color());
            cairo_fill_preserve(cr);
        }
        strokeWithPen(cr, pen_);
    });
    return true;
}

bool DC::arc(const Rect& box, Point start, Point end) {
    record(L"arc " + rc(box) + L" " + pt(start.x, start.y) + L" " + pt(end.x, end.y) + L" " +
           (arcDirection_ == AD_CLOCKWISE ? L"cw " : L"ccw ") + penText());
    Rect d = toDevice(box);
    d.normalize();
    if (d.isEmpty()) return true;
    Point s = toDevice(start), e = toDevice(end);
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        // The ellipse lies inside the box, its right and bottom edges excluded.
        double cx = (d.left + d.right) / 2.0, cy = (d.top + d.bottom) / 2.0;
        double rx = std::max(0.5, (d.width() - 1) / 2.0), ry = std::max(0.5, (d.height() - 1) / 2.0);
        // Start and end points give only angles from the centre, scaled by the radii, so they need
        // not lie on the ellipse.
        double a1 = std::atan2((s.y - cy) / ry, (s.x - cx) / rx);
        double a2 = std::atan2((e.y - cy) / ry, (e.x - cx) / rx);
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        // With y downwards, counter-clockwise on the screen is decreasing angle.
        if (arcDirection_ == AD_CLOCKWISE)
            cairo_arc(cr, 0, 0, 1, a1, a2 <= a1 ? a2 + 2 * M_PI : a2);
        else
            cairo_arc_negative(cr, 0, 0, 1, a1, a2 >= a1 ? a2 - 2 * M_PI : a2);
        cairo_restore(cr);
        strokeWithPen(cr, pen_);
    });
    return true;
}

bool DC::drawFocusRect(const Rect& r) {
    // Always drawn as a black dotted 1-pixel frame; the selected pen plays no part.
    record(L"drawFocusRect " + rc(r));
    Rect d = toDevice(r);
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        setColor(cr, rgb(0, 0, 0));
        cairo_set_line_width(cr, 1);
        double dash[] = {1, 1};
        cairo_set_dash(cr, dash, 2, 0);
        cairo_rectangle(cr, d.left + 0.5, d.top + 0.5, d.width() - 1, d.height() - 1);
        cairo_stroke(cr);
    });
    return true;
}

// ---- text ------------------------------------------------------------------------------------

Size DC::getTextExtent(const std::wstring& text) const {
    // Measured with the fixed-width model, not with real glyphs, so "ab" at height 12 is 12x12.
    int h = font_.pixelHeight();
    return {textWidth(text, h), h};
}

bool DC::getTextMetrics(TextMetrics& tm) const {
    int h = font_.pixelHeight();
    tm.height = h;
    // Descent is an eighth of the height: height 12 gives descent 1 and ascent 11, matching the
    // baseline used by drawTextLine.
    tm.descent = h / 8;
    tm.ascent = h - tm.descent;
    tm.aveCharWidth = std::max(1, h / 2);
    tm.maxCharWidth = h;
    tm.weight = font_.logFont().weight;
    return true;
}

// Draws one line at (x, y) top-left: characters at their deterministic advances; the
// character at index underline (if >= 0) gets an underline.
void DC::drawTextLine(const std::wstring& shown, int underline, int x, int y) {
    // Each character is placed at its model advance, so the drawn text matches getTextExtent
    // whatever the font's own glyph widths are.
    int h = font_.pixelHeight();
    Point d = toDevice(Point{x, y});
    int width = textWidth(shown, h);
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        // In OPAQUE mode the background box spans the model width and the full height.
        if (bkMode_ == OPAQUE) {
            setColor(cr, bkColor_);
            cairo_rectangle(cr, d.x, d.y, width, h);
            cairo_fill(cr);
        }
        const LogFont& lf = font_.logFont();
        releaseFontCachesAtExit();
        cairo_font_options_t* smooth = cairo_font_options_create();
        // Text is smoothed, unlike shapes, which paintSurface draws without smoothing.
        cairo_font_options_set_antialias(smooth, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options(cr, smooth);
        cairo_font_options_destroy(smooth);
        // The face is fixed; only slant and a bold-or-normal weight are taken from the LogFont.
        cairo_select_font_face(cr, "WenQuanYi Micro Hei",
                               lf.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                               lf.weight >= FW_SEMIBOLD ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, h);
        setColor(cr, textColor_);
        // The baseline sits h - h/8 below the top, the same as the ascent reported by
        // getTextMetrics.
        double baseline = d.y + (h - h / 8);
        int cx = d.x;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            wchar_t c = shown[i];
            int adv = charAdvance(c, h);
            // Spaces draw nothing but still advance.
            if (c != L' ') {
                std::string u = toUtf8(std::wstring(1, c));
                cairo_move_to(cr, cx, baseline);
                cairo_show_text(cr, u.c_str());
            }
            // Underlines the marked character, or every character when the font itself is
            // underlined, 1.5 pixels below the baseline.
            if (static_cast<int>(i) == underline || lf.underline) {
                cairo_set_line_width(cr, 1);
                cairo_move_to(cr, cx, baseline + 1.5);
                cairo_line_to(cr, cx + adv, baseline + 1.5);
                cairo_stroke(cr);
            }
            cx += adv;
        }
    });
}

bool DC::textOut(int x, int y, const std::wstring& text) {
    // Records position, quoted text, font, colour and background before drawing.
    record(L"textOut " + pt(x, y) + L" " + quoteText(text) + L" " + fontText() + L" color=" +
           colorText(textColor_) + L" bk=" +
           (bkMode_ == TRANSPARENT ? std::wstring(L"transparent") : colorText(bkColor_)));
    drawTextLine(text, -1, x, y);
    return true;
}

namespace {

// Removes prefix characters: "&x" -> "x" (underlined), "&&" -> "&". Returns the index of
// the underlined character or -1.
std::wstring stripPrefix(const std::wstring& text, int& underline) {
    std::wstring out;
    underline = -1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != L'&' && underline < 0) underline = static_cast<int>(out.size());
        }
        out += text[i];
    }
    return out;
}

} // namespace

std::vector<std::wstring> DC::splitLines(const std::wstring& text, int maxWidth, bool wordBreak) const {
    // Carriage returns are dropped and '\n' forces a break. At least one line, possibly empty, is
    // always returned. Wrapping is skipped when maxWidth is zero or less.
    std::vector<std::wstring> lines;
    int h = font_.pixelHeight();
    std::wstring cur;
    auto flush = [&] {
        lines.push_back(cur);
        cur.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r') continue;
        if (c == L'\n') {
            flush();
            continue;
        }
        // Wraps when adding c would exceed maxWidth. At height 12 with maxWidth 24, "ab cd"
        // becomes "ab" and "cd", because adding 'd' to "ab c" makes 30.
        if (wordBreak && maxWidth > 0 && !cur.empty() && textWidth(cur + c, h) > maxWidth) {
            // Break after the last blank when there is one, else between characters.
            std::size_t blank = cur.find_last_of(L' ');
            // Breaking at a blank is done only when the incoming character is below U+0100, so
            // wide characters break between characters.
            if (blank != std::wstring::npos && c < 0x100) {
                std::wstring rest = cur.substr(blank + 1);
                cur.erase(blank);
                flush();
                cur = rest;
            } else {
                flush();
            }
            // A space that caused the break is not carried to the start of the new line.
            if (c == L' ') continue;
        }
        cur += c;
    }
    flush();
    return lines;
}

int DC::drawText(const std::wstring& text, Rect& rect, unsigned format) {
    int h = font_.pixelHeight();
    int underline = -1;
    // Prefixes are stripped unless DT_NOPREFIX is set. A single line drops line breaks instead of
    // splitting on them.
    std::wstring plain = (format & DT_NOPREFIX) ? text : stripPrefix(text, underline);
    bool single = (format & DT_SINGLELINE) != 0;
    std::vector<std::wstring> lines;
    if (single) {
        std::wstring one;
        for (wchar_t c : plain)
            if (c != L'\r' && c != L'\n') one += c;
        lines.push_back(one);
    } else {
        lines = splitLines(plain, rect.width(), (format & DT_WORDBREAK) != 0);
    }
    if ((format & DT_END_ELLIPSIS) && single) {
        std::wstring& l = lines[0];
        if (textWidth(l, h) > rect.width()) {
            while (!l.empty() && textWidth(l + L"...", h) > rect.width()) l.pop_back();
            l += L"...";
            // The underline is dropped when it would fall on the dots or on a removed character.
            if (underline >= static_cast<int>(l.size()) - 3) underline = -1;
        }
    }
    int widest = 0;
    for (const auto& l : lines) widest = std::max(widest, textWidth(l, h));
    int total = h * static_cast<int>(lines.size());
    // DT_CALCRECT only sizes the rectangle to the widest line and the total height, and neither
    // records nor draws anything.
    if (format & DT_CALCRECT) {
        rect.right = rect.left + widest;
        rect.bottom = rect.top + total;
        return total;
    }
    record(L"drawText " + rc(rect) + L" " + quoteText(text) + L" flags=" + std::to_wstring(format) + L" " +
           fontText() + L" color=" + colorText(textColor_) + L" bk=" +
           (bkMode_ == TRANSPARENT ? std::wstring(L"transparent") : colorText(bkColor_)));
    int y = rect.top;
    // Vertical centring and bottom alignment apply only to single-line text.
    if (single && (format & DT_VCENTER))
        y = rect.top + (rect.height() - h) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect.bottom - h;
    Rect saveClip = clip_;
    bool visible = true;
    // Unless DT_NOCLIP is set, the clip is narrowed to the text rectangle in device coordinates
    // while drawing, and restored afterwards. An empty intersection means nothing is drawn, though
    // the call is still recorded.
    if (!(format & DT_NOCLIP)) {
        Rect d = toDevice(rect);
        d.normalize();
        Rect c = clip_.isEmpty() ? d : clip_.intersect(d);
        visible = !c.isEmpty();
        clip_ = c;
    }
    for (std::size_t i = 0; visible && i < lines.size(); ++i) {
        int w = textWidth(lines[i], h);
        int x = rect.left;
        // Alignment is worked out per line from that line's model width.
        if (format & DT_CENTER)
            x = rect.left + (rect.width() - w) / 2;
        else if (format & DT_RIGHT)
            x = rect.right - w;
        // Only the first line can carry the prefix underline.
        drawTextLine(lines[i], i == 0 ? underline : -1, x, y);
        y += h;
    }
    clip_ = saveClip;
    return total;
}

bool DC::drawStateText(const Rect& r, const std::wstring& text, unsigned flags) {
    // The disabled look is a highlight copy offset by (1,1) with the shadow colour drawn over it.
    // The background mode is forced to transparent, and both the text colour and the mode are
    // restored afterwards.
    record(L"drawStateText " + rc(r) + L" " + quoteText(text) + (flags & DSS_DISABLED ? L" disabled" : L""));
    int underline = -1;
    std::wstring plain = stripPrefix(text, underline);
    Color saved = textColor_;
    int savedMode = bkMode_;
    bkMode_ = TRANSPARENT;
    if (flags & DSS_DISABLED) {
        textColor_ = sysColor(COLOR_BTNHIGHLIGHT);
        drawTextLine(plain, underline, r.left + 1, r.top + 1);
        textColor_ = sysColor(COLOR_BTNSHADOW);
    }
    drawTextLine(plain, underline, r.left, r.top);
    textColor_ = saved;
    bkMode_ = savedMode;
    return true;
}

// ---- pictures into the DC ----------------------------------------------------------------------

bool DC::drawPixels(const Pixels& pixels, const Rect& dest, const std::wstring& what) {
    // The call is recorded even when nothing is drawn. The picture is scaled to the destination
    // with bilinear filtering and blended over the surface using its alpha.
    record(L"drawImage " + rc(dest) + L" " + what);
    if (pixels.width <= 0 || pixels.height <= 0 || dest.isEmpty()) return true;
    Rect d = toDevice(dest);
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        cairo_surface_t* src = premultipliedCopy(pixels);
        cairo_save(cr);
        cairo_translate(cr, d.left, d.top);
        cairo_scale(cr, static_cast<double>(d.width()) / pixels.width,
                    static_cast<double>(d.height()) / pixels.height);
        cairo_set_source_surface(cr, src, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(src);
    });
    return true;
}

namespace {

Pixels greyed(const Pixels& in) {
    Pixels out = in;
    for (auto& v : out.data) {
        std::uint32_t a = v >> 24;
        std::uint32_t r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
        // Luminance uses weights of 30, 59 and 11 percent, and is then halved and lifted into
        // 128–255: black becomes 128 and white 255. Alpha is kept.
        std::uint32_t y = (r * 30 + g * 59 + b * 11) / 100;
        y = 128 + y / 2; // lighter grey
        v = (a << 24) | (y << 16) | (y << 8) | y;
    }
    return out;
}

} // namespace

bool DC::drawIcon(Point p, const Icon& icon) {
    // Draws the icon at its own size.
    if (!icon) return false;
    Size s = icon.size();
    return drawState(p, s, icon, DSS_NORMAL);
}

bool DC::drawState(Point p, Size size, const Icon& icon, unsigned flags) {
    if (!icon) return false;
    // A size of zero or less means the icon's own size.
    if (size.cx <= 0 || size.cy <= 0) size = icon.size();
    record(L"drawIcon " + pt(p.x, p.y) + L" id=" + std::to_wstring(icon.resourceId) + L" " +
           std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy) +
           ((flags & DSS_DISABLED) ? L" disabled" : L""));
    // The recorder is set aside so drawPixels adds no drawImage line; only the drawIcon line is
    // logged.
    auto saved = recorder_;
    recorder_.reset();
    if (flags & DSS_DISABLED)
        drawPixels(greyed(*icon.pixels), rectOf(p.x, p.y, size.cx, size.cy), L"");
    else
        drawPixels(*icon.pixels, rectOf(p.x, p.y, size.cx, size.cy), L"");
    recorder_ = saved;
    return true;
}

bool DC::bitBlt(int x, int y, int width, int height, DC* src, int sx, int sy, unsigned rop) {
    // Same source and destination size, so the call is recorded as bitBlt and copied without
    // stretching.
    return stretchBlt(x, y, width, height, src, sx, sy, width, height, rop);
}

bool DC::stretchBlt(int x, int y, int width, int height, DC* src, int sx, int sy, int sw, int sh, unsigned) {
    if (!src) return false;
    bool stretch = width != sw || height != sh;
    record(std::wstring(stretch ? L"stretchBlt " : L"bitBlt ") + rc(rectOf(x, y, width, height)) + L" from " +
           rc(rectOf(sx, sy, sw, sh)) + (stretch ? L" mode=" + std::to_wstring(stretchMode_) : L""));
    // The call is recorded first; with no surface on either side, an empty source or a zero-sized
    // destination, nothing is copied.
    if (!surface_ || !src->surface_ || sw <= 0 || sh <= 0 || width == 0 || height == 0) return true;
    Point sd = src->toDevice(Point{sx, sy});
    Rect d = toDevice(rectOf(x, y, width, height));
    // Copy the source region first (the source may be this very surface).
    Pixels region(sw, sh);
    for (int j = 0; j < sh; ++j)
        for (int i = 0; i < sw; ++i) {
            int px = sd.x + i, py = sd.y + j;
            // Source pixels outside the source surface keep the region's default fill. Copied
            // pixels are forced opaque.
            if (px >= 0 && py >= 0 && px < src->surface_->width && py < src->surface_->height)
                region.data[static_cast<std::size_t>(j) * sw + i] = src->surface_->at(px, py) | 0xFF000000u;
        }
    paintSurface([&](void* p) {
        auto* cr = static_cast<cairo_t*>(p);
        cairo_surface_t* s = premultipliedCopy(region);
        cairo_save(cr);
        cairo_rectangle(cr, d.left, d.top, d.width(), d.height());
        cairo_clip(cr);
        cairo_translate(cr, d.left, d.top);
        cairo_scale(cr, static_cast<double>(d.width()) / sw, static_cast<double>(d.height()) / sh);
        cairo_set_source_surface(cr, s, 0, 0);
        // Nearest-pixel sampling is used unless a stretch is done in HALFTONE mode.
        cairo_pattern_set_filter(cairo_get_source(cr), stretch && stretchMode_ == HALFTONE
                                                           ? CAIRO_FILTER_BILINEAR
                                                           : CAIRO_FILTER_NEAREST);
        // The SOURCE operator replaces destination pixels instead of blending over them.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_surface_destroy(s);
    });
    return true;
}

// ---- recording and raster DCs ------------------------------------------------------------------

RecordingDC::RecordingDC(std::shared_ptr<Recorder> rec) {
    // With no surface, this DC only records.
    setTargets(std::move(rec), nullptr);
}

RasterDC::RasterDC(int width, int height, Color background, std::shared_ptr<Recorder> rec) {
    // At least 1x1, filled with the background packed as opaque 0xFFRRGGBB.
    auto px = std::make_shared<Pixels>(std::max(1, width), std::max(1, height),
                                       0xFF000000u | (static_cast<std::uint32_t>(redOf(background)) << 16) |
                                           (static_cast<std::uint32_t>(greenOf(background)) << 8) |
                                           static_cast<std::uint32_t>(blueOf(background)));
    setTargets(std::move(rec), px);
}

bool RasterDC::savePng(const std::wstring& windowsPath) const {
    std::string bytes;
    // The picture is encoded to PNG in memory first; the file is written only when encoding
    // succeeds.
    if (!encodePng(pixels(), bytes)) return false;
    return os::writeFile(windowsPath, bytes) == os::Status::ok;
}

bool RasterDC::savePngLinux(const std::string& linuxPath) const {
    std::string bytes;
    if (!encodePng(pixels(), bytes)) return false;
    std::ofstream out(linuxPath, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream state after writing reports both a failed open and a failed write.
    return static_cast<bool>(out);
}

// ---- image object ---------------------------------------------------------------------------------

bool Image::load(const std::wstring& windowsPath) {
    // Clearing first means a failed read leaves no image loaded.
    pixels_.reset();
    std::string bytes;
    if (os::readFile(windowsPath, bytes) != os::Status::ok) return false;
    return loadFromBytes(bytes);
}

bool Image::loadFromBytes(const std::string& pngBytes) {
    pixels_.reset();
    fileWidth_ = fileHeight_ = 0;
    if (pngBytes.size() < 8 || pngBytes.compare(1, 3, "PNG") != 0) return false;
    os::PictureData picture;
    // The picture is reduced to fit kMaxShownSide, while fileWidth_ and fileHeight_ keep the
    // file's own size for the recorded drawImage line. On failure both sizes stay 0.
    if (os::decodePicture(pngBytes, kMaxShownSide, kMaxShownSide, picture) != os::PictureResult::ok) return false;
    auto px = std::make_shared<Pixels>();
    px->width = picture.width;
    px->height = picture.height;
    px->data = std::move(picture.pixels);
    pixels_ = px;
    fileWidth_ = picture.fileWidth;
    fileHeight_ = picture.fileHeight;
    return true;
}

bool Image::hasAlpha() const {
    // True if any pixel is not fully opaque; an image with no pixels gives false.
    if (!pixels_) return false;
    for (auto v : pixels_->data)
        if ((v >> 24) != 0xFF) return true;
    return false;
}

bool Image::draw(DC& dc, const Rect& dest) const {
    // Nothing loaded means false, with nothing recorded or drawn.
    if (!pixels_) return false;
    return dc.drawPixels(*pixels_, dest, std::to_wstring(fileWidth_) + L"x" + std::to_wstring(fileHeight_));
}

} // namespace ui
