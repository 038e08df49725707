// The pictures of plotted sheets: raster images' files read and decoded at the size they are
// shown at, adjusted in brightness, contrast and fade, and carried into a PDF as JPEG data where
// they came as JPEG; and the JPEG and PNG files of picture devices (libjpeg, a PNG's density).
#include "writers_internal.h"

#include "os/file_system.h"
#include "os/picture.h"

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace cad::plot {

namespace {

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

} // namespace

bool encodeJpeg(const std::vector<unsigned char>& rgb, int width, int height, double dpi, std::string& out) {
    return encodeJpeg(
        width, height, dpi, 90,
        [&](int y, unsigned char* row) {
            std::memcpy(row, rgb.data() + std::size_t(y) * std::size_t(width) * 3, std::size_t(width) * 3);
        },
        out);
}

namespace {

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

} // namespace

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

namespace {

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

Adjustment adjustmentOf(const SheetItem& item) {
    return {std::clamp(item.picture->brightness, 0, 100), std::clamp(item.picture->contrast, 0, 100),
            std::clamp(item.picture->fade, 0, 100)};
}
// The pixels a side is shown with on this drawing, within what the sheet granted.
int shown(double length, int granted, const ToDevice& d) {
    int want = int(std::ceil(std::min(length * d.pixelsPerUnit, 1e9)));
    return std::max(1, granted > 0 ? std::min(want, granted) : want);
}

} // namespace

Pictures::Pictures(const Sheet& sheet, const ToDevice& d) : keepsJpeg_(d.keepsJpeg), paper_(d.paper) {
    for (const SheetItem& item : sheet.items) {
        if (item.kind != SheetItem::Kind::image) continue;
        File& f = files_[item.picture->file];
        f.width = std::max(f.width, shown(item.picture->u.length(), item.picture->pixelWidth, d));
        f.height = std::max(f.height, shown(item.picture->v.length(), item.picture->pixelHeight, d));
        // Adjusted copies are made from the pixels of the whole picture.
        if (!adjustmentOf(item).plain()) f.adjusted = true;
    }
}

Pictures::~Pictures() {
    for (auto& [path, f] : files_) {
        if (f.surface) cairo_surface_destroy(f.surface);
        for (auto& [key, s] : f.looks)
            if (s) cairo_surface_destroy(s);
    }
}

cairo_surface_t* Pictures::get(const SheetItem& item) {
    auto it = files_.find(item.picture->file);
    if (it == files_.end()) return nullptr;
    File& f = it->second;
    if (!f.tried) {
        f.tried = true;
        // A picture adjusted anywhere is decoded whole once: its pixels serve every image, the
        // adjusted copies are made of them.
        LoadedPicture loaded = readPicture(item.picture->file, f.width, f.height, keepsJpeg_, f.adjusted);
        f.surface = loaded.surface;
        f.jpeg = loaded.jpeg;
        const std::wstring quoted = L"The picture \"" + item.picture->file + L"\"";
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

double picturePixelsPerUnit(const Sheet& sheet) {
    // On paper a picture has the device's resolution up to 300 dpi, the resolution pictures are
    // printed at; the lines of the sheet keep the device's full resolution as vectors.
    // A sheet drawn for a coarser picture needs them no finer than that picture's pixel.
    const double device = sheet.pixels ? 1.0 : std::min(sheet.dpi > 0 ? sheet.dpi : 300.0, 300.0) / 25.4;
    return sheet.detail > 0 && std::isfinite(sheet.detail) ? std::min(device, 1.0 / sheet.detail) : device;
}

} // namespace cad::plot
