// The writers of plotted sheets: cairo for PDF, PostScript and pictures (PNG, JPEG through
// libjpeg), and the text formats HPGL/2 and classic DWF.
#include "render.h"

#include "cad/command_line.h"
#include "cad/text.h"
#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"
#include "os/picture.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <zlib.h>

#include <clipper.hpp>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <tuple>

namespace cad::plot {

namespace {

// How many times sheets were drawn (see sheetsDrawn).
std::atomic<std::uint64_t> drawings{0};

// ---- shared cairo resources ----

// The family of the plot face.
constexpr const char* kPlotFamily = "WenQuanYi Micro Hei";

cairo_font_face_t*& faceSlot() {
    static cairo_font_face_t* face = nullptr;
    return face;
}

// The plot face at the size that measures advances (see faceGlyph).
cairo_scaled_font_t*& measureSlot() {
    static cairo_scaled_font_t* font = nullptr;
    return font;
}

// Faces that have the characters the plot face lacks, found by fontconfig, each with its
// scaled font that measures advances. Filled under the lock of faceGlyph; a slot once
// filled stays as it is, so that a face a glyph names is read without the lock.
struct FallbackFace {
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* measure = nullptr;
    std::string family;
};
constexpr std::size_t kFallbackFaces = 16;
struct FallbackFaces {
    std::array<FallbackFace, kFallbackFaces> slots;
    std::size_t used = 0;
};
FallbackFaces& fallbackFaces() {
    static FallbackFaces faces;
    return faces;
}

// The plot face and the fallback faces in bold, italic or both (a face that has the style, else
// the face itself made bold or slanted by the font engine), each with its scaled font that
// finds its glyphs; made on first use, under their own lock.
struct StyledFace {
    cairo_font_face_t* face = nullptr;
    cairo_scaled_font_t* measure = nullptr;
    // Italic from a face without an italic style: the glyphs slanted by this much (the x of a
    // point grows by it times its height above the baseline).
    double slant = 0.0;
};
struct StyledFaces {
    std::mutex mutex;
    std::map<std::pair<int, int>, StyledFace> faces; // (face, style): style 1 bold, 2 italic, 3 both
};
// Never destroyed: the release at exit (registered before its first use) empties it.
StyledFaces& styledFaces() {
    static auto* faces = new StyledFaces;
    return *faces;
}

// The installed outline fonts in fontconfig's order of preference for sans-serif text, read
// once (null when fontconfig has none). Used under the lock of faceGlyph.
FcFontSet*& preferredFontsSlot() {
    static FcFontSet* fonts = nullptr;
    return fonts;
}

// The font caches of cairo and fontconfig are emptied when the process ends, so that leak
// checkers see nothing left behind.
void releaseAtExit() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    std::atexit([] {
        FallbackFaces& fallback = fallbackFaces();
        for (std::size_t i = 0; i < fallback.used; ++i) {
            if (fallback.slots[i].measure) cairo_scaled_font_destroy(fallback.slots[i].measure);
            if (fallback.slots[i].face) cairo_font_face_destroy(fallback.slots[i].face);
            fallback.slots[i] = FallbackFace();
        }
        fallback.used = 0;
        for (auto& [key, styled] : styledFaces().faces) {
            if (styled.measure) cairo_scaled_font_destroy(styled.measure);
            if (styled.face) cairo_font_face_destroy(styled.face);
        }
        styledFaces().faces.clear();
        if (preferredFontsSlot()) FcFontSetDestroy(preferredFontsSlot());
        preferredFontsSlot() = nullptr;
        if (measureSlot()) cairo_scaled_font_destroy(measureSlot());
        measureSlot() = nullptr;
        if (faceSlot()) cairo_font_face_destroy(faceSlot());
        faceSlot() = nullptr;
        cairo_debug_reset_static_data();
        FcFini();
    });
}

cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// ---- libjpeg with errors that return instead of ending the process ----

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

// A JPEG of width x height pixels whose rows row(y, rgb) fills (3 bytes a pixel); a negative dpi
// states no density.
bool encodeJpeg(int width, int height, double dpi, int quality,
                const std::function<void(int, unsigned char*)>& row, std::string& out) {
    jpeg_compress_struct info;
    JpegError err;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<unsigned char> samples(std::size_t(std::max(width, 0)) * 3);
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    err.mgr.emit_message = jpegQuiet;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (dpi >= 0) {
        info.density_unit = 1; // dots per inch
        info.X_density = UINT16(std::lround(std::clamp(dpi, 1.0, 65535.0)));
        info.Y_density = info.X_density;
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        row(int(info.next_scanline), samples.data());
        JSAMPROW r = samples.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return true;
}

bool encodeJpeg(const std::vector<unsigned char>& rgb, int width, int height, double dpi, std::string& out) {
    return encodeJpeg(
        width, height, dpi, 90,
        [&](int y, unsigned char* row) {
            std::memcpy(row, rgb.data() + std::size_t(y) * std::size_t(width) * 3, std::size_t(width) * 3);
        },
        out);
}

// ---- PNG density ----

std::uint32_t crc32(const unsigned char* data, std::size_t n) {
    static std::uint32_t table[256];
    static bool ready = false;
    if (!ready) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putBig(std::string& s, std::uint32_t v) {
    s += char(v >> 24), s += char(v >> 16), s += char(v >> 8), s += char(v);
}

// Puts a pHYs chunk (pixels per metre) after the header chunk of a PNG.
void addPngDensity(std::string& png, double dpi) {
    const std::size_t afterHeader = 8 + 4 + 4 + 13 + 4;
    if (png.size() < afterHeader || png.compare(12, 4, "IHDR") != 0) return;
    std::uint32_t ppm = std::uint32_t(std::lround(dpi / 0.0254));
    std::string body = "pHYs";
    putBig(body, ppm);
    putBig(body, ppm);
    body += char(1);
    std::string chunk;
    putBig(chunk, 9);
    chunk += body;
    putBig(chunk, crc32(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
    png.insert(afterHeader, chunk);
}

// ---- drawing with cairo ----

StyledFace styledFace(int face, int style);
FaceGlyph glyphIn(cairo_scaled_font_t* font, wchar_t ch);

void setTextFont(cairo_t* cr) {
    cairo_set_font_face(cr, static_cast<cairo_font_face_t*>(plotFontFace()));
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

// The face of a glyph (0: the plot face, k: the k-th fallback face) at the size that makes
// the plot face's capitals one unit tall: a text's height is the height of its capitals.
// Measured once on the "H" (flat top, on the baseline).
// In a style (1 bold, 2 italic, 3 both), the face of that style. The size is scaled by scale.
void setTextFontAtCapitalHeight(cairo_t* cr, int face = 0, int style = 0, double scale = 1.0) {
    setTextFont(cr);
    double slant = 0.0;
    if (style != 0) {
        StyledFace styled = styledFace(face, style);
        cairo_set_font_face(cr, styled.face);
        slant = styled.slant;
    } else if (face > 0) {
        cairo_set_font_face(cr, fallbackFaces().slots[std::size_t(face - 1)].face);
    }
    const double size = capitalScale() * scale;
    cairo_matrix_t m;
    cairo_matrix_init(&m, size, 0.0, -slant * size, size, 0.0, 0.0);
    cairo_set_font_matrix(cr, &m);
}

// The glyphs of a text as the plot draws them: each character's glyph of the plot face, placed
// along the baseline by characterAdvance, the measure by which texts are laid out (in text
// heights, the unit of the text's own axes), with the characters and their clusters so that
// readers of a PDF get the text back. Control characters advance but draw nothing.
// A text's glyphs come in runs of one face each: the plot face, or a fallback face for the
// characters it lacks.
struct PlacedText {
    int face = 0;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::string utf8;
};

// In a style, each glyph is the styled face's own for the character where it has one.
std::vector<PlacedText> placeGlyphs(const std::wstring& text, int style = 0) {
    std::vector<PlacedText> runs;
    double x = 0.0;
    for (wchar_t ch : text) {
        FaceGlyph g = faceGlyph(ch);
        if (g.measured && unsigned(ch) >= 0x20) {
            if (runs.empty() || runs.back().face != g.face) runs.push_back(PlacedText{g.face, {}, {}, {}});
            PlacedText& placed = runs.back();
            std::string bytes = os::toUtf8(std::wstring(1, ch));
            unsigned long index = g.index;
            if (style != 0) {
                FaceGlyph own = glyphIn(styledFace(g.face, style).measure, ch);
                if (own.measured && own.index != 0) index = own.index;
            }
            placed.glyphs.push_back(cairo_glyph_t{index, x, 0.0});
            placed.clusters.push_back(cairo_text_cluster_t{int(bytes.size()), 1});
            placed.utf8 += bytes;
        }
        x += characterAdvance(ch);
    }
    return runs;
}

// The style a text is drawn in: 1 bold, 2 italic, 3 both.
int styleOf(const SheetItem& item) {
    return (item.bold ? 1 : 0) | (item.italic ? 2 : 0);
}

// Paper coordinates to device coordinates: (x s, (height - y) s); lines are at least
// minWidth device units wide; pictures are shown with pixelsPerUnit pixels a paper unit, and
// with keepsJpeg a JPEG picture goes into the output as JPEG data (a PDF carries it as it is).
// With a grid, the points of lines fall on it (device units): a file then writes no more digits
// than the device shows.
struct ToDevice {
    double s;
    double height;
    double minWidth = 0.0;
    double pixelsPerUnit = 0.0;
    bool keepsJpeg = false;
    Rgb paper{255, 255, 255};
    double grid = 0.0;
    bool joinStrokes = false; // strokes drawn alike are joined (see StrokeJoiner)
    double x(double px) const { return px * s; }
    double y(double py) const { return (height - py) * s; }
    double onGrid(double v) const { return grid > 0 ? std::nearbyint(v / grid) * grid : v; }
    double gx(double px) const { return onGrid(x(px)); }
    double gy(double py) const { return onGrid(y(py)); }
};

// ---- pictures of raster images ----

// A decoded picture as a cairo surface that owns its pixels: the 0xAARRGGBB words are cairo's
// ARGB32 once multiplied by their alpha, or RGB24 when every pixel is opaque, so that a large
// picture is held once. Null when cairo cannot take it.
cairo_surface_t* surfaceOf(os::PictureData&& picture) {
    if (picture.width <= 0 || picture.height <= 0) return nullptr;
    if (cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, picture.width) != picture.width * 4)
        return nullptr;
    auto* pixels = new std::vector<std::uint32_t>(std::move(picture.pixels));
    bool opaque = true;
    for (std::uint32_t& v : *pixels) {
        std::uint32_t a = v >> 24;
        if (a == 255) continue;
        opaque = false;
        v = (a << 24) | (((v >> 16) & 255) * a / 255) << 16 | (((v >> 8) & 255) * a / 255) << 8 |
            ((v & 255) * a / 255);
    }
    cairo_surface_t* s = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels->data()), opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
        picture.width, picture.height, picture.width * 4);
    static cairo_user_data_key_t owner;
    auto release = [](void* p) { delete static_cast<std::vector<std::uint32_t>*>(p); };
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_set_user_data(s, &owner, pixels, release) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        delete pixels;
        return nullptr;
    }
    return s;
}

// Gives a surface a JPEG as the data the PDF carries for it (in place of its pixels, which
// then serve only outputs that need pixels).
void attachJpeg(cairo_surface_t* s, std::string&& jpeg) {
    auto* kept = new std::string(std::move(jpeg));
    if (cairo_surface_set_mime_data(
            s, CAIRO_MIME_TYPE_JPEG, reinterpret_cast<const unsigned char*>(kept->data()), kept->size(),
            [](void* p) { delete static_cast<std::string*>(p); }, kept) != CAIRO_STATUS_SUCCESS)
        delete kept;
}

// Gives an opaque surface its own pixels as JPEG data (a picture that came as a JPEG and was
// reduced or adjusted goes into the PDF as a JPEG again, not as its pixels inflated).
void attachEncoded(cairo_surface_t* s) {
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_RGB24) return;
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int w = cairo_image_surface_get_width(s), stride = cairo_image_surface_get_stride(s);
    std::string jpeg;
    bool encoded = encodeJpeg(
        w, cairo_image_surface_get_height(s), -1, 92,
        [&](int y, unsigned char* row) {
            for (int x = 0; x < w; ++x) {
                std::uint32_t px;
                std::memcpy(&px, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
                row[3 * x] = (px >> 16) & 255, row[3 * x + 1] = (px >> 8) & 255, row[3 * x + 2] = px & 255;
            }
        },
        jpeg);
    if (encoded) attachJpeg(s, std::move(jpeg));
}

struct LoadedPicture {
    cairo_surface_t* surface = nullptr;
    bool cutShort = false;
    bool jpeg = false; // the file is a JPEG
};

// A picture file read (a regular file within the bound of a picture file) and decoded reduced
// to cover maxWidth x maxHeight. With keepJpeg a picture that comes as a JPEG carries JPEG data
// for the PDF, and any other keeps its pixels alone, which the PDF holds without loss: a plain
// JPEG that is not reduced and decodes clean (nothing damaged that libjpeg went past) its own
// bytes; any other JPEG its decoded pixels encoded again. Unless wholePixels asks for the
// pixels at the size shown (adjusted copies are made of them), a JPEG carried as it is is
// decoded at an eighth of its size, whose pixels stand for it where pixels are needed.
LoadedPicture readPicture(const std::wstring& path, int maxWidth, int maxHeight, bool keepJpeg,
                          bool wholePixels) {
    std::string bytes;
    if (path.empty() || os::readRegularFile(path, os::kMaxPictureFileBytes, bytes) != os::Status::ok)
        return {};
    os::PictureHeader header;
    if (os::readPictureHeader(bytes, header) != os::PictureResult::ok) return {};
    int w = 0, h = 0;
    os::reducedSize(header.width, header.height, maxWidth, maxHeight, w, h);
    const bool asItIs = keepJpeg && header.plainJpeg && w == header.width && h == header.height;
    const bool checkedSmall = asItIs && !wholePixels;
    os::PictureData picture;
    if (os::decodePicture(bytes, checkedSmall ? std::max(1, w / 8) : maxWidth,
                          checkedSmall ? std::max(1, h / 8) : maxHeight, picture) != os::PictureResult::ok)
        return {};
    if (asItIs && !picture.damaged) {
        cairo_surface_t* s = surfaceOf(std::move(picture));
        if (s) attachJpeg(s, std::move(bytes));
        return {s, false, true};
    }
    // A damaged JPEG is written again from its pixels, decoded at the size shown.
    if (checkedSmall && os::decodePicture(bytes, maxWidth, maxHeight, picture) != os::PictureResult::ok)
        return {};
    bytes = {};
    const bool cutShort = picture.cutShort;
    cairo_surface_t* s = surfaceOf(std::move(picture));
    if (s && keepJpeg && header.jpeg) attachEncoded(s);
    return {s, cutShort, header.jpeg};
}

// An image's brightness, contrast and fade (0 to 100) applied to its picture's colours, each
// channel v from 0 to 255: contrast scales it about the middle by contrast / 50 (0 flat grey,
// 50 unchanged, 100 doubled), brightness then adds (brightness - 50) / 50 of the whole range
// (0 black, 100 white), and fade blends the result towards the paper by fade / 100 (100: the
// picture vanishes into the paper).
struct Adjustment {
    int brightness = 50, contrast = 50, fade = 0;
    bool plain() const { return brightness == 50 && contrast == 50 && fade == 0; }
    auto key() const { return std::tuple(brightness, contrast, fade); }
    unsigned char apply(int v, int paper) const {
        double x = (v - 127.5) * (contrast / 50.0) + 127.5 + (brightness - 50) / 50.0 * 255.0;
        x = std::clamp(x, 0.0, 255.0);
        x += (paper - x) * (fade / 100.0);
        return static_cast<unsigned char>(std::lround(std::clamp(x, 0.0, 255.0)));
    }
};

// A copy of a picture's surface with its colours adjusted (straight colours adjusted, alpha
// kept), or null.
cairo_surface_t* adjustedCopy(cairo_surface_t* base, const Adjustment& a, const Rgb& paper) {
    cairo_surface_flush(base);
    const int w = cairo_image_surface_get_width(base), h = cairo_image_surface_get_height(base);
    const int stride = cairo_image_surface_get_stride(base);
    const bool opaque = cairo_image_surface_get_format(base) == CAIRO_FORMAT_RGB24;
    const unsigned char* data = cairo_image_surface_get_data(base);
    unsigned char table[3][256];
    for (int v = 0; v < 256; ++v)
        table[0][v] = a.apply(v, paper.r), table[1][v] = a.apply(v, paper.g),
        table[2][v] = a.apply(v, paper.b);
    os::PictureData copy;
    copy.width = w, copy.height = h;
    copy.pixels.resize(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t px;
            std::memcpy(&px, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
            unsigned alpha = opaque ? 255 : px >> 24;
            auto straight = [&](int shift) {
                unsigned c = (px >> shift) & 255;
                return int(alpha == 0 ? 0 : alpha == 255 ? c : std::min(255u, (c * 255 + alpha / 2) / alpha));
            };
            copy.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] =
                (alpha << 24) | std::uint32_t(table[0][straight(16)]) << 16 |
                std::uint32_t(table[1][straight(8)]) << 8 | table[2][straight(0)];
        }
    return surfaceOf(std::move(copy));
}
// The grid of the vector files, in points: an eighth of a point (576 dpi), as fine as the
// devices' 600 dpi, and a binary fraction that the library keeps exactly.
constexpr double kVectorGrid = 0.125;

// The pictures of one drawing of a sheet, each file decoded once (a JPEG that would go into a
// PDF as it is and turns out damaged, twice): at the largest size any of its images is shown at
// (within what the sheet granted each), and scaled by cairo for the others; each brightness,
// contrast and fade an image of it asks for is a copy made once. A file that cannot be decoded
// is said once on the command line and draws nothing; so is one cut short, which draws the rows
// it holds.
class Pictures {
public:
    Pictures(const Sheet& sheet, const ToDevice& d) : keepsJpeg_(d.keepsJpeg), paper_(d.paper) {
        for (const SheetItem& item : sheet.items) {
            if (item.kind != SheetItem::Kind::image) continue;
            File& f = files_[item.file];
            f.width = std::max(f.width, shown(item.u.length(), item.pixelWidth, d));
            f.height = std::max(f.height, shown(item.v.length(), item.pixelHeight, d));
            // Adjusted copies are made from the pixels of the whole picture.
            if (!adjustmentOf(item).plain()) f.adjusted = true;
        }
    }
    ~Pictures() {
        for (auto& [path, f] : files_) {
            if (f.surface) cairo_surface_destroy(f.surface);
            for (auto& [key, s] : f.looks)
                if (s) cairo_surface_destroy(s);
        }
    }
    Pictures(const Pictures&) = delete;
    Pictures& operator=(const Pictures&) = delete;

    cairo_surface_t* get(const SheetItem& item) {
        auto it = files_.find(item.file);
        if (it == files_.end()) return nullptr;
        File& f = it->second;
        if (!f.tried) {
            f.tried = true;
            // A picture adjusted anywhere is decoded whole once: its pixels serve every image, the
            // adjusted copies are made of them.
            LoadedPicture loaded = readPicture(item.file, f.width, f.height, keepsJpeg_, f.adjusted);
            f.surface = loaded.surface;
            f.jpeg = loaded.jpeg;
            const std::wstring quoted = L"The picture \"" + item.file + L"\"";
            if (!f.surface)
                reportLine(quoted + L" cannot be decoded; its frame is plotted in its place.");
            else if (loaded.cutShort)
                reportLine(quoted + L" ends before its last rows; the rows it holds are plotted.");
        }
        const Adjustment a = adjustmentOf(item);
        if (!f.surface || a.plain()) return f.surface;
        auto look = f.looks.find(a.key());
        if (look == f.looks.end()) {
            // The copy of a JPEG goes into a PDF as a JPEG; that of a lossless picture as pixels.
            cairo_surface_t* s = adjustedCopy(f.surface, a, paper_);
            if (s && keepsJpeg_ && f.jpeg) attachEncoded(s);
            look = f.looks.emplace(a.key(), s).first;
        }
        return look->second;
    }

private:
    static Adjustment adjustmentOf(const SheetItem& item) {
        return {std::clamp(item.brightness, 0, 100), std::clamp(item.contrast, 0, 100),
                std::clamp(item.fade, 0, 100)};
    }
    // The pixels a side is shown with on this drawing, within what the sheet granted.
    static int shown(double length, int granted, const ToDevice& d) {
        int want = int(std::ceil(std::min(length * d.pixelsPerUnit, 1e9)));
        return std::max(1, granted > 0 ? std::min(want, granted) : want);
    }
    struct File {
        int width = 1, height = 1;
        bool tried = false;
        bool adjusted = false;
        bool jpeg = false; // the file is a JPEG
        cairo_surface_t* surface = nullptr;
        std::map<std::tuple<int, int, int>, cairo_surface_t*> looks;
    };
    bool keepsJpeg_;
    Rgb paper_;
    std::map<std::wstring, File> files_;
};

// Adds an elliptical arc to the path as cairo's curves: the unit circle's arc under the
// matrix of the arc's axes. False, with nothing added, for an arc seen edge-on or not finite,
// and for one whose axes reach far beyond any paper (cairo would divide it by that size): its
// samples, taken for the view, draw it instead.
bool addArc(cairo_t* cr, const SheetArc& arc, const ToDevice& d) {
    if (!std::isfinite(arc.start) || !std::isfinite(arc.sweep)) return false;
    constexpr double kLargestAxis = 1e6; // device units: metres of paper
    if (!(std::max(std::hypot(arc.u.x, arc.u.y), std::hypot(arc.v.x, arc.v.y)) * d.s <= kLargestAxis)) return false;
    cairo_matrix_t axes;
    cairo_matrix_init(&axes, arc.u.x * d.s, -arc.u.y * d.s, arc.v.x * d.s, -arc.v.y * d.s, d.x(arc.center.x),
                      d.y(arc.center.y));
    cairo_matrix_t inverse = axes;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_t device;
    cairo_get_matrix(cr, &device);
    cairo_transform(cr, &axes);
    cairo_new_sub_path(cr);
    if (arc.sweep >= 0)
        cairo_arc(cr, 0, 0, 1, arc.start, arc.start + arc.sweep);
    else
        cairo_arc_negative(cr, 0, 0, 1, arc.start, arc.start + arc.sweep);
    cairo_set_matrix(cr, &device);
    return true;
}

using Path = std::vector<Point2d>;
std::optional<std::vector<Path>> textOutline(const SheetItem& item, double tolerance, const ClipBox& box);

// The room the outlines of a sheet's texts take their points from: what is left of the plot's
// budget. A text whose outline does not fit is left out, with those after it, and one line
// says so.
class OutlineRoom {
public:
    explicit OutlineRoom(const Sheet& sheet) : left_(sheet.outlineRoom), limit_(sheet.outlineRoom) {}
    ~OutlineRoom() {
        if (cut_)
            reportLine(L"The outlines of the plot's texts passed " + std::to_wstring(limit_) +
                       L" points; the texts after them were left out.");
    }
    OutlineRoom(const OutlineRoom&) = delete;
    OutlineRoom& operator=(const OutlineRoom&) = delete;
    bool full() const { return cut_; }
    // Takes the points of a text's outline; false (and full) when they do not fit.
    bool take(const std::vector<std::vector<Point2d>>& rings) {
        std::uint64_t points = 0;
        for (const auto& r : rings) points += r.size();
        if (cut_ || points > left_) return !(cut_ = true);
        left_ -= points;
        return true;
    }

private:
    std::uint64_t left_, limit_;
    bool cut_ = false;
};

bool sameClip(const ClipBox& a, const ClipBox& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

// Continuous strokes that are drawn alike: colour and width.
bool strokedAlike(const SheetItem& a, const SheetItem& b) {
    return a.color == b.color && a.width == b.width && a.dashes.empty() && b.dashes.empty();
}

void setColor(cairo_t* cr, const Rgb& c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void addPolyline(cairo_t* cr, const std::vector<Point2d>& path, const ToDevice& d) {
    if (path.empty()) return;
    cairo_move_to(cr, d.gx(path[0].x), d.gy(path[0].y));
    for (std::size_t i = 1; i < path.size(); ++i) cairo_line_to(cr, d.gx(path[i].x), d.gy(path[i].y));
    if (path.size() == 1) cairo_line_to(cr, d.gx(path[0].x), d.gy(path[0].y));
}

// True when the points that sample an arc (within half a device pixel of it) are fewer numbers
// to write than the arc as the library's curves (a start and a curve of three points for each
// quarter turn at most): small circles go as a few lines.
bool samplesAreShorter(const SheetArc& arc, const std::vector<std::vector<Point2d>>& paths) {
    if (paths.size() != 1 || paths.front().empty()) return false;
    double quarters = std::ceil(std::fabs(arc.sweep) / (kPi / 2));
    return double(paths.front().size()) < 1.0 + 3.0 * std::max(quarters, 1.0);
}

// The strokes of a sheet and the clips of its items. In a file of vectors, consecutive
// continuous strokes drawn alike under one clip go to cairo as one path and one stroke, and a
// clip stays in force while the items keep it: the file then holds a path of many pieces in
// place of a state change and a stroke for each, and the library keeps one operation for them.
// What is drawn stays the same: an opaque colour painted twice over a place paints it once. A
// dashed stroke stays by itself: the library works out the dashes of a stroke at once, as many
// as its pieces hold. A picture strokes each item by itself: its rasteriser spends more than in
// proportion on one path of many pieces that cross each other.
class StrokeJoiner {
public:
    StrokeJoiner(cairo_t* cr, const ToDevice& d, bool join) : cr_(cr), d_(d), join_(join) {}
    ~StrokeJoiner() { end(); }
    StrokeJoiner(const StrokeJoiner&) = delete;
    StrokeJoiner& operator=(const StrokeJoiner&) = delete;

    // Puts the clip of the next item in force (one save level of its own): its box, and each
    // layer of its region.
    void clipTo(const SheetItem& item) {
        const ClipBox& c = item.clip;
        if (clip_ && sameClip(*clip_, c) && region_ == item.region.get()) return;
        flush();
        if (clip_) cairo_restore(cr_);
        cairo_save(cr_);
        cairo_rectangle(cr_, d_.x(c.x0), d_.y(c.y1), (c.x1 - c.x0) * d_.s, (c.y1 - c.y0) * d_.s);
        cairo_clip(cr_);
        if (item.region) {
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            for (const ClipLayer& layer : item.region->layers) {
                // Inverted: the box around the rings makes what lies outside them the inside.
                if (layer.inverted)
                    cairo_rectangle(cr_, d_.x(c.x0) - 1, d_.y(c.y1) - 1, (c.x1 - c.x0) * d_.s + 2,
                                    (c.y1 - c.y0) * d_.s + 2);
                for (const auto& ring : layer.rings) {
                    if (ring.size() < 3) continue;
                    cairo_move_to(cr_, d_.x(ring[0].x), d_.y(ring[0].y));
                    for (std::size_t i = 1; i < ring.size(); ++i) cairo_line_to(cr_, d_.x(ring[i].x), d_.y(ring[i].y));
                    cairo_close_path(cr_);
                }
                cairo_clip(cr_);
            }
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
        }
        clip_ = &c;
        region_ = item.region.get();
    }

    void add(const SheetItem& item) {
        const std::size_t points = pointsOf(item);
        if (stroke_ && (!join_ || !strokedAlike(*stroke_, item) || points_ + points > kJoinedPoints)) flush();
        if (!stroke_) stroke_ = &item;
        points_ += points;
        if (!item.arc || samplesAreShorter(*item.arc, item.paths) || !addArc(cr_, *item.arc, d_))
            for (const auto& path : item.paths) addPolyline(cr_, path, d_);
        for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2) {
            cairo_move_to(cr_, d_.gx(item.pairs[i].x), d_.gy(item.pairs[i].y));
            cairo_line_to(cr_, d_.gx(item.pairs[i + 1].x), d_.gy(item.pairs[i + 1].y));
        }
    }

    // Strokes what is joined so far.
    void flush() {
        if (!stroke_) return;
        const SheetItem& item = *stroke_;
        setColor(cr_, item.color);
        cairo_set_line_width(cr_, std::max(item.width * d_.s, d_.minWidth));
        if (!item.dashes.empty()) {
            // The format's own dash array; each path begins the pattern anew.
            std::vector<double> dashes;
            for (double v : item.dashes) dashes.push_back(v * d_.s);
            cairo_set_dash(cr_, dashes.data(), int(dashes.size()), item.dashOffset * d_.s);
        }
        cairo_stroke(cr_);
        if (!item.dashes.empty()) cairo_set_dash(cr_, nullptr, 0, 0.0);
        stroke_ = nullptr;
        points_ = 0;
    }

    // Strokes what is joined and leaves the last clip.
    void end() {
        flush();
        if (clip_) cairo_restore(cr_);
        clip_ = nullptr;
    }

private:
    // Points of one joined stroke at most (as many as the sheet joins into one item), so that a
    // reader of the file never meets one path of a whole sheet.
    static constexpr std::size_t kJoinedPoints = std::size_t(1) << 14;

    static std::size_t pointsOf(const SheetItem& item) {
        std::size_t n = item.pairs.size();
        for (const auto& path : item.paths) n += path.size();
        return n;
    }

    cairo_t* cr_;
    const ToDevice& d_;
    bool join_;
    const ClipBox* clip_ = nullptr;     // the clip in force, if any
    const ClipRegion* region_ = nullptr; // and its region
    const SheetItem* stroke_ = nullptr; // the first of the strokes joined so far
    std::size_t points_ = 0;            // their points
};

// The largest em, in device units, at which texts are drawn in their face: font engines refuse
// sizes from 65,536 pixels to the em, and a refusal would end the drawing of the sheet; 8,192
// device units are more than a text shown whole on any paper needs.
constexpr double kMaxGlyphEm = 8192.0;

// Draws a text. One within what the font engine takes is drawn as text, in its face; a larger
// one (a text far larger than the paper, shown through a small window) as the outlines of its
// glyphs cut to its clip; a text of no extent or of numbers that are not finite draws nothing.
// False when its glyphs could not be had.
bool drawText(cairo_t* cr, const SheetItem& item, const ToDevice& d, OutlineRoom& room) {
    cairo_matrix_t m;
    cairo_matrix_init(&m, d.s * item.dir.x, -d.s * item.dir.y, -d.s * item.up.x, d.s * item.up.y,
                      d.x(item.pos.x), d.y(item.pos.y));
    cairo_matrix_t inverse = m;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return true;
    const double em = capitalScale() * std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    if (!(em <= kMaxGlyphEm)) {
        // Flattened within a quarter of a device unit.
        if (room.full()) return true;
        std::optional<std::vector<Path>> rings = textOutline(item, 0.25 / d.s, item.clip);
        if (!rings) return false;
        if (!room.take(*rings)) return true;
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
        for (const Path& ring : *rings) {
            addPolyline(cr, ring, d);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
        return true;
    }
    cairo_set_matrix(cr, &m);
    for (const PlacedText& placed : placeGlyphs(item.text, styleOf(item))) {
        setTextFontAtCapitalHeight(cr, placed.face, styleOf(item));
        cairo_show_text_glyphs(cr, placed.utf8.data(), int(placed.utf8.size()), placed.glyphs.data(),
                               int(placed.glyphs.size()), placed.clusters.data(), int(placed.clusters.size()),
                               cairo_text_cluster_flags_t(0));
    }
    return true;
}

// Draws the items of a sheet in their order; false when a text could not be drawn (cairo's own
// errors are in its status).
bool drawItems(cairo_t* cr, const Sheet& sheet, const ToDevice& d) {
    ++drawings;
    Pictures pictures(sheet, d);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    StrokeJoiner strokes(cr, d, d.joinStrokes);
    OutlineRoom room(sheet);
    bool whole = true;
    for (const SheetItem& item : sheet.items) {
        strokes.clipTo(item);
        if (item.kind == SheetItem::Kind::stroke) {
            strokes.add(item);
            continue;
        }
        strokes.flush();
        cairo_save(cr);
        setColor(cr, item.color);
        switch (item.kind) {
        case SheetItem::Kind::stroke:
            break;
        case SheetItem::Kind::fill:
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            for (const auto& ring : item.paths) {
                if (ring.size() < 2) continue;
                addPolyline(cr, ring, d);
                cairo_close_path(cr);
            }
            cairo_fill(cr);
            break;
        case SheetItem::Kind::text:
            whole = drawText(cr, item, d, room) && whole;
            break;
        case SheetItem::Kind::image: {
            cairo_surface_t* pic = pictures.get(item);
            if (!pic) break;
            int pw = cairo_image_surface_get_width(pic), ph = cairo_image_surface_get_height(pic);
            if (pw <= 0 || ph <= 0) break;
            // The clip boundary: what lies within the ring, or (inverted) what lies within the
            // picture's outline and outside the ring.
            if (item.imageClip.size() >= 3) {
                cairo_new_path(cr);
                auto ring = [&](const std::vector<Point2d>& points) {
                    cairo_move_to(cr, d.x(points[0].x), d.y(points[0].y));
                    for (std::size_t i = 1; i < points.size(); ++i)
                        cairo_line_to(cr, d.x(points[i].x), d.y(points[i].y));
                    cairo_close_path(cr);
                };
                if (item.imageClipInverted)
                    ring({item.origin, item.origin + item.u, item.origin + item.u + item.v,
                          item.origin + item.v});
                ring(item.imageClip);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_clip(cr);
            }
            cairo_matrix_t m;
            cairo_matrix_init(&m, d.s * item.u.x / pw, -d.s * item.u.y / pw, -d.s * item.v.x / ph,
                              d.s * item.v.y / ph, d.x(item.origin.x + item.v.x),
                              d.y(item.origin.y + item.v.y));
            cairo_matrix_t check = m;
            if (cairo_matrix_invert(&check) != CAIRO_STATUS_SUCCESS) break;
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, pic, 0, 0);
            cairo_rectangle(cr, 0, 0, pw, ph);
            cairo_fill(cr);
            break;
        }
        }
        cairo_restore(cr);
    }
    strokes.end();
    return whole;
}

Status finish(cairo_surface_t* surface, cairo_t* cr) {
    cairo_status_t s = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    if (s == CAIRO_STATUS_SUCCESS) s = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    return s == CAIRO_STATUS_SUCCESS ? Status::ok : Status::fileError;
}

// ---- the PDF pass ----
//
// Every PDF is made by cairo at version 1.4, which every cairo writes as its objects one after
// another ("N 0 obj" ... "endobj") and one classic cross-reference table (from 1.17.6 cairo's
// own default is 1.7, written with object streams and a cross-reference stream). rewritePdf
// then goes through the file, object by object:
// - it drops the repeated entries of a resource dictionary: cairo names a picture that a page
//   paints twice twice among the page's pictures ("/x6 6 0 R /x6 6 0 R"), which readers take
//   for a damaged dictionary;
// - with compress, it compresses the streams that have no filter at zlib's fastest level.
//   cairo compresses the streams of a PDF at zlib's default level, which takes most of the time
//   of a large sheet; a surface made while CAIRO_DEBUG_PDF is set leaves its page content, its
//   character maps and the like plain for the pass. A cairo that ignores the switch compresses
//   them itself, and the pass keeps them as they are.
// A file the pass does not find laid out so stays as cairo wrote it, a sound PDF (with the plain
// streams of a large sheet larger than it would be): the sheet is drawn once, whatever becomes
// of the pass.

// The decimal number at s[at..], skipping blanks first; false when there is none.
bool readNumber(const std::string& s, std::size_t& at, std::size_t& value) {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\n' || s[at] == '\r')) ++at;
    auto [end, ec] = std::from_chars(s.data() + at, s.data() + s.size(), value);
    if (ec != std::errc() || end == s.data() + at) return false;
    at = std::size_t(end - s.data());
    return true;
}

bool deflateFast(const char* data, std::size_t size, std::string& out) {
    z_stream z{};
    if (deflateInit(&z, Z_BEST_SPEED) != Z_OK) return false;
    const std::size_t start = out.size();
    out.resize(start + deflateBound(&z, uLong(size)));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data() + start);
    z.avail_out = uInt(out.size() - start);
    const bool done = size <= std::size_t(UINT32_MAX) && deflate(&z, Z_FINISH) == Z_STREAM_END;
    out.resize(start + z.total_out);
    deflateEnd(&z);
    return done;
}

bool pdfBlank(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Blanks the repeated entries of the resource dictionaries in text[from, to) (a plain object, or
// the dictionary of a stream): in each dictionary of pictures, patterns, shadings, fonts or
// graphics states that holds names and references alone, an entry whose name came before. The
// length of the text stays as it is. A dictionary of any other form is left as it is.
void dropRepeatedResources(std::string& text, std::size_t from, std::size_t to) {
    for (const std::string kind : {"/XObject", "/Pattern", "/Shading", "/Font", "/ExtGState"}) {
        for (std::size_t at = text.find(kind, from); at != std::string::npos && at < to;
             at = text.find(kind, at + kind.size())) {
            std::size_t p = at + kind.size();
            while (p < to && pdfBlank(text[p])) ++p;
            if (text.compare(p, 2, "<<") != 0) continue;
            const std::size_t close = text.find(">>", p + 2);
            if (close == std::string::npos || close > to) continue;
            // Its entries: "/name N G R".
            struct Entry {
                std::size_t begin, end;
                std::string name;
            };
            std::vector<Entry> entries;
            bool plain = true;
            for (std::size_t q = p + 2; plain;) {
                while (q < close && pdfBlank(text[q])) ++q;
                if (q == close) break;
                if (text[q] != '/') {
                    plain = false;
                    break;
                }
                std::size_t nameEnd = q + 1;
                while (nameEnd < close && !pdfBlank(text[nameEnd]) && text[nameEnd] != '/') ++nameEnd;
                std::size_t r = nameEnd, number = 0;
                plain = readNumber(text, r, number) && readNumber(text, r, number);
                while (plain && r < close && pdfBlank(text[r])) ++r;
                plain = plain && r < close && text[r] == 'R';
                if (plain) entries.push_back({q, r + 1, text.substr(q, nameEnd - q)});
                q = r + 1;
            }
            if (!plain) continue;
            std::vector<std::string> seen;
            for (const Entry& e : entries) {
                if (std::find(seen.begin(), seen.end(), e.name) != seen.end())
                    std::fill(text.begin() + std::ptrdiff_t(e.begin), text.begin() + std::ptrdiff_t(e.end),
                              ' ');
                else
                    seen.push_back(e.name);
            }
        }
    }
}

// Rewrites a PDF of cairo's (see above). False when the file is not laid out as expected (objects
// "N 0 obj" one after the other, a stream's length in an object of its own that follows it or in
// its dictionary, one cross-reference section).
bool rewritePdf(const std::string& in, std::string& out, bool compress) {
    out.clear();
    out.reserve(compress ? in.size() / 3 : in.size());
    std::map<std::size_t, std::size_t> offsets; // object number: where it starts in out
    std::map<std::size_t, std::size_t> lengths; // length object number: the new length
    // The header up to the first object.
    std::size_t first = in.find(" 0 obj\n");
    if (first == std::string::npos) return false;
    first = in.rfind('\n', first);
    if (first == std::string::npos) return false;
    out.append(in, 0, first + 1);
    std::size_t at = first + 1;
    while (at < in.size() && in.compare(at, 5, "xref\n") != 0) {
        std::size_t number = 0, pos = at;
        if (!readNumber(in, pos, number) || in.compare(pos, 7, " 0 obj\n") != 0) return false;
        const std::size_t body = pos + 7;
        const std::size_t endobj = in.find("endobj\n", body);
        const std::size_t stream = in.find(">>\nstream\n", body);
        offsets[number] = out.size();
        if (endobj == std::string::npos) return false;
        if (stream == std::string::npos || stream > endobj) {
            // A plain object; a stream's length is written anew.
            auto it = lengths.find(number);
            if (it == lengths.end()) {
                const std::size_t start = out.size();
                out.append(in, at, endobj + 7 - at);
                dropRepeatedResources(out, start, out.size());
            } else {
                out += std::to_string(number) + " 0 obj\n   " + std::to_string(it->second) + "\nendobj\n";
            }
            at = endobj + 7;
            continue;
        }
        // A stream: its length, in its dictionary or as an object that follows.
        std::string dict = in.substr(body, stream + 3 - body);
        dropRepeatedResources(dict, 0, dict.size());
        const std::size_t key = dict.find("/Length ");
        if (key == std::string::npos) return false;
        std::size_t kpos = key + 8, value = 0;
        if (!readNumber(dict, kpos, value)) return false;
        const bool indirect = dict.compare(kpos, 4, " 0 R") == 0;
        const std::size_t data = stream + 10;
        std::size_t size = value;
        if (indirect) {
            // "\nendstream\nendobj\nM 0 obj\n   SIZE\nendobj\n", M the length's object.
            const std::string tail = "\nendstream\nendobj\n" + std::to_string(value) + " 0 obj\n";
            const std::size_t end = in.find(tail, data);
            if (end == std::string::npos) return false;
            std::size_t lpos = end + tail.size();
            if (!readNumber(in, lpos, size) || size != end - data) return false;
        }
        if (data + size > in.size() || in.compare(data + size, 18, "\nendstream\nendobj\n") != 0)
            return false;
        out.append(in, at, body - at);
        if (!compress || dict.find("/Filter") != std::string::npos) {
            out += dict;
            out.append(in, stream + 3, data + size + 18 - (stream + 3));
            at = data + size + 18;
            if (indirect) lengths[value] = size;
            continue;
        }
        std::string packed;
        if (!deflateFast(in.data() + data, size, packed)) return false;
        if (indirect)
            lengths[value] = packed.size();
        else
            dict.replace(key + 8, kpos - key - 8, std::to_string(packed.size()));
        const std::size_t open = dict.find("<<");
        if (open == std::string::npos) return false;
        dict.insert(open + 2, " /Filter /FlateDecode");
        out += dict;
        out += "stream\n";
        out += packed;
        out += "\nendstream\nendobj\n";
        at = data + size + 18;
    }
    // The cross-reference table of the objects as they now lie, and the trailer as it was.
    std::size_t pos = at + 5, zero = 1, count = 0;
    if (at >= in.size() || !readNumber(in, pos, zero) || zero != 0 || !readNumber(in, pos, count))
        return false;
    const std::size_t trailer = in.find("trailer\n", pos), startxref = in.find("startxref\n", pos);
    if (trailer == std::string::npos || startxref == std::string::npos || startxref < trailer) return false;
    if (offsets.empty() || offsets.size() + 1 != count || offsets.rbegin()->first + 1 != count) return false;
    const std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(count) + "\n0000000000 65535 f \n";
    char entry[32];
    for (const auto& [number, offset] : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        out += entry;
    }
    out.append(in, trailer, startxref - trailer);
    out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return true;
}

PdfPass& pdfPassSlot() {
    static PdfPass pass = rewritePdf;
    return pass;
}

// A PDF surface at version 1.4 (see rewritePdf); with plainStreams its streams are left without
// compression for the pass. cairo reads the switch when it makes the surface; plots run on one
// thread, and the environment is as it was after.
cairo_surface_t* pdfSurface(std::string& bytes, double width, double height, bool plainStreams) {
    static const char* const kSwitch = "CAIRO_DEBUG_PDF";
    const char* before = plainStreams ? std::getenv(kSwitch) : nullptr;
    const std::string saved = before ? before : "";
    if (plainStreams) setenv(kSwitch, "1", 1);
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(appendToString, &bytes, width, height);
    if (before)
        setenv(kSwitch, saved.c_str(), 1);
    else if (plainStreams)
        unsetenv(kSwitch);
    cairo_pdf_surface_restrict_to_version(surface, CAIRO_PDF_VERSION_1_4);
    return surface;
}

Status drawVector(const Sheet& sheet, bool pdf, bool eps, bool plainStreams, std::string& bytes) {
    const double s = 72.0 / 25.4; // points per millimetre
    double w = sheet.width * s, h = sheet.height * s;
    cairo_surface_t* surface = pdf ? pdfSurface(bytes, w, h, plainStreams)
                                   : cairo_ps_surface_create_for_stream(appendToString, &bytes, w, h);
    if (!pdf) cairo_ps_surface_set_eps(surface, eps ? 1 : 0);
    cairo_t* cr = cairo_create(surface);
    bool whole = drawItems(cr, sheet,
                           {s, sheet.height, 0.0, picturePixelsPerUnit(sheet), pdf, sheet.background, kVectorGrid, true});
    cairo_show_page(cr);
    Status result = finish(surface, cr);
    return whole ? result : Status::fileError;
}

// The points a PDF of the sheet writes when it is to be compressed fast (see rewritePdf): a
// sheet of many points, whose compression at the default level would take seconds, and without
// pictures, whose pixels cairo's own compression packs tighter. 0 for any other sheet, which is
// compressed by cairo, the smaller file.
std::size_t pointsToCompressFast(const Sheet& sheet) {
    constexpr std::size_t kManyPoints = std::size_t(1) << 18;
    std::size_t points = 0;
    for (const SheetItem& item : sheet.items) {
        if (item.kind == SheetItem::Kind::image) return 0;
        points += item.pairs.size() + item.text.size();
        if (item.arc && !samplesAreShorter(*item.arc, item.paths))
            points += 16; // as curves
        else
            for (const auto& path : item.paths) points += path.size();
    }
    return points >= kManyPoints ? points : 0;
}

Status writeVectorCairo(const Sheet& sheet, bool pdf, bool eps, std::string& bytes) {
    const std::size_t points = pdf ? pointsToCompressFast(sheet) : 0;
    const bool fast = points > 0;
    // Room for the plain file at once (a point takes some 16 bytes), up to 512 MiB: pages it does
    // not fill are never touched, and the string is not copied as it grows.
    if (fast) bytes.reserve(std::min(points * 24 + (std::size_t(1) << 20), std::size_t(1) << 29));
    Status result = drawVector(sheet, pdf, eps, fast, bytes);
    if (result != Status::ok || !pdf) return result;
    std::string rewritten;
    if (pdfPassSlot()(bytes, rewritten, fast)) bytes.swap(rewritten);
    return Status::ok;
}

// A picture of the sheet; s scales paper units to pixels. Null when it could not be drawn whole.
cairo_surface_t* paint(const Sheet& sheet, double s, const Rgb* background, bool transparent, int& width,
                       int& height) {
    width = std::max(1, int(std::lround(sheet.width * s)));
    height = std::max(1, int(std::lround(sheet.height * s)));
    cairo_surface_t* surface =
        cairo_image_surface_create(transparent ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_t* cr = cairo_create(surface);
    if (background && !transparent) {
        cairo_set_source_rgb(cr, background->r / 255.0, background->g / 255.0, background->b / 255.0);
        cairo_paint(cr);
    }
    // A picture shows every line with at least one pixel.
    bool whole = drawItems(cr, sheet, {s, sheet.height, 1.0, s, false, background ? *background : sheet.background});
    // A context in an error state drew nothing from there on: the picture is not the sheet.
    whole = whole && cairo_status(cr) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (!whole || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return surface;
}

Status pngOf(cairo_surface_t* surface, double dpi, std::string& bytes) {
    bytes.clear();
    if (cairo_surface_write_to_png_stream(surface, appendToString, &bytes) != CAIRO_STATUS_SUCCESS)
        return Status::fileError;
    if (dpi > 0) addPngDensity(bytes, dpi);
    return Status::ok;
}

// Pictures larger than this are refused rather than exhausting memory.
constexpr double kMaxPixels = 20000.0;

Status writePicture(const Sheet& sheet, bool jpeg, std::string& bytes) {
    if (sheet.width > kMaxPixels || sheet.height > kMaxPixels) return Status::fileError;
    bool transparent = !jpeg && sheet.transparentBackground;
    int w = 0, h = 0;
    cairo_surface_t* surface = paint(sheet, 1.0, &sheet.background, transparent, w, h);
    if (!surface) return Status::fileError;
    Status result = Status::ok;
    if (!jpeg) {
        result = pngOf(surface, sheet.dpi, bytes);
    } else {
        const unsigned char* data = cairo_image_surface_get_data(surface);
        int stride = cairo_image_surface_get_stride(surface);
        std::vector<unsigned char> rgb(std::size_t(w) * std::size_t(h) * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                std::uint32_t px;
                std::memcpy(&px, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
                unsigned char* o = rgb.data() + (std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3;
                o[0] = (px >> 16) & 255, o[1] = (px >> 8) & 255, o[2] = px & 255;
            }
        if (!encodeJpeg(rgb, w, h, sheet.dpi, bytes)) result = Status::fileError;
    }
    cairo_surface_destroy(surface);
    return result;
}

// ---- flattened geometry for the text formats ----

} // namespace

std::vector<Path> clipPolyline(const Path& path, const ClipBox& b) {
    std::vector<Path> out;
    Path cur;
    auto flush = [&] {
        if (cur.size() >= 2) out.push_back(cur);
        cur.clear();
    };
    for (std::size_t i = 0; i + 1 < path.size(); ++i) {
        Point2d p = path[i], q = path[i + 1];
        double t0 = 0, t1 = 1, dx = q.x - p.x, dy = q.y - p.y;
        bool keep = true;
        auto edge = [&](double pp, double qq) {
            if (pp == 0) {
                if (qq < 0) keep = false;
                return;
            }
            double t = qq / pp;
            if (pp < 0) {
                if (t > t1)
                    keep = false;
                else if (t > t0)
                    t0 = t;
            } else {
                if (t < t0)
                    keep = false;
                else if (t < t1)
                    t1 = t;
            }
        };
        edge(-dx, p.x - b.x0);
        edge(dx, b.x1 - p.x);
        edge(-dy, p.y - b.y0);
        edge(dy, b.y1 - p.y);
        if (!keep) {
            flush();
            continue;
        }
        Point2d a{p.x + t0 * dx, p.y + t0 * dy}, e{p.x + t1 * dx, p.y + t1 * dy};
        if (cur.empty() || t0 > 0) {
            flush();
            cur.push_back(a);
        }
        cur.push_back(e);
        if (t1 < 1) flush();
    }
    flush();
    return out;
}

Path clipRing(const Path& ring, const ClipBox& b) {
    Path cur = ring;
    auto pass = [&](auto inside, auto cross) {
        Path out;
        for (std::size_t i = 0; i < cur.size(); ++i) {
            Point2d p = cur[i], q = cur[(i + 1) % cur.size()];
            bool pi = inside(p), qi = inside(q);
            if (pi) out.push_back(p);
            if (pi != qi) out.push_back(cross(p, q));
        }
        cur = std::move(out);
    };
    auto atX = [](Point2d p, Point2d q, double x) {
        double t = (x - p.x) / (q.x - p.x);
        return Point2d(x, p.y + t * (q.y - p.y));
    };
    auto atY = [](Point2d p, Point2d q, double y) {
        double t = (y - p.y) / (q.y - p.y);
        return Point2d(p.x + t * (q.x - p.x), y);
    };
    pass([&](Point2d p) { return p.x >= b.x0; }, [&](Point2d p, Point2d q) { return atX(p, q, b.x0); });
    pass([&](Point2d p) { return p.x <= b.x1; }, [&](Point2d p, Point2d q) { return atX(p, q, b.x1); });
    pass([&](Point2d p) { return p.y >= b.y0; }, [&](Point2d p, Point2d q) { return atY(p, q, b.y0); });
    pass([&](Point2d p) { return p.y <= b.y1; }, [&](Point2d p, Point2d q) { return atY(p, q, b.y1); });
    return cur;
}

namespace {

// Appends a cubic curve from p0 to the ring, flattened to the tolerance where it may meet the
// box; a piece whose control points all lie beyond the box is its chord, which leaves what the
// ring covers inside the box as it is.
void flattenCurve(Path& ring, Point2d p0, Point2d p1, Point2d p2, Point2d p3, double tolerance,
                  const ClipBox& box, int depth) {
    const double x0 = std::min({p0.x, p1.x, p2.x, p3.x}), x1 = std::max({p0.x, p1.x, p2.x, p3.x});
    const double y0 = std::min({p0.y, p1.y, p2.y, p3.y}), y1 = std::max({p0.y, p1.y, p2.y, p3.y});
    const bool misses = x1 < box.x0 || x0 > box.x1 || y1 < box.y0 || y0 > box.y1;
    auto off = [&](Point2d q) {
        // Distance of q from the chord p0-p3 (or from p0 when the chord is a point).
        double cx = p3.x - p0.x, cy = p3.y - p0.y, len = std::hypot(cx, cy);
        return len > 0 ? std::fabs(cx * (q.y - p0.y) - cy * (q.x - p0.x)) / len
                       : std::hypot(q.x - p0.x, q.y - p0.y);
    };
    if (misses || depth >= 24 || std::max(off(p1), off(p2)) <= tolerance) {
        ring.push_back(p3);
        return;
    }
    auto mid = [](Point2d a, Point2d b) { return Point2d((a.x + b.x) / 2, (a.y + b.y) / 2); };
    Point2d a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3), ab = mid(a, b), bc = mid(b, c),
            m = mid(ab, bc);
    flattenCurve(ring, p0, a, ab, m, tolerance, box, depth + 1);
    flattenCurve(ring, m, bc, c, p3, tolerance, box, depth + 1);
}

// The outlines of a text's glyphs as rings in paper coordinates (filled by the non-zero rule),
// flattened to the tolerance (paper units) and cut to the box. Each glyph's path is taken at
// the origin, from the face at a size every font engine takes (an em of kOutlineEm units), and
// placed by its own offset along the baseline and scaled to the text's size: the library
// leaves out glyphs placed far beyond the surface it draws on, so that a path of the whole
// text taken at once would lose every glyph past some text heights from its start. Only what
// may meet the box is flattened finely. None when the face gives no outlines.
std::optional<std::vector<Path>> textOutline(const SheetItem& item, double tolerance, const ClipBox& box) {
    constexpr double kOutlineEm = 1000.0;
    std::vector<Path> rings;
    for (double v : {item.pos.x, item.pos.y, item.dir.x, item.dir.y, item.up.x, item.up.y})
        if (!std::isfinite(v)) return rings;
    std::vector<PlacedText> runs = placeGlyphs(item.text, styleOf(item));
    if (runs.empty()) return rings;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    bool outlined = true;
    // Glyph space (y down, kOutlineEm units a text height, from the glyph's origin) to paper.
    double along = 0.0; // the glyph's offset along the baseline, in text heights
    auto paper = [&](const cairo_path_data_t& q) {
        double u = along + q.point.x / kOutlineEm, v = -q.point.y / kOutlineEm;
        return Point2d(item.pos.x + item.dir.x * u + item.up.x * v,
                       item.pos.y + item.dir.y * u + item.up.y * v);
    };
    const ClipBox near{box.x0 - tolerance, box.y0 - tolerance, box.x1 + tolerance, box.y1 + tolerance};
    Path cur;
    auto close = [&] {
        if (cur.size() > 2) {
            Path cut = clipRing(cur, box);
            if (cut.size() > 2) rings.push_back(std::move(cut));
        }
        cur.clear();
    };
    for (PlacedText& placed : runs) {
        setTextFontAtCapitalHeight(cr, placed.face, styleOf(item), kOutlineEm);
        for (const cairo_glyph_t& glyph : placed.glyphs) {
            const cairo_glyph_t atOrigin{glyph.index, 0.0, 0.0};
            cairo_new_path(cr);
            cairo_glyph_path(cr, &atOrigin, 1);
            cairo_path_t* path = cairo_status(cr) == CAIRO_STATUS_SUCCESS ? cairo_copy_path(cr) : nullptr;
            if (!path || path->status != CAIRO_STATUS_SUCCESS) {
                if (path) cairo_path_destroy(path);
                outlined = false;
                break;
            }
            along = glyph.x;
            for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
                const cairo_path_data_t* d = &path->data[i];
                switch (d->header.type) {
                case CAIRO_PATH_MOVE_TO:
                    close();
                    cur.push_back(paper(d[1]));
                    break;
                case CAIRO_PATH_LINE_TO:
                    cur.push_back(paper(d[1]));
                    break;
                case CAIRO_PATH_CURVE_TO:
                    if (!cur.empty())
                        flattenCurve(cur, cur.back(), paper(d[1]), paper(d[2]), paper(d[3]), tolerance, near,
                                     0);
                    break;
                case CAIRO_PATH_CLOSE_PATH:
                    if (!cur.empty()) {
                        Point2d start = cur.front();
                        close();
                        cur.push_back(start);
                    }
                    break;
                }
            }
            close();
            cairo_path_destroy(path);
        }
        if (!outlined) break;
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    if (!outlined) return std::nullopt;
    return rings;
}

// What the text formats draw: clipped strokes and filled rings.
struct FlatItem {
    bool fill = false;
    bool nonZero = false;
    Rgb color;
    double width = 0.0;
    std::vector<Path> paths;
};

// Cuts what an item draws (open strokes, or rings filled by its rule) to each layer of its
// region. The region's rings are first cut to the item's box (a little larger), which leaves
// what they show within it as it is; coordinates go to Clipper in units of a millionth.
void cutToRegion(FlatItem& f, const ClipRegion& region, const ClipBox& box) {
    constexpr double kUnits = 1e6;
    const ClipBox near{box.x0 - 1, box.y0 - 1, box.x1 + 1, box.y1 + 1};
    auto toClipper = [&](const Path& path) {
        ClipperLib::Path out;
        out.reserve(path.size());
        for (const Point2d& q : path)
            out.push_back({ClipperLib::cInt(std::llround(q.x * kUnits)), ClipperLib::cInt(std::llround(q.y * kUnits))});
        return out;
    };
    auto fromClipper = [&](const ClipperLib::Path& path) {
        Path out;
        out.reserve(path.size());
        for (const auto& q : path) out.push_back({double(q.X) / kUnits, double(q.Y) / kUnits});
        return out;
    };
    for (const ClipLayer& layer : region.layers) {
        if (f.paths.empty()) return;
        ClipperLib::Paths rings;
        for (const Path& ring : layer.rings) {
            Path cut = clipRing(ring, near);
            if (cut.size() > 2) rings.push_back(toClipper(cut));
        }
        if (rings.empty() && !layer.inverted) {
            f.paths.clear();
            return;
        }
        if (rings.empty()) continue;
        ClipperLib::Clipper clipper;
        for (const Path& path : f.paths)
            if (path.size() >= 2) clipper.AddPath(toClipper(path), ClipperLib::ptSubject, f.fill);
        clipper.AddPaths(rings, ClipperLib::ptClip, true);
        const ClipperLib::ClipType how = layer.inverted ? ClipperLib::ctDifference : ClipperLib::ctIntersection;
        const ClipperLib::PolyFillType subjectRule =
            f.nonZero ? ClipperLib::pftNonZero : ClipperLib::pftEvenOdd;
        std::vector<Path> kept;
        if (f.fill) {
            ClipperLib::Paths out;
            clipper.Execute(how, out, subjectRule, ClipperLib::pftEvenOdd);
            for (const auto& ring : out)
                if (ring.size() > 2) kept.push_back(fromClipper(ring));
            // Clipper gives rings that fill by either rule alike.
        } else {
            ClipperLib::PolyTree tree;
            clipper.Execute(how, tree, ClipperLib::pftNonZero, ClipperLib::pftEvenOdd);
            ClipperLib::Paths open;
            ClipperLib::OpenPathsFromPolyTree(tree, open);
            for (const auto& piece : open)
                if (piece.size() >= 2) kept.push_back(fromClipper(piece));
        }
        f.paths = std::move(kept);
    }
}

// False when a text's outlines could not be had.
// The sheet's items as flat items, each handed on as it is made, so that the outputs hold one
// at a time.
template <class Emit> bool flatten(const Sheet& sheet, Emit&& emit) {
    OutlineRoom room(sheet);
    for (const SheetItem& item : sheet.items) {
        FlatItem f;
        f.color = item.color;
        f.width = item.width;
        switch (item.kind) {
        case SheetItem::Kind::stroke:
            // Dashed strokes become their dashes, each a segment of its own.
            for (const auto& p : item.paths)
                for (const auto& dash : dashPath(p, item.dashes, item.dashOffset))
                    for (auto& piece : clipPolyline(dash, item.clip)) f.paths.push_back(std::move(piece));
            for (std::size_t i = 0; i + 1 < item.pairs.size(); i += 2)
                for (auto& piece : clipPolyline({item.pairs[i], item.pairs[i + 1]}, item.clip))
                    f.paths.push_back(std::move(piece));
            break;
        case SheetItem::Kind::fill:
            f.fill = true;
            for (const auto& r : item.paths) {
                Path c = clipRing(r, item.clip);
                if (c.size() > 2) f.paths.push_back(std::move(c));
            }
            break;
        case SheetItem::Kind::text:
            f.fill = true;
            f.nonZero = true;
            if (room.full()) break;
            if (auto rings = textOutline(item, 0.02, item.clip)) {
                if (room.take(*rings)) f.paths = std::move(*rings);
            } else {
                return false;
            }
            break;
        case SheetItem::Kind::image:
            // Pictures are not carried by the text formats.
            break;
        }
        if (item.region) cutToRegion(f, *item.region, item.clip);
        if (!f.paths.empty()) emit(std::move(f));
    }
    return true;
}

std::string intText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%ld", std::lround(v));
    return buf;
}

// HPGL/2: plotter units of 0.025 mm, one pen whose colour and width are set as needed.
Status writeHpgl(const Sheet& sheet, std::string& out) {
    const double u = 40.0;
    out = "IN;PS" + intText(sheet.width * u) + "," + intText(sheet.height * u) +
          ";NP2;CR0,255,0,255,0,255;SP1;\n";
    Rgb color{0, 0, 0};
    double width = -1;
    bool first = true;
    char buf[96];
    const bool flat = flatten(sheet, [&](FlatItem&& f) {
        if (first || !(f.color == color)) {
            std::snprintf(buf, sizeof buf, "PC1,%d,%d,%d;", f.color.r, f.color.g, f.color.b);
            out += buf;
            color = f.color;
            first = false;
        }
        if (!f.fill && f.width != width) {
            std::snprintf(buf, sizeof buf, "PW%.3f,1;", f.width);
            out += buf;
            width = f.width;
        }
        auto coords = [&](const Path& p, std::size_t from) {
            std::string s;
            for (std::size_t i = from; i < p.size(); ++i) {
                if (i > from) s += ",";
                s += intText(p[i].x * u) + "," + intText(p[i].y * u);
            }
            return s;
        };
        if (f.fill) {
            bool firstRing = true;
            for (const Path& r : f.paths) {
                out += "PU" + intText(r[0].x * u) + "," + intText(r[0].y * u) + ";";
                out += firstRing ? "PM0;" : "PM1;";
                out += "PD" + coords(r, 1) + ";";
                firstRing = false;
            }
            out += f.nonZero ? "PM2;FP1;\n" : "PM2;FP0;\n";
        } else {
            for (const Path& p : f.paths)
                out += "PU" + intText(p[0].x * u) + "," + intText(p[0].y * u) + ";PD" + coords(p, 1) + ";\n";
        }
    });
    if (!flat) return Status::fileError;
    out += "PU;SP0;PG;\n";
    return Status::ok;
}

// A classic DWF stream of ASCII opcodes, in logical units of 0.01 mm:
//   (DWF V06.00)               header
//   (View x0,y0 x1,y1)         the paper
//   (Background r,g,b,255)
//   C r,g,b,255                colour of what follows
//   (LineWeight n)             line width in logical units
//   L n x,y ...                polyline of n points
//   P n x,y ...                filled polygon of n points (rings of one area follow each other,
//                              between (Contours) and (EndContours))
//   (EndOfDWF)
Status writeDwf(const Sheet& sheet, std::string& out) {
    const double u = 100.0;
    char buf[96];
    out = "(DWF V06.00)\n";
    out += "(View 0,0 " + intText(sheet.width * u) + "," + intText(sheet.height * u) + ")\n";
    std::snprintf(buf, sizeof buf, "(Background %d,%d,%d,255)\n", sheet.background.r, sheet.background.g,
                  sheet.background.b);
    out += buf;
    auto points = [&](const Path& p) {
        std::string s = std::to_string(p.size());
        for (const auto& q : p) s += " " + intText(q.x * u) + "," + intText(q.y * u);
        return s;
    };
    const bool flat = flatten(sheet, [&](FlatItem&& f) {
        std::snprintf(buf, sizeof buf, "C %d,%d,%d,255\n", f.color.r, f.color.g, f.color.b);
        out += buf;
        if (f.fill) {
            bool several = f.paths.size() > 1;
            if (several) out += "(Contours)\n";
            for (const Path& r : f.paths) out += "P " + points(r) + "\n";
            if (several) out += "(EndContours)\n";
        } else {
            out += "(LineWeight " + intText(f.width * u) + ")\n";
            for (const Path& p : f.paths) out += "L " + points(p) + "\n";
        }
    });
    if (!flat) return Status::fileError;
    out += "(EndOfDWF)\n";
    return Status::ok;
}

} // namespace

void* plotFontFace() {
    releaseAtExit();
    if (!faceSlot())
        faceSlot() =
            cairo_toy_font_face_create(kPlotFamily, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    return faceSlot();
}

double capitalScale() {
    static double scale = 0.0;
    if (scale > 0) return scale;
    scale = 1.0;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(surface);
    setTextFont(cr);
    // Measured large, where the outline's extents are exact.
    const double size = 1000.0;
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, "H", &e);
    double capitals = -e.y_bearing / size;
    // A face without a usable "H" keeps the em as the height.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS && capitals > 0.2 && capitals < 2.0) scale = 1.0 / capitals;
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return scale;
}

namespace {

// One em of a face is kMeasureEm units where glyphs are measured.
constexpr double kMeasureEm = 1000.0;

// A face at the size that measures advances, without hinting: the outline's advances are exact.
cairo_scaled_font_t* measuringFont(cairo_font_face_t* face) {
    const double scale = capitalScale();
    cairo_matrix_t size, ctm;
    cairo_matrix_init_scale(&size, kMeasureEm * scale, kMeasureEm * scale);
    cairo_matrix_init_identity(&ctm);
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &size, &ctm, o);
    cairo_font_options_destroy(o);
    return font;
}

// A character's glyph in one measuring font: glyph 0 where the font lacks it (the box of a
// missing character).
FaceGlyph glyphIn(cairo_scaled_font_t* font, wchar_t ch) {
    FaceGlyph g;
    if (!font || cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) return g;
    std::string utf8 = os::toUtf8(std::wstring(1, ch));
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(font, 0, 0, utf8.data(), int(utf8.size()), &glyphs, &count, nullptr,
                                         nullptr, nullptr) == CAIRO_STATUS_SUCCESS &&
        count == 1) {
        cairo_text_extents_t e;
        cairo_scaled_font_glyph_extents(font, glyphs, 1, &e);
        if (cairo_scaled_font_status(font) == CAIRO_STATUS_SUCCESS && std::isfinite(e.x_advance) &&
            e.x_advance >= 0) {
            g.index = glyphs[0].index;
            g.advance = e.x_advance / kMeasureEm;
            if (e.width > 0 && e.height > 0 && std::isfinite(e.x_bearing) && std::isfinite(e.y_bearing)) {
                g.inkLeft = e.x_bearing / kMeasureEm;
                g.inkRight = (e.x_bearing + e.width) / kMeasureEm;
                g.inkBottom = -(e.y_bearing + e.height) / kMeasureEm;
                g.inkTop = -e.y_bearing / kMeasureEm;
            }
            g.measured = true;
        }
    }
    cairo_glyph_free(glyphs);
    return g;
}

bool hasGlyph(const FaceGlyph& g) {
    return g.measured && g.index != 0;
}

// The preferred fonts (see preferredFontsSlot), read on first use.
FcFontSet* preferredFonts() {
    static bool tried = false;
    if (tried) return preferredFontsSlot();
    tried = true;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:scalable=true"));
    if (!pattern) return nullptr;
    FcResult result = FcResultNoMatch;
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        preferredFontsSlot() = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
    }
    FcPatternDestroy(pattern);
    return preferredFontsSlot();
}

// The family of the first preferred font that has the character ("" when none has it).
std::string familyWith(wchar_t ch) {
    FcFontSet* fonts = preferredFonts();
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcCharSet* has = nullptr;
        FcChar8* name = nullptr;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) == FcResultMatch &&
            FcCharSetHasChar(has, FcChar32(ch)) &&
            FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) == FcResultMatch && name)
            return reinterpret_cast<const char*>(name);
    }
    return "";
}

