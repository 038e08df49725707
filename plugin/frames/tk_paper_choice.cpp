/*
 * Maps the picker's answer for a frame definition's paper onto one of four outcomes. It fills the
 * ten family entries, appends the current paper when it is in none of the families, and has the
 * picker rearrange the lengthened entries before it is shown. After the picker closes, the answer
 * is mapped back to an item. That item then builds a paper of the chosen type from the plot or
 * frame range, keeps the current paper, or asks for typed sides.
 */
#include "frames/tk_paper_choice.h"

#include "frames/frame_records.h"
#include "frames/tk_library.h"

#include "paper/frame_paper.h"
#include "paper/paper.h"
#include "paper/paper_dialogs.h"
#include "paper/paper_names.h"

#include "ui/dialog.h"

#include <string>

namespace {

constexpr int kTypeItemCount = 10;
// Entries 5-9 are the lengthened ones, so family 0-4 plus 5 proposes that family's lengthened
// entry: a "KX_A1..." name is family 3 and proposes entry 8.
constexpr int kFirstLengthenedItem = 5;

// The family of an internal name, 0-4 for "KX_A4" ... "KX_A0"; -1 for others.
int FamilyOf(const std::wstring& name) {
    const wchar_t* const prefixes[] = {L"KX_A4", L"KX_A3", L"KX_A2", L"KX_A1", L"KX_A0"};
    for (int i = 0; i < 5; ++i)
        if (name.starts_with(prefixes[i])) return i;
    return -1;
}

} // namespace

TkLib_PaperPick TkLib_PickDefinitionPaper(TK_Customization& definition, ui::Wnd* parent) {
    Dlg_Options_Paper picker(parent);
    picker.Title = L"选  择  纸  张";
    picker.ExtraColumns = 1;
    picker.Width = 270;
    picker.Items = {L"A4", L"A3", L"A2", L"A1", L"A0", L"A4加长", L"A3加长", L"A2加长", L"A1加长", L"A0加长"};
    const int family = FamilyOf(definition.Paper.GetName());
    const bool currentEntry = family < 0;
    if (currentEntry) {
        picker.Items.push_back(Paper_DisplayText(definition.Paper, false, false));
        // The appended entry sits at index 10, right after the ten types.
        picker.Chosen = kTypeItemCount;
    } else {
        picker.Chosen = kFirstLengthenedItem + family;
    }
    // An answer equal to this count stands for the picker's custom entry, one past the listed
    // items: 10 without the appended entry, 11 with it.
    const int count = static_cast<int>(picker.Items.size());

    int rows = 0;
    // MoveLengthenedItems fills rows, and the same rows must reach MapChoiceToItem after the
    // picker closes to turn the shown choice back into an item index.
    picker.MoveLengthenedItems(rows);
    if (picker.DoModal() != ui::IDOK) return TkLib_PaperCancelled;
    const int item = picker.MapChoiceToItem(rows);

    if (item >= 0 && item < kTypeItemCount) {
        const cad::Extents3d& range =
            Cad_IsExtentsNonEmpty(definition.PlotRange) ? definition.PlotRange : definition.FrameRange;
        int longSide = 0, shortSide = 0;
        // A range of an aspect no paper side can follow leaves the paper as it was.
        if (!Paper_SizeForType(item, range.width(), range.height(), longSide, shortSide))
            return TkLib_PaperCancelled;
        definition.Paper = MyPaper(longSide, shortSide);
        Paper_Classify(definition.Paper);
        return TkLib_PaperChanged;
    }
    // Index 10 is the appended current paper only when one was appended. Without it, 10 equals
    // count and goes on to the custom entry.
    if (currentEntry && item == kTypeItemCount) return TkLib_PaperKept;
    if (item != count) return TkLib_PaperCancelled;

    Dlg_New_Paper typed(parent);
    typed.FirstSide = definition.Paper.LongSide;
    typed.SecondSide = definition.Paper.ShortSide;
    if (typed.DoModal() != ui::IDOK) return TkLib_PaperTypingCancelled;
    // The typed values are truncated to whole numbers. Unlike an entry 0-9, this path makes no
    // Paper_Classify call.
    definition.Paper = MyPaper(static_cast<int>(typed.FirstSide), static_cast<int>(typed.SecondSide));
    return TkLib_PaperChanged;
}
