// Writes the first corpus of the picture target: small PNGs of every colour type and bit
// depth (with and without transparency, plain and interlaced) and JPEGs of every colour space
// the reader takes (grey, RGB, YCbCr, CMYK and YCCK, with and without Adobe's marker),
// baseline and progressive, Huffman and arithmetic coded, with and without subsampling and
// restart markers (the JPEGs made by the tests' encoder). Each file is prefixed by the byte
// that chooses the size it is shown at.
// usage: picture_seeds DIR

#include "support/large_picture.h"

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Directory named on the command line; each seed is written into it as "/seedNNN".
std::string outDir;
// Number of seeds written so far; it numbers the next file and picks its leading size byte.
int count = 0;

// Writes one seed file, exiting with status 1 if it cannot be opened.
void seed(const std::string& bytes) {
    char name[64];
    std::snprintf(name, sizeof name, "/seed%03d", count);
    std::string path = outDir + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::exit(1);
    // The byte is (count * 7) % 25, so any 25 seeds in a row use each of the 25 bytes 0..24 once.
    // The fuzz target takes sides[b % 5] by sides[(b / 5) % 5], so they cover every pair of
    // display sides; for example, count 3 gives byte 21, which is shown at 3 x 700.
    const unsigned char size = static_cast<unsigned char>((count * 7) % 25);
    std::fputc(size, f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    ++count;
}

// A sample of a pattern that changes across and down the picture.
unsigned sample(int x, int y, int channel, int most) {
    // Reducing modulo most + 1 keeps a sample within the bit depth. For example, x 1, y 0, channel
    // 0 at depth 2 (most 3) gives 37 % 4 = 1.
    return unsigned((x * 37 + y * 91 + channel * 53) % (most + 1));
}

// libpng output callback: it appends each chunk to the std::string handed over as the io pointer.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

std::string png(int width, int height, int colourType, int depth, bool interlaced, bool transparency) {
    std::string out;
    png_structp p = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(p);
    // libpng jumps back here on any write error, and the program then exits with status 1.
    if (setjmp(png_jmpbuf(p))) std::exit(1);
    png_set_write_fn(p, &out, pngWrite, nullptr);
    png_set_IHDR(p, info, png_uint_32(width), png_uint_32(height), depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The largest sample the depth holds, for example 1 at depth 1 and 65535 at depth 16; a
    // palette takes one colour for each value up to it.
    const int most = (1 << depth) - 1;
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> palette(std::size_t(most + 1));
        std::vector<png_byte> alphas(palette.size());
        for (std::size_t i = 0; i < palette.size(); ++i) {
            palette[i] = {png_byte(i * 40), png_byte(255 - i * 20), png_byte(i * 90)};
            // png_byte wraps these products modulo 256, so larger palettes still get varied
            // colours and alphas.
            alphas[i] = png_byte(255 - i * 60);
        }
        png_set_PLTE(p, info, palette.data(), int(palette.size()));
        // Only the first size / 2 + 1 palette entries get an alpha (3 of 4 at depth 2). By the PNG
        // standard, entries past the tRNS list stay opaque.
        if (transparency) png_set_tRNS(p, info, alphas.data(), int(alphas.size() / 2 + 1), nullptr);
    } else if (transparency) {
        // The key colour is the sample at pixel (0, 0), so at least that pixel is transparent.
        png_color_16 key{};
        key.gray = png_uint_16(sample(0, 0, 0, most));
        key.red = png_uint_16(sample(0, 0, 0, most));
        key.green = png_uint_16(sample(0, 0, 1, most));
        key.blue = png_uint_16(sample(0, 0, 2, most));
        png_set_tRNS(p, info, nullptr, 0, &key);
    }
    png_write_info(p, info);
    const int channels = colourType == PNG_COLOR_TYPE_RGB         ? 3
                         : colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                   : 1;
    // Rounds the row's bits up to whole bytes. For example, 13 grey pixels at 1 bit are 13 bits,
    // which take 2 bytes.
    const std::size_t rowBytes = (std::size_t(width) * std::size_t(channels) * std::size_t(depth) + 7) / 8;
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(height), std::vector<png_byte>(rowBytes));
    for (int y = 0; y < height; ++y) {
        std::vector<png_byte>& row = rows[std::size_t(y)];
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                const unsigned v = sample(x, y, c, most);
                const std::size_t bit = (std::size_t(x) * std::size_t(channels) + std::size_t(c)) * std::size_t(depth);
                // Sixteen-bit samples are stored high byte first, as PNG requires.
                if (depth == 16) {
                    row[bit / 8] = png_byte(v >> 8);
                    row[bit / 8 + 1] = png_byte(v);
                } else {
                    // Narrower samples are packed from the high bit down, and the OR relies on
                    // rows starting zeroed. For example, depth 2 at x 1 is bit 2, so the value is
                    // shifted left by 8 - 2 - 2 = 4.
                    row[bit / 8] = png_byte(row[bit / 8] | (v << (8 - depth - bit % 8)));
                }
            }
    }
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // libpng builds the interlaced passes itself from these full rows.
    png_write_image(p, pointers.data());
    png_write_end(p, nullptr);
    png_destroy_write_struct(&p, &info);
    return out;
}

