#pragma once
// Pictures of many pixels in few bytes, made at test time: a two-colour PNG of vertical stripes
// (its first row holds the stripes, every other row repeats the one above), and a small PNG and
// a small JPEG whose headers state a size their data never fills; JPEGs of one colour.

#include <zlib.h>

#include <cstdio>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

namespace detail {

inline void putBig32(std::string& s, std::uint32_t v) {
    s += char(v >> 24), s += char(v >> 16), s += char(v >> 8), s += char(v);
}

inline void pngChunk(std::string& png, const char* type, const std::string& body) {
    putBig32(png, std::uint32_t(body.size()));
    std::string typed = std::string(type, 4) + body;
    png += typed;
    putBig32(png, std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

} // namespace detail

// A width x height PNG of 1 bit a pixel: stripes `stripe` pixels wide, alternately colour a and
// colour b (0xRRGGBB).
inline std::string stripedPng(int width, int height, int stripe, std::uint32_t a, std::uint32_t b) {
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    detail::putBig32(header, std::uint32_t(width));
    detail::putBig32(header, std::uint32_t(height));
    header += char(1), header += char(3), header += char(0), header += char(0), header += char(0);
    detail::pngChunk(png, "IHDR", header);
    std::string palette;
    for (std::uint32_t c : {a, b}) palette += char(c >> 16), palette += char(c >> 8), palette += char(c);
    detail::pngChunk(png, "PLTE", palette);
    const std::size_t rowBytes = (std::size_t(width) + 7) / 8;
    std::vector<unsigned char> first(rowBytes + 1, 0), repeat(rowBytes + 1, 0);
    for (int x = 0; x < width; ++x)
        if ((x / stripe) % 2) first[1 + std::size_t(x) / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    repeat[0] = 2; // the row above, unchanged
    z_stream z{};
    deflateInit(&z, Z_BEST_COMPRESSION);
    std::string data;
    std::vector<unsigned char> out(1 << 16);
    auto feed = [&](std::vector<unsigned char>& row, int flush) {
        z.next_in = row.data();
        z.avail_in = uInt(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            data.append(reinterpret_cast<char*>(out.data()), out.size() - z.avail_out);
        } while (z.avail_out == 0 || (flush == Z_FINISH && z.avail_in > 0));
    };
    feed(first, height == 1 ? Z_FINISH : Z_NO_FLUSH);
    for (int y = 1; y < height; ++y) feed(repeat, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
    deflateEnd(&z);
    detail::pngChunk(png, "IDAT", data);
    detail::pngChunk(png, "IEND", "");
    return png;
}

// A small PNG whose header is made to state width x height (and a bit depth and colour type
// other than its own 1-bit palette, when given).
inline std::string pngStating(int width, int height, int depth = 1, int colourType = 3) {
    std::string png = stripedPng(8, 8, 2, 0, 0xFFFFFF);
    std::string header;
    detail::putBig32(header, std::uint32_t(width));
    detail::putBig32(header, std::uint32_t(height));
    header += char(depth), header += char(colourType);
    png.replace(16, 10, header);
    const std::uint32_t crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17));
    for (int k = 0; k < 4; ++k) png[std::size_t(29 + k)] = char(crc >> (24 - 8 * k));
    return png;
}

// A JPEG of w x h pixels of the given components a pixel in the given colour space, at the
// quality, baseline or progressive; setUp adjusts the compressor after its defaults, and
// fillRow fills row y (from the top).
inline std::string encodedJpeg(int w, int h, int components, J_COLOR_SPACE space, int quality, bool progressive,
                               const std::function<void(jpeg_compress_struct&)>& setUp,
                               const std::function<void(int, std::vector<unsigned char>&)>& fillRow) {
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (setUp) setUp(info);
    if (progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(w) * std::size_t(components));
    while (info.next_scanline < info.image_height) {
        fillRow(int(info.next_scanline), row);
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return jpeg;
}

// A JPEG of w x h pixels of one colour: grey (v), RGB (r, g, b) or CMYK (c, m, y, k as stored),
// CMYK with or without Adobe's marker, baseline or progressive.
inline std::string solidJpeg(int w, int h, const std::vector<unsigned char>& colour, bool adobe = false,
                             bool progressive = false) {
    const bool cmyk = colour.size() == 4;
    return encodedJpeg(
        w, h, int(colour.size()), cmyk ? JCS_CMYK : colour.size() == 1 ? JCS_GRAYSCALE : JCS_RGB, 95, progressive,
        [&](jpeg_compress_struct& info) {
            if (!cmyk) return;
            jpeg_set_colorspace(&info, JCS_CMYK);
            info.write_Adobe_marker = adobe ? TRUE : FALSE;
        },
        [&](int, std::vector<unsigned char>& row) {
            for (std::size_t x = 0; x < row.size(); ++x) row[x] = colour[x % colour.size()];
        });
}

// An RGB JPEG of w x h pixels whose pixel (x, y) (y from the top) is rgb(x, y) as 0xRRGGBB.
inline std::string rgbJpeg(int w, int h, const std::function<std::uint32_t(int, int)>& rgb, int quality = 95,
                           bool progressive = false) {
    return encodedJpeg(w, h, 3, JCS_RGB, quality, progressive, nullptr, [&](int y, std::vector<unsigned char>& row) {
        for (int x = 0; x < w; ++x) {
            std::uint32_t c = rgb(x, y);
            row[std::size_t(x) * 3] = static_cast<unsigned char>(c >> 16);
            row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(c >> 8);
            row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>(c);
        }
    });
}

// A grey JPEG of 8 x 8 pixels (baseline or progressive) whose frame header is made to state
// width x height.
inline std::string jpegStating(int width, int height, bool progressive = false) {
    std::string jpeg = solidJpeg(8, 8, {128}, false, progressive);
    // The start-of-frame marker: FF C0 (C2 progressive), length, precision, height, width.
    std::size_t sof = jpeg.find(progressive ? "\xFF\xC2" : "\xFF\xC0");
    if (sof != std::string::npos && sof + 9 <= jpeg.size()) {
        jpeg[sof + 5] = char(height >> 8), jpeg[sof + 6] = char(height);
        jpeg[sof + 7] = char(width >> 8), jpeg[sof + 8] = char(width);
    }
    return jpeg;
}

} // namespace testsupport
