// Pictures read at the size they are shown at: reduced by whole factors while they are read
// (box means, alpha-weighted), interlaced PNGs, JPEGs, and files that state more pixels than
// any picture may have or are damaged.
#include "os/picture.h"

#include "support/large_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// A PNG of RGBA pixels (0xAARRGGBB), written by libpng, interlaced when asked.
std::string rgbaPng(int w, int h, const std::vector<std::uint32_t>& px, bool interlaced) {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), n);
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<unsigned char> bytes;
    for (std::uint32_t v : px)
        bytes.insert(bytes.end(), {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                   static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 24)});
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) rows.push_back(bytes.data() + std::size_t(y) * std::size_t(w) * 4);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(Picture, ReducesByWholeFactorsToCoverTheSizeAskedFor) {
    const std::uint32_t red = 0xFF0000, blue = 0x0000FF;
    const std::string png = testsupport::stripedPng(64, 40, 8, red, blue);
    struct Case {
        int maxW, maxH;
        int w, h;
    };
    // The factor is the smaller of the two sides' whole ratios; nothing is enlarged.
    for (const Case& c : {Case{8, 5, 8, 5}, Case{8, 1, 8, 5}, Case{10, 10, 16, 10}, Case{500, 500, 64, 40},
                          Case{64, 40, 64, 40}}) {
        os::PictureData p;
        ASSERT_EQ(os::decodePicture(png, c.maxW, c.maxH, p), os::PictureResult::ok);
        EXPECT_EQ(p.width, c.w) << c.maxW << "x" << c.maxH;
        EXPECT_EQ(p.height, c.h) << c.maxW << "x" << c.maxH;
        EXPECT_EQ(p.pixels.size(), std::size_t(c.w) * std::size_t(c.h));
        EXPECT_EQ(p.fileWidth, 64);
        EXPECT_EQ(p.fileHeight, 40);
        int rw = 0, rh = 0;
        os::reducedSize(64, 40, c.maxW, c.maxH, rw, rh);
        EXPECT_EQ(rw, c.w);
        EXPECT_EQ(rh, c.h);
    }
    // By 8 every pixel is one stripe; by 16 every pixel is the mean of a red and a blue stripe.
    os::PictureData eighth, sixteenth;
    ASSERT_EQ(os::decodePicture(png, 8, 5, eighth), os::PictureResult::ok);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(eighth.pixels[std::size_t(x)], 0xFF000000u | (x % 2 ? blue : red));
    ASSERT_EQ(os::decodePicture(png, 4, 2, sixteenth), os::PictureResult::ok);
    EXPECT_EQ(sixteenth.width, 4);
    EXPECT_EQ(sixteenth.pixels[0], 0xFF800080u);
}

TEST(Picture, TransparentPixelsLendNoColourAndInterlacedPicturesReadWhole) {
    // Rows alternate: opaque green, and transparent red on even columns with opaque green on odd.
    const int w = 8, h = 8;
    std::vector<std::uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px.push_back(y % 2 == 0 && x % 2 == 0 ? 0x00FF0000u : 0xFF00FF00u);
    for (bool interlaced : {false, true}) {
        const std::string png = rgbaPng(w, h, px, interlaced);
        os::PictureData whole;
        ASSERT_EQ(os::decodePicture(png, w, h, whole), os::PictureResult::ok) << interlaced;
        EXPECT_EQ(whole.pixels, px) << interlaced;
        os::PictureData half;
        ASSERT_EQ(os::decodePicture(png, 4, 4, half), os::PictureResult::ok) << interlaced;
        ASSERT_EQ(half.pixels.size(), 16u);
        for (std::uint32_t v : half.pixels) {
            // Green only; an interlaced picture reduced reads its odd rows, which are opaque.
            EXPECT_EQ(v & 0xFFFFFFu, 0x00FF00u) << std::hex << v;
            EXPECT_EQ(v >> 24, interlaced ? 255u : 191u) << std::hex << v;
        }
    }
}

TEST(Picture, JpegsAreScaledWhileDecodedAndHugeOrDamagedFilesAreRefused) {
    os::PictureData p;
    const std::string small = testsupport::jpegStating(8, 8);
    ASSERT_EQ(os::decodePicture(small, 8, 8, p), os::PictureResult::ok);
    EXPECT_EQ(p.width, 8);
    EXPECT_EQ(p.pixels[27] & 0xFF, 128u);
    ASSERT_EQ(os::decodePicture(small, 2, 2, p), os::PictureResult::ok);
    EXPECT_EQ(p.width, 2);
    EXPECT_EQ(p.fileWidth, 8);
    // 65,500 x 65,500 from a few hundred bytes: refused from the header, nothing decoded.
    const std::string huge = testsupport::jpegStating(65500, 65500);
    ASSERT_LT(huge.size(), 1000u);
    int w = 0, h = 0;
    EXPECT_EQ(os::pictureSize(huge, w, h), os::PictureResult::tooLarge);
    EXPECT_EQ(w, 65500);
    EXPECT_EQ(os::decodePicture(huge, 100, 100, p), os::PictureResult::tooLarge);
    EXPECT_TRUE(p.pixels.empty());
    // A PNG that states 40,000 x 40,000: the same.
    const std::string bigPng = testsupport::pngStating(40000, 40000);
    EXPECT_EQ(os::pictureSize(bigPng, w, h), os::PictureResult::tooLarge);
    EXPECT_EQ(h, 40000);
    EXPECT_EQ(os::decodePicture(bigPng, 100, 100, p), os::PictureResult::tooLarge);
    // Damaged: cut short, junk, nothing.
    const std::string png = testsupport::stripedPng(64, 40, 8, 0, 0xFFFFFF);
    for (const std::string& bad : {png.substr(0, png.size() / 2), small.substr(0, 40), std::string("junk"),
                                   std::string()}) {
        EXPECT_EQ(os::decodePicture(bad, 10, 10, p), os::PictureResult::notAPicture) << bad.size();
        EXPECT_TRUE(p.pixels.empty());
    }
}

} // namespace
