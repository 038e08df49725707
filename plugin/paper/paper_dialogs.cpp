/*
 * Builds, runs and reads back the paper picker popup and the custom-size dialog. Paper_RunPicker
 * fills the picker with the ten type items, then one item per distinct custom paper in use. It
 * sizes the grid and proposes the current paper, then moves the lengthened items, runs the popup
 * and maps the choice back to item order before turning it into a Paper_PickerResult. Picking the
 * footer, the position equal to the item count, opens Dlg_New_Paper, whose OK checks the sides and
 * stores them in the configuration.
 */
#include "paper/paper_dialogs.h"

#include "core/config.h"
#include "core/ui_monitor.h"
#include "paper/paper.h"
#include "paper/paper_names.h"
#include "paper/paper_picker.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"

#include <algorithm>
#include <array>

namespace {

// The ten fixed items: paper types 0-9.
const std::array<const wchar_t*, 10> kTypeItems = {L"A4",     L"A3",     L"A2",     L"A1",     L"A0",
                                                   L"A4加长", L"A3加长", L"A2加长", L"A1加长", L"A0加长"};
// Name prefixes of the A4 to A0 families, in the order of their items.
const std::array<const wchar_t*, 5> kSeriesPrefixes = {L"KX_A4", L"KX_A3", L"KX_A2", L"KX_A1", L"KX_A0"};
// The position of the A4 lengthened item; a series index from SeriesOf is added to it, so series 2
// (A2) gives item 7.
constexpr int kFirstLengthenedItem = 5;

// Returns the index of the first prefix the name starts with, 0 for A4 up to 4 for A0, or -1; a
// lengthened name counts as its family, since only the prefix is compared.
int SeriesOf(const std::wstring& name) {
    for (std::size_t i = 0; i < kSeriesPrefixes.size(); ++i) {
        if (name.starts_with(kSeriesPrefixes[i])) return static_cast<int>(i);
    }
    return -1;
}

} // namespace

// ---- the paper chooser ---------------------------------------------------------------

Dlg_Options_Paper::Dlg_Options_Paper(ui::Wnd* parent) : Dlg_Options(parent) {
    Footer = CustomEntry;
}

void Dlg_Options_Paper::MoveLengthenedItems(int& rowsPerColumn) {
    rowsPerColumn = Paper_MoveLengthenedItems(Items, ExtraColumns, Chosen);
}

int Dlg_Options_Paper::MapChoiceToItem(int rowsPerColumn) {
    // Chosen is overwritten with the item position, so after this call it no longer names a
    // displayed position.
    Chosen = Paper_MapChoiceToItem(Chosen, rowsPerColumn);
    return Chosen;
}

bool Dlg_Options_Paper::OnInitDialog() {
    // The custom entry is never proposed: a proposal that is not an item
    // leaves the popup centred under the pointer with nothing marked.
    if (Chosen >= static_cast<int>(Items.size())) Chosen = -1;
    return Dlg_Options::OnInitDialog();
}

// ---- the custom-paper dialog ---------------------------------------------------------

Dlg_New_Paper::Dlg_New_Paper(ui::Wnd* parent)
    : ui::Dialog(IDD, parent), FirstSide(ZUzuz_Config.CustomPaperLong),
      SecondSide(ZUzuz_Config.CustomPaperShort) {}

void Dlg_New_Paper::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxText(dx, IDC_FIRST_SIDE, FirstSide);
    ui::ddxText(dx, IDC_SECOND_SIDE, SecondSide);
}

bool Dlg_New_Paper::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);
    return true;
}

void Dlg_New_Paper::FocusEdit(int id) {
    if (auto* edit = dlgItem<ui::Edit>(id)) {
        edit->setFocus();
        edit->setSel(0, -1);
        edit->scrollCaret();
    }
}

void Dlg_New_Paper::OnOK() {
    // A text that is not a number is refused by the data exchange itself.
    if (!UpdateData(true)) return;

    // The check's FocusEdit values 880 and 879 equal IDC_FIRST_SIDE and IDC_SECOND_SIDE, so
    // FocusEdit finds the edit that caused the refusal or question.
    const Paper_CustomSizeCheck check = Paper_CheckCustomSize(FirstSide, SecondSide);
    switch (check.Result) {
    case Paper_CustomSizeCheck::Refuse:
        ui::messageBox(this, check.Text, L"Korvix", ui::MB_OK | ui::MB_ICONINFORMATION);
        FocusEdit(check.FocusEdit);
        return;
    case Paper_CustomSizeCheck::AskSmall:
        if (ui::messageBox(this, check.Text, L"Korvix", ui::MB_YESNO | ui::MB_ICONINFORMATION) != ui::IDYES) {
            FocusEdit(check.FocusEdit);
            return;
        }
        break;
    case Paper_CustomSizeCheck::Accept:
        break;
    }
    // The sides are cut toward zero here, e.g. 210.9 is stored as 210; the check has already
    // refused anything below 1, so neither becomes 0.
    ZUzuz_Config.CustomPaperLong = static_cast<int>(FirstSide);
    ZUzuz_Config.CustomPaperShort = static_cast<int>(SecondSide);
    EndDialog(ui::IDOK);
}

