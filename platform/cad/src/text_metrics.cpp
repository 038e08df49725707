// The measure of characters in the plot face: their advances, the ink of a line of text, and
// the wide characters of East Asian scripts.
#include "cad/text_metrics.h"

#include "cad/plot/render.h"

#include <algorithm>

namespace cad {

bool isWide(wchar_t c) {
    unsigned u = unsigned(c);
    return (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) || (u >= 0xAC00 && u <= 0xD7A3) ||
           (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
           (u >= 0xFFE0 && u <= 0xFFE6);
}

double characterAdvance(wchar_t ch) {
    // The plot face's own advance; where the face cannot be measured, an estimate
    // by the character's kind.
    plot::FaceGlyph g = plot::faceGlyph(ch);
    if (g.measured) return g.advance;
    return isWide(ch) ? 1.0 : 2.0 / 3.0;
}

TextInk textInk(const std::wstring& s, bool bold, bool italic) {
    TextInk ink;
    double x = 0.0;
    const int style = (bold ? 1 : 0) | (italic ? 2 : 0);
    for (wchar_t c : s) {
        plot::FaceGlyph g = plot::faceGlyph(c, style);
        const double advance = g.measured ? g.advance : characterAdvance(c);
        if (g.measured && g.inkRight > g.inkLeft) {
            ink.left = std::min(ink.left, x + g.inkLeft);
            ink.right = std::max(ink.right, x + g.inkRight);
            ink.bottom = std::min(ink.bottom, g.inkBottom);
            ink.top = std::max(ink.top, g.inkTop);
        } else if (!g.measured && c != L' ') {
            // A face that cannot be measured: room for descenders and accents all the same.
            ink.bottom = std::min(ink.bottom, -0.3);
            ink.top = std::max(ink.top, 1.2);
        }
        x += advance;
    }
    ink.right = std::max(ink.right, x);
    return ink;
}

double textWidth(const std::wstring& s, double height, double widthFactor) {
    double w = 0;
    for (wchar_t c : s) w += characterAdvance(c);
    return w * height * widthFactor;
}

} // namespace cad
