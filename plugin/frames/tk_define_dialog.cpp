/*
 * Shows and edits the global frame library in place: the first page lists TK_Library.Definitions
 * one row per definition, row index equal to library index, and sends clicks on the paper,
 * priority, delete and rule cells to their editors. A double click on blank space enters a new
 * definition, and a header click sorts the library vector itself before the list is rebuilt. The
 * manager hides and shows itself around picks when pages send it the begin and end messages. It
 * copies the other pages' settings into the library on OK and export, and reads the file back on
 * Cancel.
 */
#include "frames/tk_define_dialog.h"

#include "frames/frame_records.h"
#include "frames/tk_library.h"
#include "frames/tk_name_dialog.h"
#include "frames/tk_paper_choice.h"
#include "frames/tk_set_dialog.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/ucs_context.h"
#include "core/ui_monitor.h"
#include "core/ui_options.h"
#include "paper/paper_names.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"

#include <algorithm>
#include <cwchar>
#include <memory>

namespace {

// Heads in display order; index i is column i for the constants below and for ColumnText, so the
// array must hold exactly ColumnCount entries.
constexpr const wchar_t* kColumnHeads[Dlg_TK_Define1::ColumnCount] = {
    L"序 号",      L"图框对应的图块", L"对应纸张",   L"排序优先级别", L"删 除",    L"文件命名规则",
    L"图号(A)",    L"版次(B)",        L"图名(C)",    L"日期(D)",      L"信息1(E)", L"信息2(F)",
    L"注册章位置", L"出图章位置",     L"项目章位置", L"竣工章位置",   L"备 注",
};
// Columns 6 to 11 are the six title-block fields and 12 to 15 the four stamp positions; ColumnText
// subtracts these starts, so column 8 reads FieldRanges[2] and column 13 reads StampRanges[1].
constexpr int kPaperColumn = 2, kPriorityColumn = 3, kDeleteColumn = 4, kRuleColumn = 5, kNoteColumn = 16;
constexpr int kFirstFieldColumn = 6, kFirstStampColumn = 12;

// The sort flag of each column, flipped by every click on its header for as
// long as the module is loaded: set after the flip, the column sorts
// ascending, so the first click sorts ascending and the next descending.
std::array<bool, Dlg_TK_Define1::ColumnCount> g_SortFlags{};

// One-based and right-aligned in four places, so index 0 shows "   1"; DeleteDefinition reuses it
// to renumber the rows below a deleted one.
std::wstring RowNumber(int index) {
    wchar_t text[16];
    std::swprintf(text, 16, L"%4d", index + 1);
    return text;
}

// Sides from 50 to 5080 inclusive pass; a paper outside is only highlighted in its cell, never
// refused.
bool PaperOutOfRange(const MyPaper& paper) {
    return paper.LongSide < 50 || paper.LongSide > 5080 || paper.ShortSide < 50 || paper.ShortSide > 5080;
}

// Null for a row outside the library or an empty slot, so handlers can pass row numbers from list
// notifications unchecked.
TK_Customization* DefinitionAt(int row) {
    if (row < 0 || row >= static_cast<int>(TK_Library.Definitions.size())) return nullptr;
    return TK_Library.Definitions[std::size_t(row)].get();
}

// Skins a button of the manager's own kind (icons 212/210).
void SkinIconButton(Pic_Button& button, int hot, int normal) {
    Ui_SkinOkButton(button);
    button.SetIcons(hot, normal, 32, 32);
}

} // namespace

// ---- the list of definitions ------------------------------------------------------------

Dlg_TK_Define1::Dlg_TK_Define1() {
    onNotify(ui::NM_CLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnClick(h); });
    onNotify(ui::NM_DBLCLK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnDoubleClick(h); });
    onNotify(ui::LVN_COLUMNCLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnColumnClick(h); });
}

void Dlg_TK_Define1::DoDataExchange(ui::DataExchange* dx) {
    ui::TabChildDialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_LIST, m_List);
}

// The tooltip sees mouse moves only when they are relayed here before normal dispatch.
bool Dlg_TK_Define1::PreTranslateMessage(ui::Msg* msg) {
    if (m_ToolTip) m_ToolTip.relayEvent(msg);
    return ui::TabChildDialog::PreTranslateMessage(msg);
}

