// PNG (libpng) and JPEG (libjpeg) pictures read row by row and reduced while they are read.
#include "os/picture.h"

#include <png.h>

#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <csetjmp>
#include <cstring>
#include <optional>

namespace os {

namespace {

std::atomic<std::uint64_t> decodes{0};

bool isPng(const std::string& b) { return b.size() >= 8 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }
bool isJpeg(const std::string& b) {
    return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF && static_cast<unsigned char>(b[1]) == 0xD8;
}

bool tooLarge(std::uint64_t w, std::uint64_t h) { return w * h > kMaxPicturePixels; }

// The most bytes deflate can inflate a byte of its stream into.
constexpr std::uint64_t kDeflateMostRatio = 1032;

// The whole factor by which a picture of w x h is reduced to cover maxW x maxH: the smaller of
// the two sides' whole ratios, where a side of one pixel (in the picture or asked for) is
// covered at any factor and limits nothing, so that a picture of one row is reduced along its
// length like any other. Nor does the result hold more than kMostAreaRatio times the pixels
// asked for, whatever the proportions of the two.
constexpr std::uint64_t kMostAreaRatio = 16;

std::uint64_t reducedArea(int w, int h, std::uint64_t f) {
    return ((std::uint64_t(w) + f - 1) / f) * ((std::uint64_t(h) + f - 1) / f);
}

int reduction(int w, int h, int maxW, int maxH) {
    maxW = std::max(1, maxW), maxH = std::max(1, maxH);
    w = std::max(1, w), h = std::max(1, h);
    const int unlimited = std::max(w, h);
    int fx = w == 1 || maxW == 1 ? unlimited : w / maxW;
    int fy = h == 1 || maxH == 1 ? unlimited : h / maxH;
    std::uint64_t f = std::uint64_t(std::max(1, std::min(fx, fy)));
    const std::uint64_t asked = std::uint64_t(maxW) * std::uint64_t(maxH);
    const std::uint64_t most = asked > UINT64_MAX / kMostAreaRatio ? UINT64_MAX : kMostAreaRatio * asked;
    if (reducedArea(w, h, f) > most) {
        // The smallest factor within the area (the area falls as the factor grows).
        std::uint64_t lo = f, hi = std::uint64_t(unlimited);
        while (lo + 1 < hi) {
            std::uint64_t mid = lo + (hi - lo) / 2;
            (reducedArea(w, h, mid) > most ? lo : hi) = mid;
        }
        f = hi;
    }
    return int(f);
}

std::uint32_t pack(unsigned r, unsigned g, unsigned b, unsigned a) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Rows of pixels, in increasing order, reduced by a factor: each output pixel is the mean of
// its box (colours weighted by their alpha, so transparent pixels lend no colour). A box wider
// or taller than kSamples pixels is sampled at kSamples evenly spread columns and rows, which
// keeps the work of a large reduction in proportion to the rows read, not to every pixel.
class Reducer {
public:
    static constexpr int kSamples = 2;

    Reducer(int width, int height, int factor, PictureData& out) : w_(width), h_(height), f_(factor), out_(out) {
        out_.width = (width + factor - 1) / factor;
        out_.height = (height + factor - 1) / factor;
        out_.pixels.assign(std::size_t(out_.width) * std::size_t(out_.height), 0);
        sums_.assign(std::size_t(out_.width) * 4, 0);
        filled_.assign(std::size_t(out_.height), false);
        for (int ox = 0; ox < out_.width; ++ox) {
            firstSample_.push_back(int(xs_.size()));
            int from = ox * f_, n = std::min(w_, from + f_) - from;
            for (int k = 0; k < std::min(n, kSamples); ++k) xs_.push_back(from + offset(k, n));
        }
        firstSample_.push_back(int(xs_.size()));
    }

    // Whether row y is one of the rows its band is sampled at.
    bool wants(int y) const {
        int from = y / f_ * f_, n = std::min(h_, from + f_) - from;
        if (n <= kSamples) return true;
        for (int k = 0; k < kSamples; ++k)
            if (from + offset(k, n) == y) return true;
        return false;
    }

