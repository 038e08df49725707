/*
 * Lets the user give aliases to the numbered commands in a two-column list. kRows fixes the rows.
 * OnInitDialog fills RowCommands and RowAliases in parallel with the list rows, and these vectors,
 * not the list, hold what OnOK commits. Clicking an alias cell lays m_Edit over the cell and sets
 * the list's EditRow; when the edit box loses focus, the cleaned text is written back and the mark
 * is cleared. OnOK refuses repeated or taken names before it replaces the stored aliases.
 */
#include "core/dlg_shortcut.h"

#include "core/app_services.h"
#include "core/commands.h"
#include "core/config.h"
#include "core/host_menu.h"
#include "core/txt_helpers.h"

#include "ui/common_dialogs.h"
#include "ui/resources.h"

namespace {

// One list row: a command number and its label; command 0 marks a separator row that never takes
// an alias.
struct Row {
    int Command;
    const wchar_t* Text;
};

// The blank entries sit at indices 5 and 12, the same rows that OnInitDialog excludes and greys.
const Row kRows[] = {
    {1, L"  单张打印到文件"},
    {2, L"  批打到文件(通用型)"},
    {4, L"  批打到文件(图框型)"},
    {5, L"  批打到纸张(新版)"},
    {16, L"  批打到纸张(旧版)"},
    {0, L""},
    {7, L"  签名插入"},
    {8, L"  签名授权"},
    {14, L"  打印设置"},
    {3, L"  图框信息库管理"},
    {6, L"  签名库管理"},
    {13, L"  印章库管理"},
    {0, L""},
    {15, L"  刷字符内容"},
    {20, L"  刷图块属性"},
    {19, L"  真彩色-->索引色"},
    {17, L"  生成外框"},
};

} // namespace

Dlg_ShortCut::Dlg_ShortCut(ui::Wnd* parent) : ui::Dialog(IDD, parent) {
    onNotify(ui::NM_CLICK, IDC_LIST, [this](ui::NotifyHeader* h, ui::LResult*) { OnClickList(h); });
    onControl(ui::EN_KILLFOCUS, IDC_EDIT, [this] { OnKillFocusEdit(); });
    onCommand(IDC_CLEAR, [this] { OnClear(); });
}

void Dlg_ShortCut::DoDataExchange(ui::DataExchange* dx) {
    ui::Dialog::DoDataExchange(dx);
    ui::ddxControl(dx, IDC_EDIT, m_Edit);
    ui::ddxText(dx, IDC_EDIT, m_EditText);
    ui::ddxControl(dx, IDC_LIST, m_List);
}

bool Dlg_ShortCut::PreTranslateMessage(ui::Msg* msg) {
    if (m_ToolTip) m_ToolTip.relayEvent(msg);
    return ui::Dialog::PreTranslateMessage(msg);
}

bool Dlg_ShortCut::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    setIcon(ui::loadIcon(674), false);
    Ui_SkinOkCancel(*this, m_OK, m_Cancel);
    if (m_Clear.subclassDlgItem(IDC_CLEAR, this)) {
        m_Clear.SetIcons(632, 631, 32, 32);
        m_Clear.SetCursorResource(709);
        m_Clear.SetHotTextColor(ui::rgb(255, 0, 0), 0);
    }

    if (m_ToolTip.create(this)) {
        m_ToolTip.setDelayTime(1000);
        m_ToolTip.setTipTextColor(ui::rgb(0, 64, 64));
        m_ToolTip.activate(true);
        m_ToolTip.addTool(&m_List, L"点击列表对应项输入或修改快捷命令");
    }

    m_List.setExtendedStyle(ui::LVS_EX_FULLROWSELECT | ui::LVS_EX_GRIDLINES);
    // The function column gets two thirds of the client width and the alias column one third.
    const int third = m_List.getClientRect().width() / 3;
    m_List.insertColumn(0, L"    功  能", ui::LVCFMT_CENTER, 2 * third);
    m_List.insertColumn(1, L"对应快捷命令", ui::LVCFMT_CENTER, third);
    m_List.Mode = 1;
    m_List.HoverColumns = {1};
    m_List.ExcludedRows = {5, 12};
    m_List.GreyRows = {5, 12};

    // Cleared so that each vector index matches the list row inserted along with it.
    RowCommands.clear();
    RowAliases.clear();
    for (const Row& row : kRows) {
        const int index = m_List.insertItem(m_List.getItemCount(), row.Text);
        RowCommands.push_back(row.Command);
        // Separators get an empty alias so that the list and both vectors stay aligned.
        RowAliases.push_back(row.Command > 0 ? App_GetCommandAlias(row.Command) : std::wstring());
        m_List.setItemText(index, 1, RowAliases.back());
    }
    m_RowCount = int(RowCommands.size());
    return true;
}

