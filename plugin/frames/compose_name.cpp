#include "frames/compose_name.h"

#include "frames/plot_drawing2.h"

#include "core/file_name_clean.h"
#include "paper/paper_names.h"

std::wstring Name_ComposeRule(const std::wstring& rule,
                              const std::array<std::wstring, TkLib_FieldCount>& fields,
                              const std::wstring& paperText) {
    // One pass from the left: a letter followed by the same letter is that
    // letter, a single letter its text. This is what replacing every doubled
    // letter first and every single letter afterwards gives, without
    // placeholders that a field text could hold.
    static constexpr std::wstring_view kLetters = L"ABCDEFT";
    std::wstring name;
    name.reserve(rule.size());
    for (std::size_t i = 0; i < rule.size(); ++i) {
        const wchar_t c = rule[i];
        const std::size_t code = kLetters.find(c);
        if (code == std::wstring_view::npos) {
            name += c;
        } else if (i + 1 < rule.size() && rule[i + 1] == c) {
            name += c;
            ++i;
        } else {
            name += code < fields.size() ? fields[code] : paperText;
        }
    }
    return name;
}

void Plot_Drawing2::ComposeFileName() {
    // The paper is worked out whether the rule names it or not: this also
    // settles the plot scale of a frame whose scale was not yet known.
    // A paper that cannot be made (a side beyond the range of int) names no
    // paper.
    MyPaper paper;
    const bool hasPaper = ComputePaper(paper);
    const std::wstring rule = Definition ? Definition->NamingRule : std::wstring();
    ComposedText = Name_ComposeRule(rule, FieldText, hasPaper ? Paper_DisplayText(paper, false, false) : L"");
    ComposedName = ComposedText;
    File_CleanFileName(ComposedName, true);
}

namespace {

// Reading a title block composes the record's file name.
const bool kInstalled = [] {
    Frame_TitleBlockStepsInstance().ComposeFileName = [](Plot_Drawing2& record) { record.ComposeFileName(); };
    return true;
}();

} // namespace