// A character's glyph in a fallback face (its number in the glyph), made for the family that
// fontconfig finds for it when no face made so far has it.
FaceGlyph fallbackGlyph(wchar_t ch) {
    FallbackFaces& fallback = fallbackFaces();
    for (std::size_t i = 0; i < fallback.used; ++i) {
        FaceGlyph g = glyphIn(fallback.slots[i].measure, ch);
        if (hasGlyph(g)) {
            g.face = int(i + 1);
            return g;
        }
    }
    std::string family = familyWith(ch);
    if (family.empty() || fallback.used == kFallbackFaces) return {};
    for (std::size_t i = 0; i < fallback.used; ++i)
        if (fallback.slots[i].family == family) return {}; // that face was tried above
    FallbackFace made;
    made.family = family;
    made.face = cairo_toy_font_face_create(family.c_str(), CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    made.measure = measuringFont(made.face);
    FaceGlyph g = glyphIn(made.measure, ch);
    if (!hasGlyph(g)) {
        cairo_scaled_font_destroy(made.measure);
        cairo_font_face_destroy(made.face);
        return {};
    }
    fallback.slots[fallback.used++] = made;
    g.face = int(fallback.used);
    return g;
}

StyledFace styledFace(int face, int style) {
    StyledFaces& styled = styledFaces();
    std::lock_guard<std::mutex> lock(styled.mutex);
    auto it = styled.faces.find({face, style});
    if (it != styled.faces.end()) return it->second;
    FallbackFaces& fallback = fallbackFaces();
    const std::string family = face > 0 && std::size_t(face) <= fallback.used
                                   ? fallback.slots[std::size_t(face - 1)].family
                                   : std::string(kPlotFamily);
    StyledFace made;
    made.face = cairo_toy_font_face_create(family.c_str(),
                                           (style & 2) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                           (style & 1) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    made.measure = measuringFont(made.face);
    if (style & 2) {
        // The face fontconfig gives for the family in italic: where it is upright, the glyphs
        // are slanted as font engines slant them.
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ITALIC);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* found = FcFontMatch(nullptr, pattern, &result);
        // fontconfig marks a face it would slant itself by a shearing matrix, which the glyphs
        // drawn here do not follow.
        int slant = FC_SLANT_ROMAN;
        FcMatrix* shear = nullptr;
        if (found) FcPatternGetInteger(found, FC_SLANT, 0, &slant);
        if (found && FcPatternGetMatrix(found, FC_MATRIX, 0, &shear) == FcResultMatch && shear &&
            shear->xy != 0)
            made.slant = std::clamp(shear->xy, -1.0, 1.0);
        else if (slant == FC_SLANT_ROMAN)
            made.slant = 0.2;
        if (found) FcPatternDestroy(found);
        FcPatternDestroy(pattern);
    }
    styled.faces.emplace(std::pair(face, style), made);
    return made;
}

// Characters drawn as another where no face has them: the diameter sign as the empty-set
// sign or the slashed O.
const std::vector<wchar_t>& equivalentsOf(wchar_t ch) {
    static const std::map<wchar_t, std::vector<wchar_t>> table = {{L'\u2300', {L'\u2205', L'\u00D8'}}};
    static const std::vector<wchar_t> none;
    auto it = table.find(ch);
    return it == table.end() ? none : it->second;
}

// A character's glyph, measured at a large size where the outline's advances are exact (one
// em is kMeasureEm units, the face drawn at capitalScale() text heights): in the plot face;
// where it lacks the character, in a fallback face that has it; then as an equivalent
// character; else the plot face's box of a missing character. Called under the lock of
// faceGlyph.
FaceGlyph measureGlyph(wchar_t ch) {
    releaseAtExit();
    if (!measureSlot()) measureSlot() = measuringFont(static_cast<cairo_font_face_t*>(plotFontFace()));
    FaceGlyph g = glyphIn(measureSlot(), ch);
    if (hasGlyph(g) || unsigned(ch) < 0x20) return g;
    FaceGlyph other = fallbackGlyph(ch);
    if (hasGlyph(other)) return other;
    for (wchar_t eq : equivalentsOf(ch)) {
        FaceGlyph e = glyphIn(measureSlot(), eq);
        if (hasGlyph(e)) return e;
        e = fallbackGlyph(eq);
        if (hasGlyph(e)) return e;
    }
    return g;
}

// Glyphs measured so far. Those of the Basic Multilingual Plane, where nearly every text's
// characters are, are read without the lock once measured: texts are measured often (extents,
// layout, frame search over whole drawings).
struct GlyphTable {
    struct Slot {
        std::atomic<bool> ready{false};
        FaceGlyph glyph;
    };
    std::mutex mutex;
    std::unique_ptr<Slot[]> plane{new Slot[0x10000]};
    std::unordered_map<wchar_t, FaceGlyph> others;
};

} // namespace