void Dlg_ShortCut::OnClickList(ui::NotifyHeader* header) {
    auto* item = reinterpret_cast<ui::NmItemActivate*>(header);
    // No new edit starts while one is open, that is, while EditRow is not -1.
    if (!item || m_List.EditRow >= 0) return;
    const int row = item->iItem;
    // Only a click in the alias column of an existing command row starts an edit.
    if (item->iSubItem != 1 || row < 0 || row >= m_RowCount || RowCommands[std::size_t(row)] <= 0) return;

    m_EditingRow = row;
    m_EditText = RowAliases[std::size_t(row)];
    m_Edit.setWindowText(m_EditText);

    ui::Rect cell;
    // The cell rectangle is in list coordinates; adding the list's position within the dialog
    // places the edit box over the cell.
    if (!m_List.getSubItemRect(row, 1, ui::LVIR_LABEL, cell)) return;
    ui::Rect list = m_List.getWindowRect();
    screenToClient(list);
    cell.offset(list.left, list.top);
    ui::Point cursor = ui::getCursorPos();
    screenToClient(cursor);
    // If the cursor is above or below the cell, the editor does not open.
    if (cursor.y < cell.top || cursor.y > cell.bottom) return;

    m_Edit.moveWindow(cell);
    m_Edit.showWindow(ui::SW_SHOW);
    m_List.EditRow = row;
    m_Edit.setFocus();
    m_Edit.setSel(0, 10);
    m_Edit.scrollCaret();
}

void Dlg_ShortCut::OnKillFocusEdit() {
    // A hidden edit box can also lose focus; the visibility check makes the handler act only while
    // an edit is open.
    if (!m_Edit.isWindowVisible()) return;
    m_EditText = m_Edit.getWindowText();
    const int row = m_EditingRow;
    // Separator rows, with command 0, never take an alias.
    if (row >= 0 && row < m_RowCount && RowCommands[std::size_t(row)] >= 1) {
        // An alias is typed at the command line: no blank or control character belongs to it.
        Txt_RemoveBlanksAndControls(m_EditText);
        RowAliases[std::size_t(row)] = m_EditText;
        m_List.setItemText(row, 1, m_EditText);
    }
    m_Edit.showWindow(ui::SW_HIDE);
    // Clearing EditRow lets the next click open the editor again.
    m_List.EditRow = -1;
}

void Dlg_ShortCut::OnClear() {
    // Only a Yes answer clears. The aliases are removed from memory and the list only; the
    // configuration stays unchanged until OK.
    if (ui::messageBox(this, L"确实要删除全部快捷命令吗 ?", L"快捷命令设置", ui::MB_YESNO) != ui::IDYES)
        return;
    for (int row = 0; row < m_RowCount; ++row) {
        RowAliases[std::size_t(row)].clear();
        m_List.setItemText(row, 1, L"");
    }
}

std::wstring Dlg_ShortCut::FindRefusedAlias() const {
    // The aliases registered now are the group's own commands: they do not
    // count as taken names.
    auto ownAlias = [](const std::wstring& alias) {
        for (const auto& stored : ::ZUzuz_Config.AliasNames)
            if (App_EqualNoCase(stored, alias)) {
                // A stored alias that also appears in App_RefusedAliases is refused, even though
                // the group registered it.
                for (const auto& refused : App_RefusedAliases)
                    if (App_EqualNoCase(refused, alias)) return false;
                return true;
            }
        return false;
    };
    for (int row = 0; row < m_RowCount; ++row) {
        const std::wstring& alias = RowAliases[std::size_t(row)];
        if (RowCommands[std::size_t(row)] <= 0 || alias.empty()) continue;
        // Each alias is compared only with earlier rows, so the second of two equal aliases is the
        // one reported: PP on row 7 and pp on row 9 return pp.
        for (int other = 0; other < row; ++other)
            if (RowCommands[std::size_t(other)] > 0 && App_EqualNoCase(RowAliases[std::size_t(other)], alias))
                return alias;
        // A name the host reports as taken is refused unless ownAlias shows it is one of the
        // group's own stored aliases.
        if (App_IsCommandNameTaken(alias) && !ownAlias(alias)) return alias;
    }
    return std::wstring();
}

void Dlg_ShortCut::OnOK() {
    // An alias used twice or naming a command would not be registered.
    const std::wstring refused = FindRefusedAlias();
    if (!refused.empty()) {
        ui::messageBox(this, L"快捷命令 \"" + refused + L"\" 重复或与已有命令同名，请修改。", L"快捷命令设置",
                       ui::MB_OK | ui::MB_ICONWARNING);
        return;
    }
    auto& cfg = ::ZUzuz_Config;
    // Both lists are rebuilt from the rows, so they stay the same length and paired by index;
    // cleared aliases simply drop out.
    cfg.AliasNumbers.clear();
    cfg.AliasNames.clear();
    for (int row = 0; row < m_RowCount; ++row) {
        if (RowCommands[std::size_t(row)] <= 0 || RowAliases[std::size_t(row)].empty()) continue;
        cfg.AliasNumbers.push_back(RowCommands[std::size_t(row)]);
        cfg.AliasNames.push_back(RowAliases[std::size_t(row)]);
    }
    App_BuildMenu();
    cfg.Save(true);
    App_RegisterCommands();
    EndDialog(ui::IDOK);
}

void App_RunShortcutDialog(ui::Wnd* parent) {
    Dlg_ShortCut dlg(parent);
    dlg.DoModal();
}

namespace {
// The quick-command command (9) runs this dialog once the module carries it.
const bool kLinked = [] {
    App_LinkedServicesInstance().RunShortcutDialog = App_RunShortcutDialog;
    return true;
}();
} // namespace