    // Adds row y; pixel(x) gives its pixel x as 0xAARRGGBB (straight alpha).
    template <class Pixel>
    void addRow(int y, const Pixel& pixel) {
        if (y / f_ != band_) {
            flush();
            band_ = y / f_;
        }
        ++rows_;
        std::uint64_t* s = sums_.data();
        for (int ox = 0; ox < out_.width; ++ox, s += 4) {
            std::uint64_t a = 0, r = 0, g = 0, b = 0;
            for (int i = firstSample_[std::size_t(ox)]; i < firstSample_[std::size_t(ox) + 1]; ++i) {
                std::uint32_t v = pixel(xs_[std::size_t(i)]);
                unsigned alpha = v >> 24;
                a += alpha;
                r += ((v >> 16) & 255) * alpha;
                g += ((v >> 8) & 255) * alpha;
                b += (v & 255) * alpha;
            }
            s[0] += a, s[1] += r, s[2] += g, s[3] += b;
        }
    }

    // Writes the last band; bands that received no row repeat the one above. With rows, the
    // picture holds only its first rows rows: the bands below them stay transparent.
    void finish(int rows = -1) {
        flush();
        const int bands = rows < 0 ? out_.height : std::min(out_.height, (rows + f_ - 1) / f_);
        for (int oy = 1; oy < bands; ++oy)
            if (!filled_[std::size_t(oy)])
                std::copy_n(out_.pixels.begin() + std::ptrdiff_t(oy - 1) * out_.width, out_.width,
                            out_.pixels.begin() + std::ptrdiff_t(oy) * out_.width);
    }

private:
    // The k-th of the evenly spread samples of a box n wide.
    static int offset(int k, int n) { return n <= kSamples ? k : int((2 * std::int64_t(k) + 1) * n / (2 * kSamples)); }

    // Writes the band's means and clears its sums in one pass.
    void flush() {
        if (band_ < 0 || rows_ == 0 || band_ >= out_.height) return;
        std::uint32_t* o = out_.pixels.data() + std::size_t(band_) * std::size_t(out_.width);
        std::uint64_t* s = sums_.data();
        for (int ox = 0; ox < out_.width; ++ox, s += 4) {
            double n = double(firstSample_[std::size_t(ox) + 1] - firstSample_[std::size_t(ox)]) * rows_;
            double a = double(s[0]);
            if (a > 0 && n > 0) {
                double perA = 1.0 / a;
                o[ox] = pack(unsigned(double(s[1]) * perA + 0.5), unsigned(double(s[2]) * perA + 0.5),
                             unsigned(double(s[3]) * perA + 0.5), unsigned(a / n + 0.5));
            }
            s[0] = s[1] = s[2] = s[3] = 0;
        }
        filled_[std::size_t(band_)] = true;
        rows_ = 0;
    }

    int w_, h_, f_;
    PictureData& out_;
    std::vector<int> xs_;          // the sampled columns, box by box
    std::vector<int> firstSample_; // per output column, its first entry in xs_
    std::vector<std::uint64_t> sums_;
    std::vector<bool> filled_;
    int band_ = -1;
    int rows_ = 0;
};

// ---- PNG ----

// The pixels of a PNG row as the file holds them (no transformations: only the pixels that
// are used are converted), with the palette and the transparency of the header.
struct PngFormat {
    int type = 0, depth = 8;
    std::uint32_t palette[256] = {};
    bool keyed = false; // tRNS of a grey or RGB picture: the one colour that is transparent
    unsigned keyGrey = 0, keyR = 0, keyG = 0, keyB = 0;

