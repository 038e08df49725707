/*
 * Turns internal paper names into displayed names. Paper_StyleName strips the KX_ prefix. A name
 * of the form <series>_Plus_1+<token> is rebuilt from a table with one text column per naming
 * style, and other names only get _Plus replaced. Paper_DisplayText styles a paper's name and can
 * add its side lengths. The forms without a style argument take it from the frame library.
 */
#include "paper/paper_names.h"

#include "paper/paper.h"

#include "frames/tk_library.h"

namespace {

// Text of a lengthening token ("1-4" of "A1_Plus_1+1-4") in each naming style;
// null where the style has no text for the token. Style 2's text is a factor
// written before the series; styles 3 and 6 use the A3 column for A3 names.
struct StyleRow {
    const wchar_t* Token;
    const wchar_t* Style0;
    const wchar_t* Style1;
    const wchar_t* Style2;
    const wchar_t* Style3;
    const wchar_t* Style3And6OnA3;
    const wchar_t* Style4;
    const wchar_t* Style6;
};

// Example: token 1-4 gives +0.25 in style 1, 1.25 in style 2 (written before the series, as
// 1.25A1), +1 in style 3 and +0.5 for an A3 name.
constexpr StyleRow Paper_StyleTable[] = {
    {L"1-8", L"+1\u22158", L"+0.125", L"1.125", L"+0.5", L"+0.25", L"+1\u22158", L"+1"},
    {L"1-4", L"+1\u22154", L"+0.25", L"1.25", L"+1", L"+0.5", L"+", L"+2"},
    {L"3-8", L"+3\u22158", L"+0.375", L"1.375", L"+1.5", L"+0.75", L"+3\u22158", L"+3"},
    {L"1-2", L"+1\u22152", L"+0.5", L"1.5", L"+2", L"+1", L"++", L"+4"},
    {L"5-8", L"+5\u22158", L"+0.625", L"1.625", L"+2.5", L"+1.25", L"+5\u22158", L"+5"},
    {L"3-4", L"+3\u22154", L"+0.75", L"1.75", L"+3", L"+1.5", L"+++", L"+6"},
    {L"7-8", L"+7\u22158", L"+0.875", L"1.875", L"+3.5", L"+1.75", L"+7\u22158", L"+7"},
    {L"1", L"+1", L"+1", L"2", L"+4", L"+2", L"++++", L"+8"},
    {L"9-8", L"+9\u22158", L"+1.125", L"2.125", L"+4.5", L"+2.25", nullptr, L"+9"},
    {L"5-4", L"+5\u22154", L"+1.25", L"2.25", L"+5", L"+2.5", L"+++++", L"+10"},
    {L"11-8", L"+11\u22158", L"+1.375", L"2.375", L"+5.5", L"+2.75", nullptr, L"+11"},
    {L"3-2", L"+3\u22152", L"+1.5", L"2.5", L"+6", L"+3", L"++++++", L"+12"},
    {L"13-8", L"+13\u22158", L"+1.625", L"2.625", L"+6.5", L"+3.25", nullptr, L"+13"},
    {L"7-4", L"+7\u22154", L"+1.75", L"2.75", L"+7", L"+3.5", L"+++++++", L"+14"},
    {L"15-8", L"+15\u22158", L"+1.875", L"2.875", L"+7.5", L"+3.75", nullptr, L"+15"},
    {L"2", L"+2", L"+2", L"3", L"+8", L"+4", L"++++++++", L"+16"},
    {L"17-8", L"+17\u22158", L"+2.125", L"3.125", L"+8.5", L"+4.25", nullptr, L"+17"},
    {L"9-4", L"+9\u22154", L"+2.25", L"3.25", L"+9", L"+4.5", L"+++++++++", L"+18"},
    {L"19-8", L"+19\u22158", L"+2.375", L"3.375", L"+9.5", L"+4.75", nullptr, L"+19"},
    {L"5-2", L"+5\u22152", L"+2.5", L"3.5", L"+10", L"+5", L"++++++++++", L"+20"},
    {L"3", L"+3", L"+3", L"4", L"+12", L"+6", L"++++++++++++", L"+24"},
    {L"7-2", L"+7\u22152", L"+3.5", L"4.5", L"+14", L"+7", L"++++++++++++++", L"+28"},
};

// Replaces every occurrence of `from` in one pass from left to right.
void Paper_ReplaceAll(std::wstring& text, const std::wstring& from, const std::wstring& to) {
    std::size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::wstring::npos) {
        text.replace(pos, from.size(), to);
        // Stepping past the inserted text keeps a replacement that contains `from` from being
        // matched again.
        pos += to.size();
    }
}

