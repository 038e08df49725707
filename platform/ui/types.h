#pragma once
// Basic value types of the ui stand-in: points, sizes, rectangles, colours and
// the integer types that messages carry.
//
// Coordinates are whole pixels. A rectangle includes its left and top edges and
// excludes its right and bottom edges, as window rectangles do.

#include <algorithm>
#include <cstdint>

namespace ui {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// A colour as red, green and blue bytes packed 0x00BBGGRR.
using Color = std::uint32_t;

constexpr Color rgb(int r, int g, int b) {
    return static_cast<Color>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int redOf(Color c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int greenOf(Color c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int blueOf(Color c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

// "No colour" for colour settings that may be unset (never a real colour value).
constexpr Color noColor = 0xFFFFFFFFu;

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int cx = 0;
    int cy = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const Rect&) const = default;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    Size size() const { return {width(), height()}; }
    Point topLeft() const { return {left, top}; }
    Point bottomRight() const { return {right, bottom}; }
    Point center() const { return {(left + right) / 2, (top + bottom) / 2}; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    // Left and top edges inside, right and bottom edges outside.
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void offset(int dx, int dy) {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void inflate(int dx, int dy) {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void deflate(int dx, int dy) { inflate(-dx, -dy); }
    void normalize() {
        if (left > right) std::swap(left, right);
        if (top > bottom) std::swap(top, bottom);
    }
    // Intersection; an empty rectangle (all zero) when they do not overlap.
    Rect intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        if (r.isEmpty()) return Rect{};
        return r;
    }
    Rect unite(const Rect& o) const {
        if (isEmpty()) return o;
        if (o.isEmpty()) return *this;
        return Rect{std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                    std::max(bottom, o.bottom)};
    }
};

inline Rect rectOf(int left, int top, int width, int height) {
    return Rect{left, top, left + width, top + height};
}

// Low and high 16-bit halves of a message parameter, and packing two of them.
constexpr int loWord(std::uintptr_t v) {
    return static_cast<int>(v & 0xFFFF);
}
constexpr int hiWord(std::uintptr_t v) {
    return static_cast<int>((v >> 16) & 0xFFFF);
}
constexpr std::intptr_t makeLong(int lo, int hi) {
    return static_cast<std::intptr_t>((static_cast<std::uint32_t>(lo) & 0xFFFF) |
                                      ((static_cast<std::uint32_t>(hi) & 0xFFFF) << 16));
}
// Signed coordinates packed in a mouse message's parameter.
constexpr int xOfParam(std::intptr_t v) {
    return static_cast<std::int16_t>(v & 0xFFFF);
}
constexpr int yOfParam(std::intptr_t v) {
    return static_cast<std::int16_t>((v >> 16) & 0xFFFF);
}
constexpr std::intptr_t pointParam(Point p) {
    return makeLong(p.x, p.y);
}

} // namespace ui
