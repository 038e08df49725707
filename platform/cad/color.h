#pragma once
// Entity and layer colours: an index colour (0 ByBlock, 1..255, 256 ByLayer),
// a true colour, or "none"; the background that drawing fills with; the
// 256-entry index palette and the nearest index of a true colour.

#include <cstdint>

namespace cad {

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    bool operator==(const Rgb& o) const = default;
};

// The RGB of an index colour (0..255; 0 and 256 give white and black of the
// palette's 0 and 7 entries as the host's table has them).
Rgb paletteRgb(int index);
// The host's packed colour-table value: red in bits 0-7, green 8-15, blue 16-23.
std::uint32_t paletteValue(int index);
// The nearest index colour (1..255) of an RGB by squared RGB distance; the
// first of equal distances wins.
int nearestColorIndex(const Rgb& rgb);

class Color {
public:
    enum class Method : std::uint8_t { byLayer, byBlock, byAci, byColor, none, background };

    Color() = default; // ByLayer
    static Color fromIndex(int index);       // 0 ByBlock, 256 ByLayer, 1..255 index
    static Color fromRgb(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    static Color fromRgb(const Rgb& rgb) { return fromRgb(rgb.r, rgb.g, rgb.b); }
    static Color byLayer() { return Color(); }
    static Color byBlock() { return fromIndex(0); }
    // The colour of what the drawing is shown on: the window's colour on screen, the paper on a
    // plot (white, or the background its device sets; no plot-style table maps it). What covers
    // with it (wipeouts, the masks of texts in the window's colour) lets the paper show. Only
    // drawing uses it: no entity or layer holds it, and it has no index colour (257, as "none").
    static Color background();

    Method colorMethod() const { return method_; }
    bool isByLayer() const { return method_ == Method::byLayer; }
    bool isByBlock() const { return method_ == Method::byBlock; }
    bool isByAci() const { return method_ == Method::byAci; }
    bool isByColor() const { return method_ == Method::byColor; }
    bool isBackground() const { return method_ == Method::background; }
    // The index colour: 256 ByLayer, 0 ByBlock, the index, or for a true
    // colour the nearest index colour (as the host reports it).
    int colorIndex() const;
    // The RGB: the true colour, or the palette entry of an index colour (the background: the
    // paper's white).
    Rgb rgb() const;
    // The packed true colour of the file format (0x00RRGGBB).
    std::uint32_t packedRgb() const;
    bool operator==(const Color& o) const = default;

private:
    Method method_ = Method::byLayer;
    std::int16_t index_ = 256;
    Rgb rgb_{};
};

} // namespace cad
