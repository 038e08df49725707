// Command 20 (KX_RodozAzad_20): the user picks a source block reference, the
// dialog "图块属性刷新" lists its shown attributes as tag and value rows, the
// user edits values and marks the rows to write, and "选择图框刷新属性"
// writes the marked rows into every block reference then selected, matching
// attributes by tag without regard to case. The dialog stays open for
// further refreshes; attribute texts change only through that button.
#pragma once

#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"

#include "cad/block_reference.h"

#include "ui/dialog.h"

#include <string>
#include <vector>

// One attribute of the source: its tag, its value and whether the refresh
// writes it.
struct Attr_Row {
    std::wstring Tag;
    std::wstring Value;
    bool Refresh = true;
};

// Empties the rows, then gives one row (marked) per attribute of the
// reference that is shown (Frame_IsEntityShown, by the hidden-layer lists as
// last remembered), in the reference's order: its tag and its value (a
// multiline attribute: its contents with their format codes). Attributes
// that cannot be opened are skipped.
void Aid_ReadAttributeRows(const cad::BlockReference& reference, std::vector<Attr_Row>& rows);

// The handler of command 20. The hidden layers are taken when it starts, so
// that an attribute is offered by the layer states of this drawing as they
// are now.
void App_CmdAttributeBrush();

class Dlg_Prop_Revise : public ui::HostDialog {
public:
    static constexpr int IDD = 833;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_REFRESH = 965;

    explicit Dlg_Prop_Revise(ui::Wnd* parent = nullptr);

    std::vector<Attr_Row> Rows;
    Pic_Button m_Exit;
    Pic_Button m_Refresh;
    ListCtrl_RodozAzad m_List;
    // What a click on the header of column 1 gives every row; flips after.
    bool SetAllValue = false;
    // The order of the next sort by tag or by value; each flips after its sort.
    bool TagSortAscending = true;
    bool ValueSortAscending = true;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

    // The list anew from the rows: numbers, marks, tags and values, grey
    // text for the rows not written, columns fitted.
    void FillList();
    void SetRowTexts(int row);
    void UpdateGreyRows();
    // The refresh button is enabled while at least one row is marked.
    void UpdateRefreshButton();
    // Stable sorts by ordinal comparison, in the order of the matching flag.
    void SortByTag();
    void SortByValue();

    void OnListClick(ui::NotifyHeader* header);
    void OnColumnClick(ui::NotifyHeader* header);
    void ToggleRow(int row);
    void EditValue(int row);
    // Hides the dialog, asks for the references to write and writes every
    // marked row into them; then shows the dialog again.
    void OnRefresh();
};