    void read(png_structp png, png_infop info) {
        type = png_get_color_type(png, info);
        depth = png_get_bit_depth(png, info);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) != 0)
            for (int i = 0; i < std::min(count, 256); ++i)
                palette[i] = pack(colours[i].red, colours[i].green, colours[i].blue, 255);
        png_bytep alphas = nullptr;
        png_color_16p key = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alphas, &alphaCount, &key) != 0) {
            if (type == PNG_COLOR_TYPE_PALETTE && alphas)
                for (int i = 0; i < std::min(alphaCount, 256); ++i)
                    palette[i] = (palette[i] & 0xFFFFFFu) | (std::uint32_t(alphas[i]) << 24);
            if (type != PNG_COLOR_TYPE_PALETTE && key) {
                keyed = true;
                keyGrey = key->gray, keyR = key->red, keyG = key->green, keyB = key->blue;
            }
        }
    }
    std::size_t rowBytes(int w) const {
        int channels = type == PNG_COLOR_TYPE_RGB ? 3 : type == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                     : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2 : 1;
        return (std::size_t(w) * std::size_t(channels) * std::size_t(depth) + 7) / 8;
    }
    // A sample of 8 or 16 bits (its value as stored) and its top 8 bits.
    unsigned sample(const unsigned char* p, std::size_t i) const {
        return depth == 16 ? unsigned(p[2 * i]) << 8 | p[2 * i + 1] : p[i];
    }
    unsigned top(unsigned v) const { return depth == 16 ? v >> 8 : v; }
    std::uint32_t at(const unsigned char* row, int x) const {
        std::size_t i = std::size_t(x);
        switch (type) {
        case PNG_COLOR_TYPE_PALETTE:
        case PNG_COLOR_TYPE_GRAY: {
            unsigned v;
            if (depth < 8) {
                std::size_t bit = i * std::size_t(depth);
                v = (row[bit / 8] >> (8 - depth - int(bit % 8))) & ((1u << depth) - 1);
            } else {
                v = sample(row, i);
            }
            if (type == PNG_COLOR_TYPE_PALETTE) return palette[v & 255];
            unsigned g = depth < 8 ? v * 255 / ((1u << depth) - 1) : top(v);
            return pack(g, g, g, keyed && v == keyGrey ? 0 : 255);
        }
        case PNG_COLOR_TYPE_RGB: {
            unsigned r = sample(row, 3 * i), g = sample(row, 3 * i + 1), b = sample(row, 3 * i + 2);
            bool clear = keyed && r == keyR && g == keyG && b == keyB;
            return pack(top(r), top(g), top(b), clear ? 0 : 255);
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA: {
            unsigned g = top(sample(row, 2 * i));
            return pack(g, g, g, top(sample(row, 2 * i + 1)));
        }
        default:
            return pack(top(sample(row, 4 * i)), top(sample(row, 4 * i + 1)), top(sample(row, 4 * i + 2)),
                        top(sample(row, 4 * i + 3)));
        }
    }
};

struct PngRead {
    const std::string* bytes = nullptr;
    std::size_t at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<unsigned char> row;
    PngFormat format;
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

// The header of a PNG read; false when it is not one. stated: the bytes its rows inflate to
// (each row's filter byte and samples).
bool pngHeader(PngRead& r, int& w, int& h, bool& interlaced, std::uint64_t& stated) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    png_set_read_fn(r.png, &r, pngReadBytes);
    png_read_info(r.png, r.info);
    w = int(png_get_image_width(r.png, r.info));
    h = int(png_get_image_height(r.png, r.info));
    interlaced = png_get_interlace_type(r.png, r.info) != PNG_INTERLACE_NONE;
    std::uint64_t bits = std::uint64_t(png_get_channels(r.png, r.info)) * png_get_bit_depth(r.png, r.info);
    stated = std::uint64_t(h) * ((std::uint64_t(w) * bits + 7) / 8 + 1);
    return w > 0 && h > 0;
}