bool Dlg_TK_Define1::OnInitDialog() {
    ui::TabChildDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    // When the tooltip cannot be created the list still works, just without the hint about
    // double-clicking blank space.
    if (m_ToolTip.create(this)) {
        m_ToolTip.setDelayTime(1000);
        m_ToolTip.setTipTextColor(ui::rgb(0, 64, 64));
        m_ToolTip.activate(true);
        m_ToolTip.addTool(&m_List, L"双击空白处录入新图框");
    }
    m_List.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_List.Mode = 2;
    for (int column = 0; column < ColumnCount; ++column)
        m_List.insertColumn(column, kColumnHeads[column], ui::LVCFMT_CENTER, 60);
    FillList();
    return true;
}

// The same texts are shown and compared by the sort. Priority is stored 0 to 8 and shown 1 to 9,
// single digits, so text order equals numeric order. Field and stamp cells show a check mark only
// for a non-empty range. The note shows the dynamic-frame label, or else the naming-rule check
// message.
std::wstring Dlg_TK_Define1::ColumnText(const TK_Customization& definition, int column) {
    if (column == 1) return definition.BlockName;
    if (column == kPaperColumn) return Paper_DisplayText(definition.Paper, false, false);
    if (column == kPriorityColumn) return std::to_wstring(definition.SortPriority + 1);
    if (column == kDeleteColumn) return L"DEL";
    if (column == kRuleColumn) return definition.NamingRule;
    if (column >= kFirstFieldColumn && column < kFirstStampColumn)
        return Cad_IsExtentsNonEmpty(definition.FieldRanges[std::size_t(column - kFirstFieldColumn)]) ? L"√"
                                                                                                      : L"";
    if (column >= kFirstStampColumn && column < kNoteColumn)
        return Cad_IsExtentsNonEmpty(definition.StampRanges[std::size_t(column - kFirstStampColumn)]) ? L"√"
                                                                                                      : L"";
    if (column == kNoteColumn) {
        if (definition.IsDynamicBlock) return L"动态图框";
        std::wstring message;
        TkLib_CheckNamingRule(definition, message, true);
        return message;
    }
    return L"";
}

// Sets text and highlight together so the highlight always follows the paper now in the
// definition.
void Dlg_TK_Define1::ShowPaperCell(int row) {
    const TK_Customization* definition = DefinitionAt(row);
    if (!definition) return;
    m_List.setItemText(row, kPaperColumn, ColumnText(*definition, kPaperColumn));
    if (PaperOutOfRange(definition->Paper))
        m_List.AddHighlight(row, kPaperColumn);
    else
        m_List.RemoveHighlight(row, kPaperColumn);
}

// On a passing rule the note keeps only the dynamic-frame label. On a failing one it shows the
// message, after that label for dynamic frames, and both rule and note cells are highlighted.
void Dlg_TK_Define1::ShowRuleCheck(int row) {
    const TK_Customization* definition = DefinitionAt(row);
    if (!definition) return;
    std::wstring message;
    if (TkLib_CheckNamingRule(*definition, message, true)) {
        m_List.setItemText(row, kNoteColumn, definition->IsDynamicBlock ? L"动态图框" : L"");
        m_List.RemoveHighlight(row, kRuleColumn);
        m_List.RemoveHighlight(row, kNoteColumn);
    } else {
        m_List.setItemText(row, kNoteColumn, definition->IsDynamicBlock ? L"动态图框 " + message : message);
        m_List.AddHighlight(row, kRuleColumn);
        m_List.AddHighlight(row, kNoteColumn);
    }
}

// Highlights are keyed by row and column, so they are cleared along with the items before the
// rebuild. Paper and note cells go through their helpers so that their highlights are set as well.
void Dlg_TK_Define1::FillList() {
    m_List.deleteAllItems();
    m_List.ClearHighlights();
    // The columns that react to a click in OnClick.
    m_List.HoverColumns = {kPaperColumn, kPriorityColumn, kDeleteColumn, kRuleColumn};
    const int count = static_cast<int>(TK_Library.Definitions.size());
    for (int row = 0; row < count; ++row) {
        const TK_Customization* definition = DefinitionAt(row);
        if (!definition) continue;
        m_List.insertItem(row, RowNumber(row));
        for (int column = 1; column < kNoteColumn; ++column)
            if (column != kPaperColumn) m_List.setItemText(row, column, ColumnText(*definition, column));
        ShowPaperCell(row);
        ShowRuleCheck(row);
    }
    Ui_AutoSizeListColumns(m_List, this);
}

