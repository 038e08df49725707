// Pictures read at the size they are shown at: reduced by whole factors while they are read
// (box means, alpha-weighted), interlaced PNGs, JPEGs, and files that state more pixels than
// any picture may have or are damaged.
#include "os/picture.h"

#include "support/large_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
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
                          Case{64, 40, 64, 40}, Case{INT_MAX, INT_MAX, 64, 40}}) {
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

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift : {0, 8, 16, 24})
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > tolerance) return false;
    return true;
}

TEST(Picture, HeadersAreJudgedByTheirPixelsTheirBytesAndTheFileThatHoldsThem) {
    const std::uint64_t limit = os::kMaxPicturePixels;
    // A one-row picture of 1 bit a pixel at exactly the pixel limit, in a file long enough to
    // inflate to its rows (the bytes after the end are never read): taken. One pixel more: refused.
    std::string atLimit = testsupport::pngStating(int(limit), 1, 1, 0) + std::string(200000, '\0');
    std::string overLimit = testsupport::pngStating(int(limit + 1), 1, 1, 0) + std::string(200000, '\0');
    // 32,768 x 32,768 RGBA of 16 bits: at the pixel limit, but 8 GiB of rows.
    std::string wide16 = testsupport::pngStating(32768, 32768, 16, 6) + std::string(200000, '\0');
    // Bytes at the limit: 32,768 x 32,768 RGBA of 8 bits, and 16,384 x 32,768 RGBA of 16 bits
    // (with a filter byte a row, in files long enough to inflate to them): taken. A row more of
    // the 16-bit one: refused.
    const std::string room(4200000, '\0');
    std::string rgba8 = testsupport::pngStating(32768, 32768, 8, 6) + room;
    std::string half16 = testsupport::pngStating(16384, 32768, 16, 6) + room;
    std::string half16Over = testsupport::pngStating(16384, 32769, 16, 6) + room;
    struct Case {
        const std::string* bytes;
        os::PictureResult result;
        std::uint64_t pixels, stated;
    } cases[] = {
        {&atLimit, os::PictureResult::ok, limit, limit / 8 + 1},
        {&overLimit, os::PictureResult::tooLarge, limit + 1, (limit + 1 + 7) / 8 + 1},
        {&wide16, os::PictureResult::tooLarge, limit, 32768ull * (32768ull * 8 + 1)},
        {&rgba8, os::PictureResult::ok, limit, 32768ull * (32768ull * 4 + 1)},
        {&half16, os::PictureResult::ok, limit / 2, 32768ull * (16384ull * 8 + 1)},
        {&half16Over, os::PictureResult::tooLarge, 16384ull * 32769ull, 32769ull * (16384ull * 8 + 1)},
    };
    for (const Case& c : cases) {
        os::PictureHeader header;
        EXPECT_EQ(os::readPictureHeader(*c.bytes, header), c.result) << c.stated;
        EXPECT_EQ(header.statedBytes, c.stated);
        EXPECT_EQ(std::uint64_t(header.width) * std::uint64_t(header.height), c.pixels);
    }
    os::PictureData p;
    EXPECT_EQ(os::decodePicture(wide16, 100, 100, p), os::PictureResult::tooLarge);
    // A progressive JPEG holds its coefficients while it decodes: 30,000 x 30,000 grey is 1.8 GB.
    os::PictureHeader progressiveHeader;
    EXPECT_EQ(os::readPictureHeader(testsupport::jpegStating(30000, 30000, true), progressiveHeader),
              os::PictureResult::tooLarge);
    EXPECT_EQ(progressiveHeader.mostBytes, os::kMaxJpegCoefficientBytes);
    EXPECT_GE(progressiveHeader.statedBytes, 30000ull * 30000ull * 2);
    // 60,000,000 x 1 RGB from a few dozen bytes: it cannot hold its 180 MB of rows, and says so
    // from the header, at once.
    const std::string thin = testsupport::pngStating(60000000, 1, 8, 2);
    ASSERT_LT(thin.size(), 200u);
    EXPECT_EQ(os::decodePicture(thin, 2000, 1, p), os::PictureResult::notAPicture);
    // A progressive JPEG that states 22,000 x 22,000 and ends before it holds the blocks it
    // states is refused; one that lacks only its end marker is whole.
    EXPECT_EQ(os::decodePicture(testsupport::jpegStating(22000, 22000, true), 1000, 1000, p),
              os::PictureResult::notAPicture);
    for (bool isProgressive : {false, true}) {
        std::string noEnd = testsupport::solidJpeg(64, 64, {10, 200, 30}, false, isProgressive);
        noEnd.resize(noEnd.size() - 2);
        ASSERT_EQ(os::decodePicture(noEnd, 64, 64, p), os::PictureResult::ok) << isProgressive;
        EXPECT_FALSE(p.cutShort);
        EXPECT_TRUE(near(p.pixels[64 * 64 - 1], 0xFF0AC81Eu, 4)) << std::hex << p.pixels.back();
    }
}