// The pixels of a PNG whose header was read. An interlaced picture comes in seven passes of
// reduced pictures; reduced by a factor, only the last pass (every odd row, whole) is used,
// and for a picture of one row the pass of its odd columns.
bool pngPixels(PngRead& r, int w, int h, bool interlaced, int factor, PictureData& out) {
    if (setjmp(png_jmpbuf(r.png))) return false;
    r.format.read(r.png, r.info);
    png_read_update_info(r.png, r.info);
    if (png_get_rowbytes(r.png, r.info) != r.format.rowBytes(w)) return false;
    r.row.resize(r.format.rowBytes(w));
    const int reducedPass = h < 2 ? 5 : 6;
    if (factor == 1) {
        out.width = w, out.height = h;
        out.pixels.assign(std::size_t(w) * std::size_t(h), 0);
    } else {
        r.reducer.emplace(w, h, factor, out);
    }
    const PngFormat& format = r.format;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        int rows = interlaced ? int(PNG_PASS_ROWS(png_uint_32(h), pass)) : h;
        int cols = interlaced ? int(PNG_PASS_COLS(png_uint_32(w), pass)) : w;
        if (rows == 0 || cols == 0) continue;
        for (int i = 0; i < rows; ++i) {
            png_read_row(r.png, r.row.data(), nullptr);
            int y = interlaced ? int(PNG_ROW_FROM_PASS_ROW(png_uint_32(i), pass)) : i;
            const unsigned char* row = r.row.data();
            if (factor > 1) {
                if (!interlaced && r.reducer->wants(y))
                    r.reducer->addRow(y, [&](int x) { return format.at(row, x); });
                else if (interlaced && pass == reducedPass)
                    // Pass 6 holds whole rows; pass 5 the odd columns (2k + 1 at k).
                    r.reducer->addRow(y, [&](int x) { return format.at(row, pass == 6 ? x : std::min(cols - 1, x / 2)); });
                continue;
            }
            for (int k = 0; k < cols; ++k) {
                int x = interlaced ? int(PNG_COL_FROM_PASS_COL(png_uint_32(k), pass)) : k;
                out.pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = format.at(row, k);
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
    bool header(int& w, int& h, bool& interlaced, std::uint64_t& stated) {
        return r_.info && pngHeader(r_, w, h, interlaced, stated);
    }
    bool pixels(int w, int h, bool interlaced, int factor, PictureData& out) {
        return pngPixels(r_, w, h, interlaced, factor, out);
    }

private:
    PngRead r_;
};

// ---- JPEG ----

// libjpeg may hold at most this much while it decodes, beyond what a progressive picture's
// coefficients need; beyond it the picture is refused rather than the process growing.
constexpr long kJpegMemory = 256L << 20;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    // A scan needed more data than the file holds (libjpeg goes on with empty blocks). Its
    // reading ahead past the end of complete data is no such case.
    bool ended = false;
    // So is, for an arithmetic-coded picture, the file ending before the decoder was done with
    // it (the source fed it a made-up end of picture): such a scan takes a marker within its
    // data for zeros to come, says nothing more of data it lacks, and would go on through every
    // row its header states. (A Huffman-coded scan reads a few bytes ahead, so a file that
    // lacks only its closing marker meets its end early; it says so when it lacks data.)
    // libjpeg warned of data it went past (bytes out of place, bad codes, data that ends early).
    bool warned = false;
};

void jpegFail(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void jpegNote(j_common_ptr info, int level) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    if (level >= 0) return;
    err->warned = true;
    if (err->mgr.msg_code == JWRN_HIT_MARKER) err->ended = true;
    if (err->mgr.msg_code == JWRN_JPEG_EOF && reinterpret_cast<j_decompress_ptr>(info)->arith_code)
        err->ended = true;
}

struct JpegRead {
    jpeg_decompress_struct info;
    JpegError err;
    std::vector<unsigned char> samples;
    std::optional<Reducer> reducer; // kept here: a failure jumps past the reading function's locals
};

bool jpegHeader(JpegRead& j, const std::string& bytes) {
    if (setjmp(j.err.jump)) return false;
    jpeg_mem_src(&j.info, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&j.info, TRUE);
    return j.info.image_width > 0 && j.info.image_height > 0;
}

// The coefficients a progressive picture keeps, in bytes (its blocks, whole MCUs).
std::uint64_t jpegCoefficientBytes(const jpeg_decompress_struct& info) {
    std::uint64_t total = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& comp = info.comp_info[c];
        total += (std::uint64_t(comp.width_in_blocks) + unsigned(comp.h_samp_factor)) *
                 (std::uint64_t(comp.height_in_blocks) + unsigned(comp.v_samp_factor)) * DCTSIZE2 *
                 sizeof(JCOEF);
    }
    return total;
}

// The bytes a JPEG whose header was read decodes into: its samples, and for a progressive
// picture its coefficients when they are more.
std::uint64_t jpegStatedBytes(const jpeg_decompress_struct& info) {
    std::uint64_t samples = std::uint64_t(info.image_width) * info.image_height * unsigned(info.num_components);
    return info.progressive_mode ? std::max(samples, jpegCoefficientBytes(info)) : samples;
}