// The row is passed on as the library index; other columns, including the row number, ignore
// clicks.
void Dlg_TK_Define1::OnClick(ui::NotifyHeader* header) {
    const auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    if (!item || item->iItem < 0 || item->iSubItem < 0) return;
    switch (item->iSubItem) {
    case kPaperColumn:
        EditPaper(item->iItem);
        break;
    case kPriorityColumn:
        EditPriority(item->iItem);
        break;
    case kDeleteColumn:
        DeleteDefinition(item->iItem);
        break;
    case kRuleColumn:
        EditRule(item->iItem);
        break;
    default:
        break;
    }
}

void Dlg_TK_Define1::OnDoubleClick(ui::NotifyHeader* header) {
    const auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    // Only a double click on no row, and with nothing selected, starts a new entry.
    if (!item || item->iItem >= 0 || Ui_FirstSelectedItem(m_List) >= 0) return;
    NewDefinition();
}

void Dlg_TK_Define1::OnColumnClick(ui::NotifyHeader* header) {
    const auto* item = reinterpret_cast<ui::NmListView*>(header);
    if (!item) return;
    SortByColumn(item->iSubItem);
}

void Dlg_TK_Define1::SortByColumn(int column) {
    // The row number and delete columns do not sort.
    if (column < 1 || column >= ColumnCount || column == kDeleteColumn) return;
    // Each column keeps its own flag, so clicking column 3 once sorts ascending, and clicking it
    // again, even after other columns, sorts descending.
    bool& flag = g_SortFlags[std::size_t(column)];
    flag = !flag;
    const bool ascending = flag;
    // A stable sort on the ordinal order keeps equal texts in their order,
    // as neighbour swaps of unequal texts only would.
    auto& definitions = TK_Library.Definitions;
    std::stable_sort(definitions.begin(), definitions.end(),
                     [column, ascending](const auto& a, const auto& b) {
                         // An empty slot compares as empty text, so it comes first when ascending.
                         const std::wstring ta = a ? ColumnText(*a, column) : std::wstring();
                         const std::wstring tb = b ? ColumnText(*b, column) : std::wstring();
                         return ascending ? ta < tb : tb < ta;
                     });
    // The library order itself has changed, so rows are rebuilt from it.
    FillList();
}

// Removes the list row, its highlights and the library entry at the same index, then renumbers
// only the rows from there down rather than refilling.
void Dlg_TK_Define1::DeleteDefinition(int row) {
    if (!DefinitionAt(row)) return;
    UpdateData(true);
    m_List.deleteItem(row);
    m_List.RemoveHighlightRow(row);
    // A frame record that still holds the definition keeps it alive.
    TK_Library.Definitions.erase(TK_Library.Definitions.begin() + row);
    for (int i = row; i < m_List.getItemCount(); ++i) m_List.setItemText(i, 0, RowNumber(i));
    m_List.invalidate();
}

