// PNG (libpng) and JPEG (libjpeg) pictures read row by row and reduced while they are read.
#include "os/picture.h"

#include <png.h>

#include <cstdio>
#include <jpeglib.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <optional>

namespace os {

namespace {

bool isPng(const std::string& b) { return b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }
bool isJpeg(const std::string& b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8;
}

bool tooLarge(std::uint64_t w, std::uint64_t h) { return w * h > kMaxPicturePixels; }

// The whole factor by which a picture of w x h is reduced to cover maxW x maxH.
int reduction(int w, int h, int maxW, int maxH) {
    maxW = std::max(1, maxW), maxH = std::max(1, maxH);
    return std::max(1, std::min(w / maxW, h / maxH));
}

std::uint32_t pack(unsigned r, unsigned g, unsigned b, unsigned a) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Rows of RGBA bytes, in increasing order, reduced by a factor: each output pixel is the
// mean of its box (colours weighted by their alpha, so transparent pixels lend no colour).
class Reducer {
public:
    Reducer(int width, int height, int factor, PictureData& out)
        : w_(width), f_(factor), out_(out), sums_(std::size_t((width + factor - 1) / factor) * 4) {
        out_.width = (width + factor - 1) / factor;
        out_.height = (height + factor - 1) / factor;
        out_.pixels.assign(std::size_t(out_.width) * std::size_t(out_.height), 0);
    }

    void addRow(const unsigned char* rgba, int y) {
        if (y / f_ != band_) {
            flush();
            band_ = y / f_;
        }
        ++rows_;
        std::uint64_t* s = sums_.data();
        for (int x0 = 0; x0 < w_; x0 += f_, s += 4) {
            int end = std::min(w_, x0 + f_);
            std::uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int x = x0; x < end; ++x, rgba += 4) {
                unsigned alpha = rgba[3];
                a += alpha;
                r += unsigned(rgba[0]) * alpha;
                g += unsigned(rgba[1]) * alpha;
                b += unsigned(rgba[2]) * alpha;
            }
            s[0] += a, s[1] += r, s[2] += g, s[3] += b;
        }
    }

    // Writes the last band; bands that received no row repeat the one above.
    void finish() {
        flush();
        for (int oy = 1; oy < out_.height; ++oy)
            if (!filled_.empty() && !filled_[std::size_t(oy)])
                std::copy_n(out_.pixels.begin() + std::ptrdiff_t(oy - 1) * out_.width, out_.width,
                            out_.pixels.begin() + std::ptrdiff_t(oy) * out_.width);
    }

private:
    void flush() {
        if (filled_.empty()) filled_.assign(std::size_t(out_.height), false);
        if (band_ < 0 || rows_ == 0 || band_ >= out_.height) return;
        std::uint32_t* o = out_.pixels.data() + std::size_t(band_) * std::size_t(out_.width);
        const std::uint64_t* s = sums_.data();
        for (int ox = 0; ox < out_.width; ++ox, s += 4) {
            std::uint64_t n = std::uint64_t(std::min(w_, (ox + 1) * f_) - ox * f_) * std::uint64_t(rows_);
            std::uint64_t a = s[0];
            if (a == 0) {
                o[ox] = 0;
                continue;
            }
            o[ox] = pack(unsigned((s[1] + a / 2) / a), unsigned((s[2] + a / 2) / a), unsigned((s[3] + a / 2) / a),
                         unsigned((a + n / 2) / n));
        }
        filled_[std::size_t(band_)] = true;
        std::fill(sums_.begin(), sums_.end(), 0);
        rows_ = 0;
    }

    int w_, f_;
    PictureData& out_;
    std::vector<std::uint64_t> sums_;
    std::vector<bool> filled_;
    int band_ = -1;
    int rows_ = 0;
};

// ---- PNG ----

struct PngRead {
    const std::string* bytes = nullptr;
    std::size_t at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> row;
    std::optional<Reducer> reducer; // kept here: a failure jumps past the reading function's locals
};

void pngReadBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
    if (r->at + length > r->bytes->size()) png_error(png, "truncated");
    std::memcpy(data, r->bytes->data() + r->at, length);
    r->at += length;
}

void pngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngQuiet(png_structp, png_const_charp) {}

// The header of a PNG read; false when it is not one.
bool pngHeader(PngRead& r, int& w, int& h, bool& interlaced) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r, pngReadBytes);
    png_read_info(r.png, r.info);
    w = int(png_get_image_width(r.png, r.info));
    h = int(png_get_image_height(r.png, r.info));
    interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    return w > 0 && h > 0;
}

// The pixels of a PNG whose header was read. An interlaced picture comes in seven passes of
// reduced pictures; reduced by a factor, only the last pass (every odd row, whole) is used.
bool pngPixels(PngRead& r, int w, int h, bool interlaced, int factor, PictureData& out) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_expand(r.png);
    png_set_strip_16(r.png);
    png_set_gray_to_rgb(r.png);
    png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != std::size_t(w) * 4) return false;
    r.row.resize(std::size_t(w) * 4);
    if (interlaced && h < 2) factor = 1;
    if (factor == 1) {
        out.width = w, out.height = h;
        out.pixels.assign(std::size_t(w) * std::size_t(h), 0);
    } else {
        r.reducer.emplace(w, h, factor, out);
    }
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        int rows = interlaced ? int(PNG_PASS_ROWS(png_uint_32(h), pass)) : h;
        int cols = interlaced ? int(PNG_PASS_COLS(png_uint_32(w), pass)) : w;
        if (rows == 0 || cols == 0) continue;
        for (int i = 0; i < rows; ++i) {
            png_read_row(r.png, r.row.data(), nullptr);
            int y = interlaced ? int(PNG_ROW_FROM_PASS_ROW(png_uint_32(i), pass)) : i;
            if (factor > 1) {
                if (!interlaced || pass == 6) r.reducer->addRow(r.row.data(), y);
                continue;
            }
            const unsigned char* p = r.row.data();
            for (int k = 0; k < cols; ++k, p += 4) {
                int x = interlaced ? int(PNG_COL_FROM_PASS_COL(png_uint_32(k), pass)) : k;
                out.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = pack(p[0], p[1], p[2], p[3]);
            }
        }
    }
    if (factor > 1) r.reducer->finish();
    return true;
}