// The pixels of a JPEG whose header was read: libjpeg scales by 1/2, 1/4 or 1/8 while it
// decodes, and the rest of the factor is a box reduction. CMYK and YCCK come as CMYK, which
// a picture with Adobe's marker stores inverted (0 is full ink). Decoding stops where the
// data ends, so that a short file stating a large picture costs what it holds.
//
// Whether a picture decodes, is cut short or damaged is the same at every size: the entropy
// data, where libjpeg meets every damage, is read alike whatever the scale, and only the
// point where a picture cut short stops (a row of blocks later or sooner) follows the scale.
// So a picture whose data ended is cut short wherever that is noticed, and what lies after
// its data (markers read once its rows are out) is not read at all.
bool jpegPixels(JpegRead& j, int maxW, int maxH, PictureData& out) {
    if (setjmp(j.err.jump)) return false;
    int factor = reduction(int(j.info.image_width), int(j.info.image_height), maxW, maxH);
    j.info.mem->max_memory_to_use =
        kJpegMemory + (j.info.progressive_mode ? long(jpegCoefficientBytes(j.info)) : 0L);
    bool cmyk = j.info.jpeg_color_space == JCS_CMYK || j.info.jpeg_color_space == JCS_YCCK;
    bool inverted = cmyk && j.info.saw_Adobe_marker;
    j.info.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    j.info.scale_num = 1;
    // The largest of 1/8, 1/4, 1/2 that divides the factor, so that the size is decodePicture's.
    int scaled = factor % 8 == 0 ? 8 : factor % 4 == 0 ? 4 : factor % 2 == 0 ? 2 : 1;
    j.info.scale_denom = unsigned(scaled);
    // A progressive picture's scans are read here, one row of blocks at a time, and it is
    // refused when its data ends within a scan: libjpeg would go on through every block left.
    const bool progressive = j.info.progressive_mode;
    j.info.buffered_image = progressive ? TRUE : FALSE;
    jpeg_start_decompress(&j.info);
    if (progressive) {
        int rowsAfterEnd = 0;
        for (int r = jpeg_consume_input(&j.info); r != JPEG_REACHED_EOI; r = jpeg_consume_input(&j.info)) {
            if (r == JPEG_SUSPENDED) return false;
            if (j.err.ended && r == JPEG_ROW_COMPLETED && ++rowsAfterEnd > 2) return false;
        }
        jpeg_start_output(&j.info, j.info.input_scan_number);
    }
    int w = int(j.info.output_width), h = int(j.info.output_height);
    const int channels = cmyk ? 4 : 3;
    if (w <= 0 || h <= 0 || j.info.output_components != channels) return false;
    // A baseline picture whose data ends before its last rows shows the rows it holds: decoding
    // stops at the end of the row of blocks after the one where the data ended (libjpeg reads
    // a few bytes ahead, so the end may be noticed a row of blocks early), and the rows below
    // stay transparent.
    const int blockRows = std::max(1, j.info.max_v_samp_factor * DCTSIZE / scaled);
    int stopAt = h;
    j.reducer.emplace(w, h, factor / scaled, out);
    j.samples.resize(std::size_t(w) * std::size_t(channels));
    const unsigned char* samples = j.samples.data();
    while (int(j.info.output_scanline) < std::min(h, stopAt)) {
        if (!progressive && j.err.ended && stopAt == h)
            stopAt = (int(j.info.output_scanline) / blockRows + 2) * blockRows;
        int y = int(j.info.output_scanline);
        JSAMPROW row = j.samples.data();
        if (jpeg_read_scanlines(&j.info, &row, 1) != 1) return false;
        if (!j.reducer->wants(y)) continue;
        if (!cmyk) {
            j.reducer->addRow(y, [&](int x) {
                const unsigned char* p = samples + std::size_t(x) * 3;
                return pack(p[0], p[1], p[2], 255);
            });
            continue;
        }
        j.reducer->addRow(y, [&](int x) {
            const unsigned char* p = samples + std::size_t(x) * 4;
            unsigned c = p[0], m = p[1], ye = p[2], k = p[3];
            if (!inverted) c = 255 - c, m = 255 - m, ye = 255 - ye, k = 255 - k;
            // What is left of white under the ink and the black.
            return pack((c * k + 127) / 255, (m * k + 127) / 255, (ye * k + 127) / 255, 255);
        });
    }
    if (j.err.ended) {
        // Baseline: the rows up to where decoding stopped; progressive: every row, the
        // coefficients its data did not hold left out.
        if (stopAt < h)
            j.reducer->finish(stopAt);
        else
            j.reducer->finish();
        out.cutShort = true;
        out.damaged = true;
        jpeg_abort_decompress(&j.info);
        return true;
    }
    j.reducer->finish();
    if (progressive) jpeg_finish_output(&j.info);
    jpeg_finish_decompress(&j.info);
    out.damaged = j.err.warned;
    return true;
}