// The chooser's index is the stored priority; cancelling or an index outside 0 to 8 leaves it
// unchanged.
void Dlg_TK_Define1::EditPriority(int row) {
    TK_Customization* definition = DefinitionAt(row);
    if (!definition) return;
    Dlg_Options chooser(this);
    chooser.Title = L"排序优先级别";
    chooser.ExtraColumns = 0;
    chooser.Width = 120;
    chooser.Items = {L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9"};
    chooser.Chosen = definition->SortPriority;
    if (chooser.DoModal() != ui::IDOK || chooser.Chosen < 0 || chooser.Chosen > 8) return;
    definition->SortPriority = chooser.Chosen;
    m_List.setItemText(row, kPriorityColumn, ColumnText(*definition, kPriorityColumn));
}

// The name dialog takes a zero-based digits index while the definition stores a one-based count,
// so 3 digits travel as index 2.
void Dlg_TK_Define1::EditRule(int row) {
    TK_Customization* definition = DefinitionAt(row);
    if (!definition) return;
    Dlg_TK_Name dialog(this);
    dialog.Rule = definition->NamingRule;
    dialog.DigitsIndex = definition->NumberDigits - 1;
    if (dialog.DoModal() != ui::IDOK) return;
    definition->NamingRule = dialog.Rule;
    definition->NumberDigits = dialog.DigitsIndex + 1;
    m_List.setItemText(row, kRuleColumn, definition->NamingRule);
    ShowRuleCheck(row);
    Ui_AutoSizeListColumn(m_List, kRuleColumn, this);
    Ui_AutoSizeListColumn(m_List, kNoteColumn, this);
}

void Dlg_TK_Define1::EditPaper(int row) {
    TK_Customization* definition = DefinitionAt(row);
    if (!definition) return;
    // Nothing is redrawn unless the pick reports that the paper changed.
    if (TkLib_PickDefinitionPaper(*definition, this) != TkLib_PaperChanged) return;
    ShowPaperCell(row);
    Ui_AutoSizeListColumn(m_List, kPaperColumn, this);
}

// The definition is built apart from the library and appended only once it has been entered
// completely. The manager is hidden before the pick, and endPick shows it again on every way out.
void Dlg_TK_Define1::NewDefinition() {
    auto definition = std::make_shared<TK_Customization>();
    ui::Wnd* manager = mainDialog();
    auto endPick = [manager] {
        if (manager) manager->sendMessage(TkLib_EndPick);
    };
    if (manager) manager->sendMessage(TkLib_BeginPick);
    App_UcsContext.PreparePaperSpace();

    if (!TkLib_PickFrameBlock(*definition) || definition->BlockName.empty()) {
        endPick();
        return;
    }
    auto& definitions = TK_Library.Definitions;
    // Block names match case-insensitively and only the first match is looked at. The old entry
    // must be deleted before re-entry, and refusing ends the whole entry.
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        if (!definitions[i] || !App_EqualNoCase(definitions[i]->BlockName, definition->BlockName)) continue;
        const std::wstring question =
            L"对图块名为 " + definition->BlockName +
            L" 的图框信息已有录入 !\n\n若要重新录入，需先将该图框的原有录入数据删除 "
            L"!\n\n是否将该图框的原有录入数据删除 ？";
        if (ui::messageBox(this, question, L"Korvix", ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
            endPick();
            return;
        }
        // The erase shifts the vector being scanned, so the loop stops right away.
        DeleteDefinition(static_cast<int>(i));
        break;
    }

    // endPick comes after the editing so the manager stays hidden for the whole entry.
    const bool entered = TkLib_EditDefinition(*definition);
    endPick();
    if (!entered) return;
    definitions.push_back(std::move(definition));
    FillList();
}

// ---- the manager ------------------------------------------------------------------------

Dlg_TK_Define::Dlg_TK_Define(ui::Wnd* parent) : ui::TabMainDialog(IDD, parent) {
    // Pages reach these through sendMessage, so the manager is hidden before their pick begins.
    onMessage(TkLib_BeginPick, [this](ui::WParam, ui::LParam) -> ui::LResult {
        BeginEditorCommand();
        return 0;
    });
    onMessage(TkLib_EndPick, [this](ui::WParam, ui::LParam) -> ui::LResult {
        CompleteEditorCommand();
        return 0;
    });
    onCommand(IDC_EXPORT, [this] { OnExport(); });
    onCommand(IDC_IMPORT, [this] { OnImport(); });
    onCommand(IDC_NEW, [this] { OnNewDefinition(); });
    onNotify(ui::TCN_SELCHANGE, IDC_TAB, [this](ui::NotifyHeader*, ui::LResult*) { OnTabChange(); });
}

bool Dlg_TK_Define::OnInitDialog() {
    ui::TabMainDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);

    // Ids parallel to m_Buttons; a control that cannot be subclassed leaves its button unskinned.
    constexpr int ids[5] = {ui::IDOK, ui::IDCANCEL, IDC_EXPORT, IDC_IMPORT, IDC_NEW};
    for (std::size_t i = 0; i < m_Buttons.size(); ++i) {
        Pic_Button& button = m_Buttons[i];
        if (!button.subclassDlgItem(ids[i], this)) continue;
        if (ids[i] == ui::IDOK)
            Ui_SkinOkButton(button);
        else if (ids[i] == ui::IDCANCEL)
            Ui_SkinCancelButton(button);
        else
            SkinIconButton(button, 212, 210);
    }

    // The tab order gives the page numbers that ShownPage and OnTabChange use.
    setTabControl(IDC_TAB);
    addTab(0, L"  图框信息录入    ", Dlg_TK_Define1::IDD, &m_Page1);
    addTab(1, L"  目录生成配置    ", Dlg_TK_Define2::IDD, &m_Page2);
    addTab(2, L"  其  它    ", Dlg_TK_Define3::IDD, &m_Page3);
    setActiveTab(0);
    ShownPage = 0;
    ShowNewButton();
    return true;
}

