// libFuzzer target for the picture reader (os/picture.h): byte 0 chooses the size the picture
// is shown at, the rest is a picture file (PNG or JPEG of any kind, or anything else). Its
// header is read, and it is decoded at that size and at one pixel. What the reader promises
// is checked: the header and the size agree, a refusal by the header is the decode's answer
// too, a decoded picture has the reduced size of the size its file states and never more than
// 16 times the pixels asked for, a damaged one no pixels, and a picture that decodes at one
// size decodes at every size, cut short or damaged there as well.

#include "os/picture.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

[[noreturn]] void finding(const char* what, int maxWidth, int maxHeight) {
    std::fprintf(stderr, "picture reader: %s (shown at %d x %d)\n", what, maxWidth, maxHeight);
    std::abort();
}

// What a decode says of a picture, which is the same at every size.
struct Outcome {
    os::PictureResult result = os::PictureResult::ok;
    bool cutShort = false, damaged = false;
    bool operator==(const Outcome&) const = default;
};

// Decodes at maxWidth x maxHeight and checks what the result promises; the outcome.
Outcome decodeChecked(const std::string& bytes, const os::PictureHeader& header,
                      os::PictureResult headerResult, int maxWidth, int maxHeight) {
    os::PictureData p;
    const os::PictureResult r = os::decodePicture(bytes, maxWidth, maxHeight, p);
    if (headerResult != os::PictureResult::ok && r != headerResult)
        finding("the decode's answer differs from the header's refusal", maxWidth, maxHeight);
    if (r != os::PictureResult::ok) {
        if (!p.pixels.empty() || p.width != 0 || p.height != 0) finding("a refused picture kept pixels", maxWidth, maxHeight);
        return {r};
    }
    if (p.cutShort && !p.damaged)
        finding("a picture cut short is not said to be damaged", maxWidth, maxHeight);
    if (headerResult != os::PictureResult::ok) finding("a picture refused by its header was decoded", maxWidth, maxHeight);
    if (p.fileWidth != header.width || p.fileHeight != header.height)
        finding("the decoded picture's file size differs from its header's", maxWidth, maxHeight);
    int w = 0, h = 0;
    os::reducedSize(p.fileWidth, p.fileHeight, maxWidth, maxHeight, w, h);
    if (p.width != w || p.height != h) finding("the decoded size is not the reduced size", maxWidth, maxHeight);
    if (p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
        finding("the pixels do not fill the decoded size", maxWidth, maxHeight);
    if (std::uint64_t(p.width) * std::uint64_t(p.height) > 16 * std::uint64_t(maxWidth) * std::uint64_t(maxHeight))
        finding("the decoded picture holds more than 16 times the pixels asked for", maxWidth, maxHeight);
    return {r, p.cutShort, p.damaged};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const int sides[] = {1, 3, 16, 100, 700};
    const int maxWidth = sides[data[0] % 5], maxHeight = sides[(data[0] / 5) % 5];
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    os::PictureHeader header;
    const os::PictureResult headerResult = os::readPictureHeader(bytes, header);
    int w = -1, h = -1;
    if (os::pictureSize(bytes, w, h) != headerResult || w != header.width || h != header.height)
        finding("pictureSize differs from readPictureHeader", maxWidth, maxHeight);
    if (headerResult == os::PictureResult::ok && (header.width <= 0 || header.height <= 0))
        finding("a header taken states no pixels", maxWidth, maxHeight);

    const Outcome shown = decodeChecked(bytes, header, headerResult, maxWidth, maxHeight);
    const Outcome small = decodeChecked(bytes, header, headerResult, 1, 1);
    if (shown.result != small.result)
        finding("the picture decodes at one size and not at another", maxWidth, maxHeight);
    if (!(shown == small))
        finding("the picture is cut short or damaged at one size and not at another", maxWidth, maxHeight);
    return 0;
}
