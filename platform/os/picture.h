#pragma once
// Picture files (PNG and JPEG, told apart by their content), as the system's imaging service
// reads them: the size a file states, and its pixels decoded at the size they are shown at.
//
// A picture is read row by row and reduced while it is read: by a whole factor on both
// sides (so its proportions stay), to the smallest size that still covers the size asked
// for, each pixel the mean of the pixels it stands for. The memory of a decode is in
// proportion to the size asked for, never to the size the file states. A picture that states
// more than kMaxPicturePixels pixels is refused from its header, before any pixel is read.

#include <cstdint>
#include <string>
#include <vector>

namespace os {

// The most pixels a picture may state (32,768 x 32,768).
constexpr std::uint64_t kMaxPicturePixels = std::uint64_t(1) << 30;

// Pixels row by row, each 0xAARRGGBB with straight (not premultiplied) alpha.
struct PictureData {
    int width = 0, height = 0;             // the decoded size
    int fileWidth = 0, fileHeight = 0;     // the size the file states
    std::vector<std::uint32_t> pixels;
};

enum class PictureResult {
    ok,
    notAPicture, // neither PNG nor JPEG, or damaged
    tooLarge,    // states more than kMaxPicturePixels pixels
};

// The size a PNG or JPEG states in its header; notAPicture when the header cannot be read.
PictureResult pictureSize(const std::string& bytes, int& width, int& height);

// The size decodePicture gives a picture of width x height for maxWidth x maxHeight.
void reducedSize(int width, int height, int maxWidth, int maxHeight, int& outWidth, int& outHeight);

// Decodes a picture reduced to cover maxWidth x maxHeight (each at least 1; a picture smaller
// than that keeps its own size). A damaged picture gives notAPicture and no pixels.
PictureResult decodePicture(const std::string& bytes, int maxWidth, int maxHeight, PictureData& out);

} // namespace os