void Dlg_TK_Define::ShowNewButton() {
    // The New button is shown only with the definitions page.
    if (ui::Wnd* button = getDlgItem(IDC_NEW)) button->showWindow(ShownPage == 0 ? ui::SW_SHOW : ui::SW_HIDE);
}

void Dlg_TK_Define::OnTabChange() {
    const int page = getActiveTab();
    // Leaving the catalogue page is undone, by switching back to it, while its row-height check
    // fails; ShownPage changes only once a change is accepted.
    if (ShownPage == 1 && page != 1 && !m_Page2.CheckRowHeight()) {
        setActiveTab(1);
        return;
    }
    ShownPage = page;
    ShowNewButton();
}

// Definitions are edited in place, so only the catalogue borders and the third page's copies need
// copying. A page whose data fails validation stops everything before the library is touched.
bool Dlg_TK_Define::TakeSettings() {
    UpdateData(true);
    if (!m_Page1.UpdateData(true) || !m_Page2.UpdateData(true) || !m_Page3.UpdateData(true)) return false;
    if (ShownPage == 1 && !m_Page2.CheckRowHeight()) return false;
    TK_Library.CatalogueBorders = m_Page2.Borders;
    std::copy(m_Page3.CentreFields.begin(), m_Page3.CentreFields.end(), TK_Library.CentreFields.begin());
    TK_Library.TitleSeparator = m_Page3.Separator;
    TK_Library.PaperNameStyle = m_Page3.NameStyle;
    return true;
}

void Dlg_TK_Define::OnOK() {
    if (!TakeSettings()) return;
    // A library file that cannot be written is told: the edits would
    // otherwise live in memory only and be lost when the file is read again.
    TK_Library.Save(true, false);
    EndDialog(ui::IDOK);
}

// Reading the file again drops every in-place edit, including added, deleted and re-sorted
// definitions.
void Dlg_TK_Define::OnCancel() {
    TK_Library.Load(false);
    EndDialog(ui::IDCANCEL);
}

// Same validation and copying as OK, but the dialog stays open.
void Dlg_TK_Define::OnExport() {
    if (!TakeSettings()) return;
    TK_Library.Save(true, true);
}

// Every page is refreshed after the load: the list is rebuilt, the catalogue page reshows its
// borders, text and preview, and the third page reloads its own copies.
void Dlg_TK_Define::OnImport() {
    TK_Library.Load(true);
    m_Page1.FillList();
    m_Page2.Borders = TK_Library.CatalogueBorders;
    m_Page2.UpdateData(false);
    m_Page2.RefreshTextInfo();
    m_Page2.RefreshPreview();
    m_Page3.ShowLibrary();
}

void Dlg_TK_Define::OnNewDefinition() {
    // The button is hidden on other pages, but the check also covers a command arriving anyway.
    if (ShownPage == 0) m_Page1.NewDefinition();
}

// ---- command 3 --------------------------------------------------------------------------

void TkLib_RunLibraryManager(ui::Wnd* parent) {
    class TK_Library& library = TK_Library;
    // The numbering settings in memory are kept across the reload and whatever the dialog does,
    // and restored afterwards.
    const int inName = library.NumberInName;
    const std::wstring prefix = library.NumberPrefix;
    const int start = library.NumberStart;
    const std::wstring suffix = library.NumberSuffix;
    const int digits = library.NumberDigits;
    library.Load(false);
    {
        // The inner scope destroys the dialog before the settings are put back.
        Dlg_TK_Define dialog(parent);
        dialog.DoModal();
    }
    library.NumberInName = inName;
    library.NumberPrefix = prefix;
    library.NumberStart = start;
    library.NumberSuffix = suffix;
    library.NumberDigits = digits;
}

namespace {

// Runs during static initialization when the module loads and installs the command; the flag
// itself is not read.
const bool kLinked = [] {
    App_LinkedServicesInstance().FrameLibraryCommand = TkLib_RunLibraryManager;
    return true;
}();

} // namespace
