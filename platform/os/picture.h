#pragma once
// Picture files (PNG and JPEG, told apart by their content), as the system's imaging service
// reads them: the size a file states, and its pixels decoded at the size they are shown at.
//
// A picture is read row by row and reduced while it is read: by a whole factor on both
// sides (so its proportions stay), to the smallest size that still covers the size asked
// for, each pixel the mean of the pixels it stands for. The memory of a decode is in
// proportion to the size asked for, never to the size the file states: a side of one pixel
// limits nothing (a picture of one row is reduced along it), and the result never holds more
// than 16 times the pixels asked for.
//
// A picture is refused from its header, before any pixel is read, when it states more than
// kMaxPicturePixels pixels or more than kMaxPictureBytes bytes of pixel data (what the
// decoder would inflate or decode), and taken as damaged when its file is too short to hold
// the pixel data it states. A JPEG's decoding stops where its data ends (for an arithmetic-coded
// one, where its file ends): a baseline one cut short gives the rows its data holds (the rest
// transparent), a progressive one is refused
// when its data ends more than two rows of blocks before a scan does, else decoded whole. A
// picture decodes, is refused, cut short or damaged alike at every size it is asked for.

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// The most pixels a picture may state (32,768 x 32,768).
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t(1) << 30;

// The most bytes of pixel data a picture may state (a PNG's rows besides, a filter byte each):
// every 8-bit picture of kMaxPicturePixels pixels (RGBA), but not a 16-bit one of that size.
constexpr std::uint64_t kMaxPictureBytes = std::uint64_t(4) << 30;

// The most a progressive JPEG may state: its coefficients, two bytes a sample, for an A0 sheet
// scanned at 300 dpi in colour with room to spare.
constexpr std::uint64_t kMaxJpegCoefficientBytes = std::uint64_t(1) << 30;

// The most bytes a picture file may hold to be read at all.
constexpr std::uint64_t kMaxPictureFileBytes = std::uint64_t(1) << 30;

// Pixels row by row, each 0xAARRGGBB with straight (not premultiplied) alpha.
struct PictureData {
    int width = 0, height = 0;             // the decoded size
    int fileWidth = 0, fileHeight = 0;     // the size the file states
    std::vector<std::uint32_t> pixels;
    // The file's data ended before its last rows: the rows it holds are given, those below
    // them are transparent (a progressive JPEG: every row, without what its data lacks).
    bool cutShort = false;
    // The decoder went past data it does not take as written (a JPEG's bytes out of place, bad
    // codes, data that ends early; cutShort is such a case): the pixels are its best reading,
    // and the file is no picture to carry into another file as it is.
    bool damaged = false;
};

enum class PictureResult {
    ok,
    notAPicture, // neither PNG nor JPEG, or damaged
    tooLarge,    // states more than kMaxPicturePixels pixels or more bytes than PictureHeader::mostBytes
};

// What a picture's header states.
struct PictureHeader {
    int width = 0, height = 0;
    std::uint64_t statedBytes = 0; // the pixel data the decoder would inflate (PNG) or decode (JPEG)
    // The most it may state: kMaxPictureBytes, or for a progressive JPEG, which holds all its
    // coefficients in memory while it decodes, kMaxJpegCoefficientBytes.
    std::uint64_t mostBytes = kMaxPictureBytes;
    bool jpeg = false;
    // A JPEG that page descriptions (PDF, PostScript) carry as it is: samples of 8 bits,
    // Huffman-coded (baseline or progressive), grey or YCbCr colour.
    bool plainJpeg = false;
};

// The header of a PNG or JPEG with the limits applied: tooLarge (with the header filled in)
// over a limit, notAPicture when the header cannot be read or the file cannot hold the data
// the header states.
PictureResult readPictureHeader(const std::string& bytes, PictureHeader& header);

// The size a PNG or JPEG states in its header, with the result of readPictureHeader.
PictureResult pictureSize(const std::string& bytes, int& width, int& height);

// The size decodePicture gives a picture of width x height for maxWidth x maxHeight.
void reducedSize(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight);

// Decodes a picture reduced to cover maxWidth x maxHeight (each at least 1; a picture smaller
// than that keeps its own size). A damaged picture gives notAPicture and no pixels. JPEGs in
// grey, RGB, YCbCr, CMYK and YCCK (Adobe's inverted CMYK too), baseline or progressive.
PictureResult decodePicture(const std::string& bytes, int maxWidth, int maxHeight, PictureData& out);

// How many times this process has begun decoding a picture's pixels (headers alone not counted).
std::uint64_t picturesDecoded();

} // namespace os