FaceGlyph faceGlyph(wchar_t ch) {
    static GlyphTable table;
    const auto code = std::uint32_t(ch);
    if (code < 0x10000) {
        GlyphTable::Slot& slot = table.plane[code];
        if (slot.ready.load(std::memory_order_acquire)) return slot.glyph;
        std::lock_guard<std::mutex> lock(table.mutex);
        if (!slot.ready.load(std::memory_order_relaxed)) {
            slot.glyph = measureGlyph(ch);
            slot.ready.store(true, std::memory_order_release);
        }
        return slot.glyph;
    }
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.others.find(ch);
    if (it == table.others.end()) it = table.others.emplace(ch, measureGlyph(ch)).first;
    return it->second;
}

double picturePixelsPerUnit(const Sheet& sheet) {
    // On paper a picture has the device's resolution up to 300 dpi, the resolution pictures are
    // printed at; the lines of the sheet keep the device's full resolution as vectors.
    return sheet.pixels ? 1.0 : std::min(sheet.dpi > 0 ? sheet.dpi : 300.0, 300.0) / 25.4;
}

std::uint64_t sheetsDrawn() {
    return drawings.load();
}

PdfPass setPdfPass(PdfPass pass) {
    PdfPass before = pdfPassSlot();
    pdfPassSlot() = pass ? pass : rewritePdf;
    return before;
}

