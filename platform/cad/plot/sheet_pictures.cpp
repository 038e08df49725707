// The pictures of a sheet: each file read and judged once, and the pixels its images are
// decoded with, taken from the sheet's budget of picture pixels.
#include "sheet_builder.h"

#include "cad/command_line.h"
#include "os/file_stream.h"
#include "os/picture.h"

#include <algorithm>
#include <cmath>

namespace cad::plot::sheet_builder {

SheetBuilder::PictureFile& SheetBuilder::pictureFile(const std::wstring& file) {
    auto known = pictureSpellings_.find(file);
    if (known != pictureSpellings_.end()) return *known->second;
    const std::wstring quoted = L"The picture \"" + file + L"\"";
    const std::wstring framed = L"; its frame is plotted in its place.";
    std::string bytes;
    os::FileIdentity identity;
    // Only a regular file is read: a pipe would wait for a writer, a device may never end.
    const os::Status read = file.empty()
                                ? os::Status::notFound
                                : os::readRegularFile(file, os::kMaxPictureFileBytes, bytes, &identity);
    if (read != os::Status::ok) {
        PictureFile& f = unreadablePictures_[file];
        pictureSpellings_[file] = &f;
        f.path = file;
        if (read == os::Status::accessDenied)
            reportLine(quoted + L" is not a regular file" + framed);
        else if (read == os::Status::moreData)
            reportLine(quoted + L" holds more than " + std::to_wstring(os::kMaxPictureFileBytes) + L" bytes" +
                       framed);
        else
            reportLine(quoted + L" was not found" + framed);
        return f;
    }
    auto [entry, fresh] = pictureFiles_.try_emplace(identity);
    PictureFile& f = entry->second;
    pictureSpellings_[file] = &f;
    if (!fresh) return f;
    f.path = file;
    os::PictureHeader header;
    switch (os::readPictureHeader(bytes, header)) {
    case os::PictureResult::ok:
        f.usable = true;
        f.width = header.width;
        f.height = header.height;
        break;
    case os::PictureResult::tooLarge: {
        const std::wstring size = std::to_wstring(header.width) + L" x " + std::to_wstring(header.height);
        if (std::uint64_t(header.width) * std::uint64_t(header.height) > os::kMaxPicturePixels)
            reportLine(quoted + L" states " + size + L" pixels, more than " +
                       std::to_wstring(os::kMaxPicturePixels) + framed);
        else
            reportLine(quoted + L" states " + size + L" pixels in " + std::to_wstring(header.statedBytes) +
                       L" bytes, more than " + std::to_wstring(header.mostBytes) + framed);
        break;
    }
    case os::PictureResult::notAPicture:
        reportLine(quoted + L" cannot be read as a picture (PNG or JPEG)" + framed);
        break;
    }
    return f;
}

// The pixels a picture is decoded with: what the sheet's resolution shows of it (never more
// than the file holds), taken from the sheet's budget of picture pixels. A file is decoded
// once for the sheet, at the largest size its images are shown at, and charged for that
// size alone. With too little left, fewer pixels, down to a sixteenth of a side. False when
// the picture is drawn as its frame alone: not found, refused by its header, or too few
// pixels left.
bool SheetBuilder::grantPixels(SheetItem& item) {
    PictureFile& f = pictureFile(item.picture->file);
    if (!f.usable) return false;
    double ppu = picturePixelsPerUnit(sheet_);
    auto side = [](double want, int have) {
        return std::clamp(int(std::ceil(std::min(want, 1e9))), 1, have);
    };
    int w = side(item.picture->u.length() * ppu, f.width), h = side(item.picture->v.length() * ppu, f.height);
    for (int halving = 0; halving <= 4; ++halving) {
        int askW = std::max(f.askWidth, w), askH = std::max(f.askHeight, h), dw = 0, dh = 0;
        os::reducedSize(f.width, f.height, askW, askH, dw, dh);
        std::uint64_t area = std::uint64_t(dw) * std::uint64_t(dh);
        if (pixels_.take(area > f.charged ? area - f.charged : 0)) {
            if (halving > 0) pixels_.refuse();
            f.askWidth = askW, f.askHeight = askH;
            f.charged = std::max(f.charged, area);
            item.picture->file = f.path;
            item.picture->pixelWidth = w;
            item.picture->pixelHeight = h;
            return true;
        }
        w = std::max(1, w / 2), h = std::max(1, h / 2);
    }
    pixels_.refuse();
    return false;
}

} // namespace cad::plot::sheet_builder
