/*
 * Implements command 20 and its dialog. The command picks block references, reads the shown
 * attributes of the first one that has any into the dialog's Rows, and shows the dialog modally.
 * Rows are what the dialog works from: every click, sort or edit changes Rows first and then
 * redraws list items by index, so list row i always shows Rows[i]. Sorts and the column-1 header
 * click rebuild the whole list through FillList, while a toggle or an edit touches only its own
 * row. Closing the dialog either way empties Rows.
 */
#include "frames/attribute_brush.h"

#include "frames/title_fields.h"

#include "core/app_resources.h"
#include "core/app_services.h"
#include "core/cad_helper.h"
#include "core/dlg_str.h"
#include "core/scope_guards.h"
#include "core/ui_monitor.h"

#include "cad/command_line.h"
#include "cad/text.h"

#include "ui/resources.h"
#include "ui/screen.h"

#include <algorithm>
#include <cwchar>

using cad::ObjectId;
using cad::ObjectPtr;
using cad::OpenMode;

namespace {

// Column 0 holds the 1-based row number; clicks, header clicks and item texts are matched against
// these three sub-item indices.
constexpr int kMarkColumn = 1;
constexpr int kTagColumn = 2;
constexpr int kValueColumn = 3;

// The number is right-aligned to width 2, so 3 gives " 3" and 12 gives "12"; larger numbers only
// widen the text.
std::wstring rowNumber(int number) {
    wchar_t buf[16];
    std::swprintf(buf, 16, L"%2d", number);
    return buf;
}

// A button of the dialog in the standard skin (cursor 709, red caption while
// hovered) with its own 32 x 32 icons.
void skinButton(ui::Dialog& dialog, Pic_Button& button, int id, int hotIcon, int normalIcon) {
    // When the control with that id cannot be subclassed, the button keeps its plain look and gets
    // no icons.
    if (!button.subclassDlgItem(id, &dialog)) return;
    Ui_SkinOkButton(button);
    button.SetIcons(hotIcon, normalIcon, 32, 32);
}

// A stable sort on one key in code-unit order: equal keys keep their order,
// as neighbour exchanges of strictly misordered rows only would.
void sortRows(std::vector<Attr_Row>& rows, std::wstring Attr_Row::*key, bool ascending) {
    // The comparator stays strict in both directions: descending swaps the operands rather than
    // negating, so equal keys compare false both ways and stable_sort keeps them in their old
    // order. Example: tags B1, A, B2 sorted ascending give A, B1, B2.
    std::stable_sort(rows.begin(), rows.end(), [key, ascending](const Attr_Row& a, const Attr_Row& b) {
        return ascending ? a.*key < b.*key : b.*key < a.*key;
    });
}

} // namespace

void Aid_ReadAttributeRows(const cad::BlockReference& reference, std::vector<Attr_Row>& rows) {
    rows.clear();
    for (ObjectId id : reference.attributeIds()) {
        ObjectPtr<cad::Attribute> attribute(id, OpenMode::forRead);
        if (!attribute || !Frame_IsEntityShown(attribute.get())) continue;
        rows.push_back({attribute->tag(), attribute->mtextContentsOrText(), true});
    }
}

// The echo guard is built right after the save, so it is in place for each of the three exits
// below.
void App_CmdAttributeBrush() {
    Cmd_Prologue prologue;
    prologue.SaveCmdEcho();
    Cad_RestoreCmdEcho echo(prologue);
    // The layers hidden in this drawing now decide what is offered, not
    // those an earlier command (perhaps in another drawing) left behind.
    App_CadHelper.RememberHiddenLayers();

    std::vector<ObjectId> ids;
    // Only block references are offered; a failed or cancelled selection ends the command with no
    // message.
    if (!Cad_Helper::SelectWithPromptTypes(L"\n选择带属性图块（属性源）：", L"insert", ids, false, true))
        return;

    App_ResourceScope resources;
    Dlg_Prop_Revise dialog(ui::mainWindow());
    // The picked references are tried in order, and the first one with at least one shown
    // attribute becomes the source. A reference with none leaves Rows empty, because
    // Aid_ReadAttributeRows clears them first, so the loop moves on to the next one.
    for (ObjectId id : ids) {
        {
            // The entity pointer lives only in this block, so it is out of scope before DoModal
            // runs.
            ObjectPtr<cad::Entity> entity(id, OpenMode::forRead);
            // Any other entity type is skipped without a message.
            const auto* reference = dynamic_cast<const cad::BlockReference*>(entity.get());
            if (!reference) continue;
            Aid_ReadAttributeRows(*reference, dialog.Rows);
        }
        if (!dialog.Rows.empty()) {
            dialog.DoModal();
            return;
        }
    }
    // Reached when no pick yields a shown attribute, including when every pick was some other
    // entity type.
    cad::printMessage(L"\n未选择到带属性图块！！！");
}