Status writeSheet(const Sheet& sheet, DeviceKind kind, std::string& bytes) {
    bytes.clear();
    releaseAtExit();
    switch (kind) {
    case DeviceKind::pdf:
        return writeVectorCairo(sheet, true, false, bytes);
    case DeviceKind::postscript:
        return writeVectorCairo(sheet, false, true, bytes);
    case DeviceKind::printer:
        return writeVectorCairo(sheet, false, false, bytes);
    case DeviceKind::png:
        return writePicture(sheet, false, bytes);
    case DeviceKind::jpeg:
        return writePicture(sheet, true, bytes);
    case DeviceKind::hpgl:
        return writeHpgl(sheet, bytes);
    case DeviceKind::dwf:
        return writeDwf(sheet, bytes);
    case DeviceKind::none:
        break;
    }
    return Status::invalidInput;
}

Status previewPicture(const Sheet& sheet, const Rgb& background, int maxSide, std::string& png) {
    releaseAtExit();
    double longer = std::max(sheet.width, sheet.height);
    if (!(longer > 0)) return Status::invalidInput;
    int w = 0, h = 0;
    cairo_surface_t* surface = paint(sheet, maxSide / longer, &background, false, w, h);
    if (!surface) return Status::fileError;
    Status s = pngOf(surface, 0, png);
    cairo_surface_destroy(surface);
    return s;
}

} // namespace cad::plot