// A baseline JPEG whose data ends before its last rows gives the rows it holds, those below
// transparent, and says it was cut short: at its own size and reduced, and one whose header
// states 30,000 x 30,000 in a few hundred bytes stops where its data ends.
TEST(Picture, BaselineJpegsCutShortGiveTheRowsTheyHold) {
    // Red above, blue below, noisy enough that the bytes spread over the rows.
    auto colour = [](int x, int y) -> std::uint32_t {
        std::uint32_t n = std::uint32_t((x * 7919 + y * 104729) % 61);
        return y < 128 ? 0xC00000u + n : 0x0000C0u + (n << 8);
    };
    const std::string whole = testsupport::rgbJpeg(64, 256, colour);
    const std::string cut = whole.substr(0, whole.size() * 3 / 4);
    struct Case {
        const std::string* bytes;
        int max;
        bool cutShort;
    } cases[] = {{&whole, 256, false}, {&cut, 256, true}, {&cut, 64, true}};
    for (const Case& c : cases) {
        os::PictureData p;
        ASSERT_EQ(os::decodePicture(*c.bytes, c.max, c.max, p), os::PictureResult::ok) << c.max;
        EXPECT_EQ(p.cutShort, c.cutShort) << c.max;
        auto at = [&](int y) {
            return p.pixels[std::size_t(y) * std::size_t(p.width) + std::size_t(p.width / 2)];
        };
        EXPECT_TRUE(near(at(0) | 0xFFu, 0xFFC000FFu, 40)) << std::hex << at(0);
        EXPECT_TRUE(near(at(p.height * 5 / 8) | 0xFF00FF00u, 0xFF00FFC0u, 40))
            << std::hex << at(p.height * 5 / 8);
        EXPECT_EQ(at(p.height - 1) >> 24, c.cutShort ? 0u : 255u) << c.max;
    }
    os::PictureData p;
    ASSERT_EQ(os::decodePicture(testsupport::jpegStating(30000, 30000), 1000, 1000, p),
              os::PictureResult::ok);
    EXPECT_TRUE(p.cutShort);
    EXPECT_EQ(p.pixels.front() >> 24, 255u);
    EXPECT_EQ(p.pixels.back() >> 24, 0u);
}

