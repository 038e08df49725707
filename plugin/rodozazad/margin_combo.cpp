/*
 * Builds and reads the margin combo. Plot_FillMarginCombo lists the fixed entries and selects the
 * one for the value. ReadMargin turns an entry or typed text into whole millimetres, and
 * Plot_ParseMarginText accepts that number only inside ±kMarginLimit and only when it differs from
 * the value. Plot_MarginComboKillFocus runs the reading and then the refill, so the combo always
 * ends up showing the value in force, whether new or old.
 */
#include "rodozazad/margin_combo.h"

#include "core/txt_helpers.h"

#include "ui/controls.h"

#include <cstdio>
#include <cwchar>

namespace {

constexpr int kMarginLimit = 100;
const wchar_t* const kNoMargin = L" 不留白";

std::wstring MarginEntry(wchar_t sign, long long magnitude, bool twoDigits) {
    wchar_t text[32];
    // The %lc conversion needs the sign as wint_t. twoDigits pads the fixed entries to "01".."10";
    // other values are unpadded, e.g. sign '-' and 37 give " - 37 mm".
    std::swprintf(text, 32, twoDigits ? L" %lc %02lld mm" : L" %lc %lld mm", static_cast<wint_t>(sign),
                  magnitude);
    return text;
}

bool IsDigit(wchar_t c) {
    return c >= L'0' && c <= L'9';
}

// The whole-number reading of a margin text; false when the text is no such
// number. The number itself goes through Txt_DigitsToInt, which saturates.
bool ReadMargin(std::wstring text, int& out) {
    for (wchar_t& c : text) {
        if (c == L'－') c = L'-';
        if (c == L'。') c = L'.';
    }
    // Cutting at the dot truncates instead of rounding: "-2.5mm" becomes "-2", and its unit goes
    // with it.
    const std::size_t stop = text.find(L'.');
    if (stop != std::wstring::npos) text.erase(stop);
    Txt_TrimBlanks(text);
    // This compares after trimming, so the entry's leading blank does not stop it from matching.
    if (text == L"不留白") {
        out = 0;
        return true;
    }
    std::size_t i = 0;
    bool negative = false;
    // Blanks may follow the sign because the entries themselves read " - 05 mm".
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+')) {
        negative = text[i] == L'-';
        ++i;
        while (i < text.size() && text[i] == L' ') ++i;
    }
    const std::size_t firstDigit = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    if (i == firstDigit) return false;
    const std::wstring digits = text.substr(firstDigit, i - firstDigit);
    while (i < text.size() && text[i] == L' ') ++i;
    const std::wstring unit = text.substr(i);
    const auto isM = [](wchar_t c) { return c == L'm' || c == L'M'; };
    // The unit must be empty or exactly two m letters in any case, so "5 cm" and "5mmm" are
    // rejected.
    if (!unit.empty() && !(unit.size() == 2 && isM(unit[0]) && isM(unit[1]))) return false;
    // The sign is put back before conversion, so a saturated negative falls below -kMarginLimit as
    // well.
    out = Txt_DigitsToInt(negative ? L"-" + digits : digits);
    return true;
}

} // namespace

void Plot_FillMarginCombo(ui::ComboBox& combo, int& index, int value) {
    combo.resetContent();
    index = -1;
    combo.addString(kNoMargin);
    // Each index is what addString returns, so it stays correct whatever position the combo gives
    // the entry.
    if (value == 0) index = 0;
    for (int n = 1; n <= 10; ++n) {
        const int plus = combo.addString(MarginEntry(L'+', n, true));
        const int minus = combo.addString(MarginEntry(L'-', n, true));
        if (value == n) index = plus;
        if (value == -n) index = minus;
    }
    // Only a value beyond ±10 is still unmatched here; 0 and ±1..±10 were matched above.
    if (index < 0) {
        // The magnitude in 64 bits: the most negative int has no int magnitude.
        const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
        index = combo.addString(MarginEntry(value > 0 ? L'+' : L'-', magnitude, false));
    }
    combo.setCurSel(index);
}

bool Plot_ParseMarginText(ui::ComboBox& combo, int index, int& value, bool fromSelection) {
    const std::wstring text = fromSelection ? combo.getLBText(index) : combo.getWindowText();
    int read = 0;
    if (!ReadMargin(text, read)) return false;
    // An unchanged reading returns false, so the caller sees no change.
    if (read < -kMarginLimit || read > kMarginLimit || read == value) return false;
    value = read;
    return true;
}

bool Plot_MarginComboKillFocus(ui::ComboBox& combo, int& index, int& value) {
    const bool changed = Plot_ParseMarginText(combo, index, value, false);
    Plot_FillMarginCombo(combo, index, value);
    return changed;
}