class JpegReader {
public:
    JpegReader() {
        j_.info.err = jpeg_std_error(&j_.err.mgr);
        j_.err.mgr.error_exit = jpegFail;
        j_.err.mgr.emit_message = jpegNote;
        jpeg_create_decompress(&j_.info);
    }
    ~JpegReader() { jpeg_destroy_decompress(&j_.info); }
    JpegReader(const JpegReader&) = delete;
    JpegReader& operator=(const JpegReader&) = delete;
    bool header(const std::string& bytes, int& w, int& h, std::uint64_t& stated) {
        if (!jpegHeader(j_, bytes)) return false;
        w = int(j_.info.image_width), h = int(j_.info.image_height);
        stated = jpegStatedBytes(j_.info);
        return true;
    }
    bool progressive() const { return j_.info.progressive_mode != 0; }
    bool plain() const {
        return j_.info.data_precision == 8 && !j_.info.arith_code &&
               (j_.info.jpeg_color_space == JCS_GRAYSCALE || j_.info.jpeg_color_space == JCS_YCbCr);
    }
    bool pixels(int maxW, int maxH, PictureData& out) { return jpegPixels(j_, maxW, maxH, out); }

private:
    JpegRead j_;
};

// The limits on what a header states, in the order they are told; besides: bytes the stated
// ones hold that are no pixel data.
PictureResult judgeHeader(const PictureHeader& header, std::uint64_t besides = 0) {
    if (tooLarge(std::uint64_t(header.width), std::uint64_t(header.height)) ||
        header.statedBytes > header.mostBytes + besides)
        return PictureResult::tooLarge;
    return PictureResult::ok;
}

} // namespace

void reducedSize(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight) {
    int f = reduction(width, height, maxWidth, maxHeight);
    outWidth = (width + f - 1) / f;
    outHeight = (height + f - 1) / f;
}

PictureResult readPictureHeader(const std::string& bytes, PictureHeader& header) {
    header = PictureHeader();
    if (isPng(bytes)) {
        PngReader png(bytes);
        bool interlaced = false;
        if (!png.header(header.width, header.height, interlaced, header.statedBytes))
            return PictureResult::notAPicture;
        // The rows inflate with a filter byte each, besides their pixels.
        if (PictureResult r = judgeHeader(header, std::uint64_t(header.height)); r != PictureResult::ok) return r;
        // Deflate makes at most kDeflateMostRatio bytes of each byte: a shorter file is cut.
        if (header.statedBytes > kDeflateMostRatio * std::uint64_t(bytes.size())) return PictureResult::notAPicture;
        return PictureResult::ok;
    }
    if (isJpeg(bytes)) {
        JpegReader jpeg;
        if (!jpeg.header(bytes, header.width, header.height, header.statedBytes)) return PictureResult::notAPicture;
        header.jpeg = true;
        header.plainJpeg = jpeg.plain();
        if (jpeg.progressive()) header.mostBytes = kMaxJpegCoefficientBytes;
        return judgeHeader(header);
    }
    return PictureResult::notAPicture;
}

std::uint64_t picturesDecoded() { return decodes.load(); }

PictureResult pictureSize(const std::string& bytes, int& width, int& height) {
    PictureHeader header;
    PictureResult r = readPictureHeader(bytes, header);
    width = header.width;
    height = header.height;
    return r;
}

PictureResult decodePicture(const std::string& bytes, int maxWidth, int maxHeight, PictureData& out) {
    out = PictureData();
    PictureHeader header;
    if (PictureResult r = readPictureHeader(bytes, header); r != PictureResult::ok) return r;
    int w = header.width, h = header.height;
    bool ok = false;
    ++decodes;
    if (isPng(bytes)) {
        PngReader png(bytes);
        bool interlaced = false;
        std::uint64_t stated = 0;
        ok = png.header(w, h, interlaced, stated) &&
             png.pixels(w, h, interlaced, reduction(w, h, maxWidth, maxHeight), out);
    } else {
        JpegReader jpeg;
        std::uint64_t stated = 0;
        ok = jpeg.header(bytes, w, h, stated) && jpeg.pixels(maxWidth, maxHeight, out);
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