// Header clicks and item clicks arrive as separate notifications and are routed to OnColumnClick
// and OnListClick.
Dlg_Prop_Revise::Dlg_Prop_Revise(ui::Wnd* parent) : ui::HostDialog(IDD, parent) {
    onCommand(IDC_REFRESH, [this] { OnRefresh(); });
    onNotify(ui::NM_CLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnListClick(h); });
    onNotify(ui::LVN_COLUMNCLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnColumnClick(h); });
}

void Dlg_Prop_Revise::DoDataExchange(ui::DataExchange* dx) {
    ui::HostDialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_LIST, m_List);
}

// The first SortByTag sorts ascending and leaves the next tag sort descending, so the rows open in
// tag order and the first click on the tag header reverses them.
bool Dlg_Prop_Revise::OnInitDialog() {
    ui::HostDialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_CenterOnCursor(*this);

    skinButton(*this, m_Exit, ui::IDOK, 711, 710);
    skinButton(*this, m_Refresh, IDC_REFRESH, 758, 757);

    m_List.Mode = 2;
    m_List.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    m_List.insertColumn(0, L"序 号", ui::LVCFMT_CENTER, 40);
    m_List.insertColumn(kMarkColumn, L" 刷 新 ", ui::LVCFMT_CENTER, 50);
    m_List.insertColumn(kTagColumn, L" 属 性 名 ", ui::LVCFMT_CENTER, 100);
    m_List.insertColumn(kValueColumn, L" 属 性 值 ", ui::LVCFMT_CENTER, 150);

    SortByTag();
    FillList();
    UpdateRefreshButton();
    return true;
}

// Both ways of closing empty Rows and write nothing; the drawing changes only through earlier
// refreshes.
void Dlg_Prop_Revise::OnOK() {
    Rows.clear();
    ui::HostDialog::OnOK();
}

void Dlg_Prop_Revise::OnCancel() {
    Rows.clear();
    ui::HostDialog::OnCancel();
}

void Dlg_Prop_Revise::FillList() {
    m_List.deleteAllItems();
    m_List.HoverColumns = {kMarkColumn, kValueColumn};
    for (std::size_t i = 0; i < Rows.size(); ++i) {
        m_List.insertItem(int(i), rowNumber(int(i) + 1));
        SetRowTexts(int(i));
    }
    UpdateGreyRows();
    Ui_AutoSizeListColumns(m_List, this);
}

void Dlg_Prop_Revise::SetRowTexts(int row) {
    const Attr_Row& r = Rows[std::size_t(row)];
    // √ marks a row that the refresh writes, X one it skips.
    m_List.setItemText(row, kMarkColumn, r.Refresh ? L"√" : L"X");
    m_List.setItemText(row, kTagColumn, r.Tag);
    m_List.setItemText(row, kValueColumn, r.Value);
}

// The grey list is rebuilt from Rows on every call, so it stays in step after toggles, sorts and
// bulk marking.
void Dlg_Prop_Revise::UpdateGreyRows() {
    m_List.GreyTextRows.clear();
    for (std::size_t i = 0; i < Rows.size(); ++i)
        if (!Rows[i].Refresh) m_List.GreyTextRows.push_back(int(i));
    m_List.invalidate();
}

