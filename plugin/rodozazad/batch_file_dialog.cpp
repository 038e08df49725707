/*
 * Helpers shared by the batch-to-file dialogs: removal rows and row-number cells, paper sides
 * derived from a frame at a scale, the modal paper picker and scale editor, the list's context
 * menu, and the duplicate-file-name check. The picker builds parallel lists, `items` for display
 * and `added` for the papers behind items from index 10 on, so the item index the picker returns
 * maps straight back to a paper. Each dialog step runs inside an App_ResourceScope block that
 * closes before the paper list is touched.
 */
#include "rodozazad/batch_file_dialog.h"

#include "rodozazad/plot_editors.h"

#include "core/app_resources.h"
#include "core/commands.h"
#include "core/file_name_clean.h"
#include "core/txt_helpers.h"
#include "paper/paper_dialogs.h"
#include "paper/paper_names.h"

#include "ui/common_dialogs.h"
#include "ui/screen.h"
#include "ui/wnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <unordered_map>

std::vector<int> Plot_RowsToRemove(int firstRow, const std::vector<int>& selectedRows,
                                   const std::function<bool(int row)>& valid) {
    std::vector<int> rows;
    // Fewer than two selected rows means a single-row action, so only the clicked row counts.
    // Sorting before unique removes every duplicate, not just adjacent ones: {5,2,5} becomes
    // {2,5}.
    if (selectedRows.size() < 2)
        rows.push_back(firstRow);
    else
        rows = selectedRows;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](int r) { return !valid(r); }), rows.end());
    return rows;
}

std::wstring Plot_RowNumberText(int row) {
    wchar_t number[32];
    // Rows are 0-based but shown from 1, padded to four places: row 0 gives "   1".
    std::swprintf(number, 32, L"%4d", row + 1);
    return number;
}

// ---- editing the rows -----------------------------------------------------------------------

namespace {

// Items 5-9 are the lengthened forms of items 0-4; the preselection of KX_A families counts on
// that order.
const wchar_t* const kFixedPapers[] = {L"A4",     L"A3",     L"A2",     L"A1",     L"A0",
                                       L"A4加长", L"A3加长", L"A2加长", L"A1加长", L"A0加长"};
// Must equal the length of kFixedPapers; the loops and the `added` index use it as the first
// non-fixed item.
constexpr int kFixedPaperCount = 10;

bool startsWith(const std::wstring& s, const wchar_t* head) {
    // rfind starting at 0 can only match at position 0, so this is a prefix test.
    return s.rfind(head, 0) == 0;
}

} // namespace

bool Plot_PaperSide(double frameSide, double scale, int& side) {
    const double whole = std::trunc(frameSide / scale);
    // Written as a negation so a NaN quotient also lands here; 0.4 / 1 truncates to 0 and gives
    // side 1.
    if (!(whole >= 1)) {
        side = 1;
        return true;
    }
    return Txt_ToInt(whole, side);
}