class PngReader {
public:
    explicit PngReader(const std::string& bytes) {
        r_.bytes = &bytes;
        r_.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngQuiet);
        if (!r_.png) return;
        r_.info = png_create_info_struct(r_.png);
        // Every size the format allows is read from the header; the size check is ours.
        png_set_user_limits(r_.png, 0x7FFFFFFF, 0x7FFFFFFF);
    }
    ~PngReader() {
        if (r_.png) png_destroy_read_struct(&r_.png, r_.info ? &r_.info : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    bool header(int& w, int& h, bool& interlaced) { return r_.info && pngHeader(r_, w, h, interlaced); }
    bool pixels(int w, int h, bool interlaced, int factor, PictureData& out) {
        return pngPixels(r_, w, h, interlaced, factor, out);
    }

private:
    PngRead r_;
};

// ---- JPEG ----

// libjpeg may hold at most this much while it decodes (a progressive picture keeps all its
// coefficients); beyond it the picture is refused rather than the process growing.
constexpr long kJpegMemory = 256L << 20;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegQuiet(j_common_ptr, int) {}

struct JpegRead {
    jpeg_decompress_struct info;
    JpegError err;
    std::vector<unsigned char> rgb, rgba;
    std::optional<Reducer> reducer; // kept here: a failure jumps past the reading function's locals
};

bool jpegHeader(JpegRead& j, const std::string& bytes) {
    if (setjmp(j.err.jump)) return false;
    jpeg_mem_src(&j.info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&j.info, TRUE);
    return j.info.image_width > 0 && j.info.image_height > 0;
}

// The pixels of a JPEG whose header was read: libjpeg scales by 1/2, 1/4 or 1/8 while it
// decodes, and the rest of the factor is a box reduction.
bool jpegPixels(JpegRead& j, int maxW, int maxH, PictureData& out) {
    if (setjmp(j.err.jump)) return false;
    int factor = reduction(int(j.info.image_width), int(j.info.image_height), maxW, maxH);
    j.info.mem->max_memory_to_use = kJpegMemory;
    j.info.out_color_space = JCS_RGB;
    j.info.scale_num = 1;
    // The largest of 1/8, 1/4, 1/2 that divides the factor, so that the size is decodePicture's.
    int scaled = factor % 8 == 0 ? 8 : factor % 4 == 0 ? 4 : factor % 2 == 0 ? 2 : 1;
    j.info.scale_denom = unsigned(scaled);
    jpeg_start_decompress(&j.info);
    int w = int(j.info.output_width), h = int(j.info.output_height);
    if (w <= 0 || h <= 0 || j.info.output_components != 3) return false;
    j.reducer.emplace(w, h, factor / scaled, out);
    j.rgb.resize(std::size_t(w) * 3);
    j.rgba.resize(std::size_t(w) * 4);
    while (j.info.output_scanline < j.info.output_height) {
        int y = int(j.info.output_scanline);
        JSAMPROW row = j.rgb.data();
        if (jpeg_read_scanlines(&j.info, &row, 1) != 1) return false;
        for (int x = 0; x < w; ++x) {
            std::memcpy(&j.rgba[std::size_t(x) * 4], &j.rgb[std::size_t(x) * 3], 3);
            j.rgba[std::size_t(x) * 4 + 3] = 0xFF;
        }
        j.reducer->addRow(j.rgba.data(), y);
    }
    j.reducer->finish();
    jpeg_finish_decompress(&j.info);
    return true;
}

class JpegReader {
public:
    JpegReader() {
        j_.info.err = jpeg_std_error(&j_.err.mgr);
        j_.err.mgr.error_exit = jpegFail;
        j_.err.mgr.emit_message = jpegQuiet;
        jpeg_create_decompress(&j_.info);
    }
    ~JpegReader() { jpeg_destroy_decompress(&j_.info); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    bool header(const std::string& bytes, int& w, int& h) {
        if (!jpegHeader(j_, bytes)) return false;
        w = int(j_.info.image_width), h = int(j_.info.image_height);
        return true;
    }
    bool pixels(int maxW, int maxH, PictureData& out) { return jpegPixels(j_, maxW, maxH, out); }

private:
    JpegRead j_;
};

} // namespace

void reducedSize(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight) {
    int f = reduction(width, height, maxWidth, maxHeight);
    outWidth = (width + f - 1) / f;
    outHeight = (height + f - 1) / f;
}

PictureResult pictureSize(const std::string& bytes, int& width, int& height) {
    width = height = 0;
    bool interlaced = false;
    if (isPng(bytes)) {
        PngReader png(bytes);
        if (!png.header(width, height, interlaced)) return PictureResult::notAPicture;
    } else if (isJpeg(bytes)) {
        JpegReader jpeg;
        if (!jpeg.header(bytes, width, height)) return PictureResult::notAPicture;
    } else {
        return PictureResult::notAPicture;
    }
    return tooLarge(std::uint64_t(width), std::uint64_t(height)) ? PictureResult::tooLarge : PictureResult::ok;
}

PictureResult decodePicture(const std::string& bytes, int maxWidth, int maxHeight, PictureData& out) {
    out = PictureData();
    int w = 0, h = 0;
    bool ok = false;
    if (isPng(bytes)) {
        PngReader png(bytes);
        bool interlaced = false;
        if (!png.header(w, h, interlaced)) return PictureResult::notAPicture;
        if (tooLarge(std::uint64_t(w), std::uint64_t(h))) return PictureResult::tooLarge;
        ok = png.pixels(w, h, interlaced, reduction(w, h, maxWidth, maxHeight), out);
    } else if (isJpeg(bytes)) {
        JpegReader jpeg;
        if (!jpeg.header(bytes, w, h)) return PictureResult::notAPicture;
        if (tooLarge(std::uint64_t(w), std::uint64_t(h))) return PictureResult::tooLarge;
        ok = jpeg.pixels(maxWidth, maxHeight, out);
    }
    if (!ok || out.width <= 0 || out.height <= 0) {
        out = PictureData();
        return PictureResult::notAPicture;
    }
    out.fileWidth = w;
    out.fileHeight = h;
    return PictureResult::ok;
}

} // namespace os