void Dlg_Prop_Revise::UpdateRefreshButton() {
    // With empty Rows, any_of gives false and the button is disabled.
    const bool any = std::any_of(Rows.begin(), Rows.end(), [](const Attr_Row& r) { return r.Refresh; });
    if (ui::Wnd* button = getDlgItem(IDC_REFRESH)) button->enableWindow(any);
}

void Dlg_Prop_Revise::SortByTag() {
    sortRows(Rows, &Attr_Row::Tag, TagSortAscending);
    TagSortAscending = !TagSortAscending;
}

void Dlg_Prop_Revise::SortByValue() {
    sortRows(Rows, &Attr_Row::Value, ValueSortAscending);
    ValueSortAscending = !ValueSortAscending;
}

void Dlg_Prop_Revise::OnListClick(ui::NotifyHeader* header) {
    const auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    // A click below the last row gives a negative item. Such clicks, and clicks on the number or
    // tag columns, do nothing.
    if (!item || item->iItem < 0 || item->iItem >= int(Rows.size())) return;
    if (item->iSubItem == kMarkColumn)
        ToggleRow(item->iItem);
    else if (item->iSubItem == kValueColumn)
        EditValue(item->iItem);
}

void Dlg_Prop_Revise::OnColumnClick(ui::NotifyHeader* header) {
    const auto* item = reinterpret_cast<ui::NmListView*>(header);
    if (!item) return;
    switch (item->iSubItem) {
    // The first header click sets every row to false, because SetAllValue starts false; the second
    // sets every row to true, and so on, whatever the single marks were. Example: rows √ and X
    // become X and X, and the refresh button is disabled.
    case kMarkColumn:
        for (Attr_Row& r : Rows) r.Refresh = SetAllValue;
        SetAllValue = !SetAllValue;
        UpdateRefreshButton();
        break;
    case kTagColumn:
        SortByTag();
        break;
    case kValueColumn:
        SortByValue();
        break;
    // A click on the number header changes nothing and skips the refill.
    default:
        return;
    }
    // The refill redraws the marks and the grey rows for all three cases.
    FillList();
}

// The grey list is rebuilt in full before the row's texts are redrawn, and the button state
// follows the new mark.
void Dlg_Prop_Revise::ToggleRow(int row) {
    Attr_Row& r = Rows[std::size_t(row)];
    r.Refresh = !r.Refresh;
    UpdateGreyRows();
    SetRowTexts(row);
    m_List.setItemText(row, 0, rowNumber(row + 1));
    UpdateRefreshButton();
}

// Cancelling the editor leaves both the row and the list unchanged. On OK the value is stored in
// Rows first, then shown, and only the value column is refitted. The drawing is not written here;
// a later refresh writes the new value.
void Dlg_Prop_Revise::EditValue(int row) {
    Dlg_Str editor(this);
    editor.Mode = 8;
    editor.Text = Rows[std::size_t(row)].Value;
    if (editor.DoModal() != ui::IDOK) return;
    Rows[std::size_t(row)].Value = editor.Text;
    m_List.setItemText(row, kValueColumn, editor.Text);
    Ui_AutoSizeListColumn(m_List, kValueColumn, this);
}

// A failed or cancelled selection writes nothing and skips the screen update, yet
// CompleteEditorCommand still runs, so the dialog returns. Marked rows are written one after
// another over the whole target set, in the list's current order.
void Dlg_Prop_Revise::OnRefresh() {
    BeginEditorCommand();
    std::vector<ObjectId> targets;
    if (Cad_Helper::SelectWithPromptTypes(L"\n选择属性图块：", L"insert", targets, false, false)) {
        for (const Attr_Row& r : Rows)
            if (r.Refresh) Cad_Helper::SetAttributeTextAll(targets, r.Tag, r.Value);
        Cad_Helper::UpdateScreen();
    }
    CompleteEditorCommand(true);
}

namespace {

// Registers the command handler in the linked services during static initialisation; the bool
// itself is never read.
const bool kLinked = [] {
    App_LinkedServicesInstance().CmdAttributeBrush = App_CmdAttributeBrush;
    return true;
}();

} // namespace