// ---- opening a picker ----------------------------------------------------------------

std::wstring Paper_PickerTitle(int selectedRows, int listRows) {
    // Example: 3 rows selected of 3 gives the batch title; 1 of 1 or 3 of 5 gives the plain one.
    return selectedRows > 1 && selectedRows == listRows ? L"统 一 修 改 纸 张" : L"选  择  纸  张";
}

bool Paper_IsSeriesName(const std::wstring& name) {
    return SeriesOf(name) >= 0;
}

Paper_PickerResult Paper_RunPicker(const Paper_PickerRequest& request) {
    Dlg_Options_Paper picker(request.Parent);
    picker.Title = request.Title;
    picker.Items.assign(kTypeItems.begin(), kTypeItems.end());

    // Custom papers in use, each display name once.
    std::vector<const MyPaper*> custom;
    for (const MyPaper* paper : request.PapersInUse) {
        // Null entries and A4-A0 family papers are skipped. Only the custom tail from position 10
        // is searched, so a custom paper showing the same text as a type item is still listed.
        if (!paper || Paper_IsSeriesName(paper->GetName())) continue;
        const std::wstring text = Paper_DisplayText(*paper, false, false, request.NameStyle);
        if (std::find(picker.Items.begin() + kTypeItems.size(), picker.Items.end(), text) !=
            picker.Items.end())
            continue;
        picker.Items.push_back(text);
        // custom stays parallel to the custom items: item 10 + k shows custom[k], which the Listed
        // result relies on.
        custom.push_back(paper);
    }
    const int count = static_cast<int>(picker.Items.size());

    if (request.LibraryLayout) {
        picker.ExtraColumns = 1;
        picker.Width = 270;
    } else {
        // One extra column for each further 8 items, capped at 3: 10-16 items give 1 extra column
        // and width 240, 17-24 give 2, 25 or more give 3 and width 480.
        picker.ExtraColumns = std::min(3, std::max(0, (count - 1) / 8));
        picker.Width = 120 * (picker.ExtraColumns + 1);
    }

    picker.Chosen = -1;
    if (!request.CurrentPaper.empty()) {
        const int series = SeriesOf(request.CurrentPaper);
        if (series >= 0) {
            // Any family name, exact or lengthened, proposes the lengthened item, e.g. a KX_A3
            // name proposes item 6.
            picker.Chosen = kFirstLengthenedItem + series;
        } else {
            // A custom paper is proposed by the item that shows its name.
            std::wstring shown = request.CurrentPaper;
            // Styled as Paper_DisplayText styles the custom items, so equal text finds its item;
            // no match leaves nothing proposed.
            Paper_StyleName(shown, request.NameStyle);
            const auto found = std::find(picker.Items.begin() + kTypeItems.size(), picker.Items.end(), shown);
            if (found != picker.Items.end()) picker.Chosen = static_cast<int>(found - picker.Items.begin());
        }
    }

    int rows = 0;
    // Reorders Items and moves Chosen with its item; rows must reach MapChoiceToItem unchanged.
    picker.MoveLengthenedItems(rows);
    Paper_PickerResult result;
    if (picker.DoModal() != ui::IDOK) return result;
    // The item is in the order before the move, so the ranges below index kTypeItems and custom
    // directly.
    const int item = picker.MapChoiceToItem(rows);

    if (item >= 0 && item < static_cast<int>(kTypeItems.size())) {
        result.Result = Paper_PickerResult::PaperType;
        result.Type = item;
    } else if (item >= static_cast<int>(kTypeItems.size()) && item < count) {
        result.Result = Paper_PickerResult::Listed;
        result.Paper = custom[static_cast<std::size_t>(item) - kTypeItems.size()];
    } else if (item == count) {
        Dlg_New_Paper dialog(request.Parent);
        // Cancelling the size dialog returns Cancelled.
        if (dialog.DoModal() != ui::IDOK) return result;
        result.Result = Paper_PickerResult::Typed;
        result.FirstSide = static_cast<int>(dialog.FirstSide);
        result.SecondSide = static_cast<int>(dialog.SecondSide);
    }
    return result;
}
