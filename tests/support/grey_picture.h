#pragma once
// A picture in grey levels as pdftoppm writes it with -gray (binary PGM, 8 bits), for tests
// that compare two plots pixel by pixel.

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

struct GreyPicture {
    int width = 0, height = 0;
    std::string pixels;
};

// Empty when the file is no such picture.
inline GreyPicture readPgm(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    GreyPicture pic;
    in >> magic >> pic.width >> pic.height >> maxValue;
    in.get();
    if (magic != "P5" || maxValue != 255 || pic.width <= 0 || pic.height <= 0) return {};
    pic.pixels.resize(std::size_t(pic.width) * std::size_t(pic.height));
    in.read(pic.pixels.data(), std::streamsize(pic.pixels.size()));
    if (!in) return {};
    return pic;
}

// The pixels of two pictures of one size whose grey levels differ by more than `shade`; -1 for
// pictures of other sizes or none.
inline int differingPixels(const GreyPicture& a, const GreyPicture& b, int shade) {
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) return -1;
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i)
        n += std::abs(int(static_cast<unsigned char>(a.pixels[i])) - int(static_cast<unsigned char>(b.pixels[i]))) >
             shade;
    return n;
}

} // namespace testsupport