struct JpegKind {
    J_COLOR_SPACE input;  // what the rows hold
    J_COLOR_SPACE stored; // what the file holds
    bool adobe;
    bool progressive;
    bool arithmetic;
    bool subsampled; // 2 x 2 for the first component
    // Copied into restart_in_rows; 0 writes no restart markers.
    int restartRows;
};

std::string jpeg(int width, int height, const JpegKind& k) {
    // Channels per row pixel follow the input space: grey 1, CMYK 4, and RGB 3.
    const int components = k.input == JCS_GRAYSCALE ? 1 : k.input == JCS_CMYK ? 4 : 3;
    return testsupport::encodedJpeg(
        width, height, components, k.input, 80, k.progressive,
        [&](jpeg_compress_struct& c) {
            // The stored space can differ from the rows given, as with RGB rows stored as YCbCr or
            // CMYK rows stored as YCCK.
            jpeg_set_colorspace(&c, k.stored);
            c.write_Adobe_marker = k.adobe ? TRUE : FALSE;
            c.arith_code = k.arithmetic ? TRUE : FALSE;
            c.restart_in_rows = k.restartRows;
            for (int i = 0; i < c.num_components; ++i)
                c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor =
                    (i == 0 && k.subsampled) ? 2 : 1;
        },
        [&](int y, std::vector<unsigned char>& row) {
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < components; ++ch)
                    row[std::size_t(x * components + ch)] = static_cast<unsigned char>(sample(x, y, ch, 255));
        });
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: picture_seeds DIR\n");
        return 2;
    }
    outDir = argv[1];
    struct PngKind {
        int colourType;
        std::vector<int> depths;
        bool keyed; // may carry a tRNS chunk
    };
    // Grey-alpha and RGBA are not keyed because the PNG standard forbids a tRNS chunk with an
    // alpha channel.
    const PngKind pngKinds[] = {
        {PNG_COLOR_TYPE_GRAY, {1, 2, 4, 8, 16}, true}, {PNG_COLOR_TYPE_RGB, {8, 16}, true},
        {PNG_COLOR_TYPE_PALETTE, {1, 2, 4, 8}, true},  {PNG_COLOR_TYPE_GRAY_ALPHA, {8, 16}, false},
        {PNG_COLOR_TYPE_RGB_ALPHA, {8, 16}, false},
    };
    // This yields 20 grey, 8 RGB, 16 palette, 4 grey-alpha and 4 RGBA seeds, 52 in all.
    for (const PngKind& k : pngKinds)
        for (int depth : k.depths)
            for (bool interlaced : {false, true})
                for (bool transparency : {false, true})
                    if (!transparency || k.keyed) seed(png(13, 9, k.colourType, depth, interlaced, transparency));
    // A single row and a single column test sizes that are degenerate in one direction.
    seed(png(40, 1, PNG_COLOR_TYPE_RGB, 8, false, false));
    seed(png(1, 40, PNG_COLOR_TYPE_GRAY, 4, true, false));

    const JpegKind jpegKinds[] = {
        {JCS_GRAYSCALE, JCS_GRAYSCALE, false, false, false, false, 0},
        {JCS_GRAYSCALE, JCS_GRAYSCALE, false, true, false, false, 0},
        {JCS_RGB, JCS_YCbCr, false, false, false, true, 0},
        {JCS_RGB, JCS_YCbCr, false, true, false, true, 0},
        {JCS_RGB, JCS_YCbCr, false, false, false, false, 1},
        {JCS_RGB, JCS_YCbCr, false, false, true, true, 0},
        {JCS_RGB, JCS_YCbCr, false, true, true, false, 2},
        {JCS_RGB, JCS_RGB, false, false, false, false, 0},
        {JCS_RGB, JCS_RGB, true, true, false, false, 0},
        {JCS_CMYK, JCS_CMYK, true, false, false, false, 0},
        {JCS_CMYK, JCS_CMYK, false, false, false, false, 0},
        {JCS_CMYK, JCS_CMYK, true, true, false, false, 0},
        {JCS_CMYK, JCS_YCCK, true, false, false, true, 0},
        {JCS_CMYK, JCS_YCCK, true, true, false, false, 1},
    };
    for (const JpegKind& k : jpegKinds) seed(jpeg(17, 11, k));
    // A 40 x 1 picture of the subsampled baseline YCbCr kind, and a 1 x 40 one of the progressive
    // grey kind.
    seed(jpeg(40, 1, jpegKinds[2]));
    seed(jpeg(1, 40, jpegKinds[1]));
    // With the 54 PNGs and 16 JPEGs written above, this reports 70.
    std::printf("%d pictures\n", count);
    return 0;
}