// An arithmetic-coded JPEG of a few hundred bytes stating 8209 x 65291 pixels, its data cut
// short in its first rows: libjpeg takes the made-up end it is fed for zeros to come and would
// decode every row stated. It stops where its data ends, at every size.
TEST(Picture, ArithmeticJpegsCutShortStopWhereTheirDataEnds) {
    std::ifstream in(std::string(LUMETA_FIXTURES) + "/pictures/arithmetic_jpeg_cut_short_stating_8209x65291.jpg",
                     std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(jpeg.size(), 364u);
    for (int side : {1, 100, 2000}) {
        SCOPED_TRACE(side);
        os::PictureData p;
        ASSERT_EQ(os::decodePicture(jpeg, side, side, p), os::PictureResult::ok);
        EXPECT_EQ(p.fileHeight, 65291);
        EXPECT_TRUE(p.cutShort);
        EXPECT_TRUE(p.damaged);
        EXPECT_EQ(p.pixels.back() >> 24, 0u);
    }
}

TEST(Picture, OneRowPicturesAreReducedAlongTheirLength) {
    const std::uint32_t red = 0xFF0000, blue = 0x0000FF;
    const std::string png = testsupport::stripedPng(100000, 1, 1000, red, blue);
    for (int maxH : {1, 100}) {
        os::PictureData p;
        ASSERT_EQ(os::decodePicture(png, 100, maxH, p), os::PictureResult::ok);
        EXPECT_EQ(p.width, 100);
        EXPECT_EQ(p.height, 1);
        EXPECT_EQ(p.pixels[0], 0xFF000000u | red);
        EXPECT_EQ(p.pixels[1], 0xFF000000u | blue);
    }
    // Interlaced, its one row comes in passes of columns.
    std::vector<std::uint32_t> blocks;
    for (int x = 0; x < 64; ++x) blocks.push_back(0xFF000000u | ((x / 8) % 2 ? blue : red));
    os::PictureData interlaced;
    ASSERT_EQ(os::decodePicture(rgbaPng(64, 1, blocks, true), 8, 1, interlaced), os::PictureResult::ok);
    ASSERT_EQ(interlaced.width, 8);
    for (int x = 0; x < 8; ++x) EXPECT_EQ(interlaced.pixels[std::size_t(x)], blocks[std::size_t(x) * 8]) << x;
    // Whatever the proportions, at most 16 times the pixels asked for.
    const std::string twoRows = testsupport::stripedPng(100000, 2, 1000, red, blue);
    os::PictureData p;
    ASSERT_EQ(os::decodePicture(twoRows, 100, 100, p), os::PictureResult::ok);
    EXPECT_LE(std::size_t(p.width) * std::size_t(p.height), 16u * 100u * 100u);
    EXPECT_GE(p.width, 100);
}

// What a decode says of a picture: whether it decodes, is cut short, is damaged. It is the same
// at every size the picture is asked for, so that a picture shown on two sheets plots on both
// or on neither. The damaged inputs the picture target of the fuzzing found (byte 0 chose the
// size, the rest is the picture) are kept in fuzz/findings/picture; besides them, a progressive
// JPEG whose last scan lacks its end, one with bytes out of place before its scan, and a
// sound one.
TEST(Picture, DamagedJpegsDecodeAlikeAtEverySize) {
    struct Outcome {
        os::PictureResult result = os::PictureResult::ok;
        bool cutShort = false, damaged = false;
        bool operator==(const Outcome&) const = default;
    };
    auto outcome = [](const std::string& bytes, int w, int h) {
        os::PictureData p;
        os::PictureResult r = os::decodePicture(bytes, w, h, p);
        return Outcome{r, p.cutShort, p.damaged};
    };
    struct Case {
        std::string name, bytes;
        std::optional<Outcome> expected; // none: whatever it is at one pixel
    };
    std::vector<Case> cases;
    const std::string folder = std::string(LUMETA_SOURCE_DIR) + "/fuzz/findings/picture";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string input((std::istreambuf_iterator<char>(in)), {});
        ASSERT_FALSE(input.empty()) << entry.path();
        cases.push_back({entry.path().filename().string(), input.substr(1), std::nullopt});
    }
    ASSERT_GE(cases.size(), 10u);
    auto noise = [](int x, int y) { return std::uint32_t(x * 2654435761u ^ y * 40503u) & 0xFFFFFFu; };
    const std::string progressive = testsupport::rgbJpeg(64, 64, noise, 90, true);
    cases.push_back({"progressive, its last scan without its end",
                     progressive.substr(0, progressive.size() - 40),
                     Outcome{os::PictureResult::ok, true, true}});
    std::string outOfPlace = testsupport::rgbJpeg(64, 64, noise);
    outOfPlace.insert(outOfPlace.find("\xFF\xDA"), "\x01\x02\x03");
    cases.push_back({"bytes before the scan", outOfPlace, Outcome{os::PictureResult::ok, false, true}});
    cases.push_back(
        {"sound", testsupport::rgbJpeg(64, 64, noise), Outcome{os::PictureResult::ok, false, false}});
    const int sides[] = {1, 3, 16, 100, 700};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome first = outcome(c.bytes, 1, 1);
        if (c.expected) {
            EXPECT_TRUE(first == *c.expected) << int(first.result) << first.cutShort << first.damaged;
        }
        if (first.cutShort) {
            EXPECT_TRUE(first.damaged);
        }
        for (int w : sides)
            for (int h : sides) {
                const Outcome o = outcome(c.bytes, w, h);
                EXPECT_TRUE(o == first)
                    << w << " x " << h << ": " << int(o.result) << o.cutShort << o.damaged
                    << ", at 1 x 1: " << int(first.result) << first.cutShort << first.damaged;
            }
    }
}

TEST(Picture, CmykAndProgressiveJpegsDecode) {
    // Stored plainly, (0, 255, 255, 0) is cyan-free white under full magenta and yellow: red.
    // Adobe's marker stores ink inverted, so the same red is (255, 0, 0, 255).
    struct Case {
        std::vector<unsigned char> colour;
        bool adobe, progressive;
        std::uint32_t rgb;
    } cases[] = {
        {{0, 255, 255, 0}, false, false, 0xFFFF0000u},
        {{255, 0, 0, 255}, true, false, 0xFFFF0000u},
        {{255, 255, 0, 127}, true, true, 0xFF7F7F00u},
        {{20, 40, 220}, false, true, 0xFF1428DCu},
    };
    for (const Case& c : cases) {
        const std::string jpeg = testsupport::solidJpeg(400, 300, c.colour, c.adobe, c.progressive);
        for (int maxW : {400, 50, 30}) {
            os::PictureData p;
            ASSERT_EQ(os::decodePicture(jpeg, maxW, maxW * 3 / 4, p), os::PictureResult::ok)
                << c.colour.size() << c.adobe << c.progressive << maxW;
            int w = 0, h = 0;
            os::reducedSize(400, 300, maxW, maxW * 3 / 4, w, h);
            EXPECT_EQ(p.width, w);
            EXPECT_EQ(p.height, h);
            EXPECT_TRUE(near(p.pixels[p.pixels.size() / 2], c.rgb, 4))
                << std::hex << p.pixels[p.pixels.size() / 2] << " " << c.rgb;
        }
    }
}

} // namespace