// Style 0, and any style not listed, reads Style0; style 5 returns earlier and never gets here.
const wchar_t* Paper_TokenText(const StyleRow& row, int style, bool seriesA3) {
    switch (style) {
    case 1:
        return row.Style1;
    case 2:
        return row.Style2;
    case 3:
        return seriesA3 ? row.Style3And6OnA3 : row.Style3;
    case 4:
        return row.Style4;
    case 6:
        return seriesA3 ? row.Style3And6OnA3 : row.Style6;
    default:
        return row.Style0;
    }
}

} // namespace

void Paper_StyleName(std::wstring& name, int style) {
    // Example: style 7 or -1 is treated as 0.
    if (style < 1 || style > 6) style = 0;
    Paper_ReplaceAll(name, L"KX_", L"");

    if (style == 5) {
        // The search starts at 1. Example: KX_A1_Plus_1+1-4 becomes A1+.
        const std::size_t plus = name.find(L"_Plus_", 1);
        if (plus != std::wstring::npos) name = name.substr(0, plus) + L"+";
        return;
    }

    const std::wstring marker = L"_Plus_1+";
    const std::size_t at = name.find(marker, 1);
    if (at == std::wstring::npos) {
        // An exact ISO name, a "<series>_Plus_<long side>" name or a plain size.
        Paper_ReplaceAll(name, L"_Plus", L"加长");
        return;
    }

    const std::wstring series = name.substr(0, at);
    const std::wstring token = name.substr(at + marker.size());
    // A token found in no row leaves the name with only KX_ removed.
    for (const StyleRow& row : Paper_StyleTable) {
        if (token != row.Token) continue;
        const wchar_t* text = Paper_TokenText(row, style, series == L"A3");
        // A null cell, such as 9-8 in style 4, also leaves the name with only the prefix removed.
        if (!text) return;
        // Example for A1 with token 3-4: style 2 gives 1.75A1, style 6 gives A1+6.
        name = style == 2 ? text + series : series + text;
        return;
    }
}

std::wstring Paper_DisplayText(const MyPaper& paper, bool withSizes, bool rotated, int style) {
    std::wstring text = paper.GetName();
    Paper_StyleName(text, style);
    if (!withSizes) return text;

    // Example: A0 with LongSide 1189 and ShortSide 841 shows A0 (1189x841), or A0 (841x1189) when
    // rotated.
    const int first = rotated ? paper.ShortSide : paper.LongSide;
    const int second = rotated ? paper.LongSide : paper.ShortSide;
    const std::wstring sizes = std::to_wstring(first) + L"x" + std::to_wstring(second);
    // Only a styled name containing A or B keeps its text; any other name is replaced by the sizes
    // alone.
    if (text.find(L'A') == std::wstring::npos && text.find(L'B') == std::wstring::npos) return sizes;
    return text + L" (" + sizes + L")";
}

void Paper_ApplyNameStyle(std::wstring& name) {
    Paper_StyleName(name, ::TK_Library.PaperNameStyle);
}

std::wstring Paper_DisplayText(const MyPaper& paper, bool withSizes, bool rotated) {
    return Paper_DisplayText(paper, withSizes, rotated, ::TK_Library.PaperNameStyle);
}