bool Plot_PickListPaper(ui::Wnd* parent, Paper_List& papers, const std::vector<std::wstring>& rowPapers,
                        int clickedRow, int givenRows, Plot_PaperChoice& choice) {
    std::vector<std::wstring> items(std::begin(kFixedPapers), std::end(kFixedPapers));
    std::vector<const MyPaper*> added; // beside the items after the fixed ones
    for (const std::wstring& name : rowPapers) {
        if (startsWith(name, L"KX_A")) continue;
        const MyPaper* paper = Paper_FindByName(papers, name);
        if (!paper) continue;
        const std::wstring text = Paper_DisplayText(*paper, false, false);
        bool known = false;
        // Duplicates are looked for only among added items, not the fixed ones.
        for (std::size_t k = kFixedPaperCount; k < items.size() && !known; ++k)
            known = App_EqualNoCase(items[k], text);
        if (known) continue;
        items.push_back(text);
        // Kept in step with items: added[k - 10] is the paper of items[k].
        added.push_back(paper);
    }

    int preselected = -1;
    if (clickedRow >= 0 && std::size_t(clickedRow) < rowPapers.size()) {
        const std::wstring& name = rowPapers[std::size_t(clickedRow)];
        static const wchar_t* const kFamilies[] = {L"KX_A4", L"KX_A3", L"KX_A2", L"KX_A1", L"KX_A0"};
        for (int f = 0; f < 5 && preselected < 0; ++f)
            if (startsWith(name, kFamilies[f])) preselected = 5 + f;
        if (preselected < 0)
            if (const MyPaper* paper = Paper_FindByName(papers, name)) {
                const std::wstring text = Paper_DisplayText(*paper, false, false);
                for (std::size_t k = kFixedPaperCount; k < items.size() && preselected < 0; ++k)
                    if (App_EqualNoCase(items[k], text)) preselected = int(k);
            }
    }

    const int itemCount = int(items.size());
    int chosen;
    int customLong = 0, customShort = 0;
    bool custom = false;
    {
        App_ResourceScope resources;
        Dlg_Options_Paper picker(parent);
        picker.Title = Paper_PickerTitle(givenRows > 1 ? givenRows : 1, int(rowPapers.size()));
        picker.Items = items;
        // Items per column stay at 8 or fewer for up to 32 items: 12 items give 1 extra column and
        // a width of 240.
        picker.ExtraColumns = itemCount <= 8 ? 0 : itemCount <= 16 ? 1 : itemCount <= 24 ? 2 : 3;
        picker.Width = 120 * (picker.ExtraColumns + 1);
        picker.Chosen = preselected;
        int perColumn = 0;
        picker.MoveLengthenedItems(perColumn);
        if (picker.DoModal() != ui::IDOK) return false;
        chosen = picker.MapChoiceToItem(perColumn);
        // The index just past the last item is the custom-paper entry.
        if (chosen == itemCount) {
            Dlg_New_Paper dialog(parent);
            if (dialog.DoModal() != ui::IDOK) return false;
            if (!Plot_PaperSide(dialog.FirstSide, 1.0, customLong) ||
                !Plot_PaperSide(dialog.SecondSide, 1.0, customShort))
                return false;
            custom = true;
        }
    }
    if (chosen < 0 || chosen > itemCount) return false;
    choice = {};
    choice.Item = chosen;
    if (custom) {
        choice.Paper = Paper_FindOrInsert(papers, customLong, customShort, &choice.Added);
        return choice.Paper != nullptr;
    }
    // A fixed item leaves Paper null, so PaperFor later picks that item's paper type for each
    // frame.
    if (chosen >= kFixedPaperCount) choice.Paper = added[std::size_t(chosen - kFixedPaperCount)];
    return true;
}

bool Plot_AskListScale(ui::Wnd* parent, double current, bool allRows, double& scale) {
    {
        App_ResourceScope resources;
        Dlg_Sc_Set editor(parent);
        editor.Scale = current;
        editor.AllRows = allRows ? 1 : 0;
        if (editor.DoModal() != ui::IDOK) return false;
        scale = editor.Scale;
    }
    // Rejects NaN, infinities, zero and negative scales that the editor let through.
    return std::isfinite(scale) && scale > 0;
}

void Plot_PopupListMenu(ui::Wnd* owner, int menuId) {
    ui::Menu menu;
    {
        App_ResourceScope resources;
        if (!menu.loadMenu(menuId)) return;
    }
    // The popup belongs to `menu`, which lives until this function returns.
    ui::Menu* popup = menu.getSubMenu(0);
    if (!popup) return;
    const ui::Point p = ui::getCursorPos();
    popup->trackPopupMenu(ui::TPM_LEFTALIGN | ui::TPM_LEFTBUTTON, p.x, p.y, owner);
}

bool Plot_FindEqualNames(int rows, const std::function<std::wstring(int row)>& name, int& first,
                         int& second) {
    std::unordered_map<std::wstring, int> seen;
    for (int i = 0; i < rows; ++i) {
        // When the folded name is already present, emplace returns the earlier entry, so `first`
        // is the lowest row with that name. For names "x", "y", "x", first is 0 and second is 2.
        // With no rows, or no repeated folded name, the result is false and both outputs stay
        // untouched.
        const auto [it, fresh] = seen.emplace(File_FoldName(name(i)), i);
        if (fresh) continue;
        first = it->second;
        second = i;
        return true;
    }
    return false;
}

bool Plot_RefuseEqualNames(ui::Wnd* owner, int rows, const std::function<std::wstring(int row)>& name) {
    int first = -1, second = -1;
    if (!Plot_FindEqualNames(rows, name, first, second)) return false;
    wchar_t text[128];
    // Rows are shown from 1, matching the number cells.
    std::swprintf(text, 128, L"第 %d 个文件与第 %d 个文件的文件名相同，退出 !", first + 1, second + 1);
    ui::messageBox(owner, text, Plot_BatchCaption, ui::MB_OK | ui::MB_ICONINFORMATION);
    return true;
}
