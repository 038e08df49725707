// The stamp choice before a plot by frame definition: per stamp slot (1 注册章,
// 2 出图章, 3 项目章, 4 竣工章) whether a stamp is placed, which library stamp,
// and the proof of a stamp's authorisation code. The choice goes into the
// settings in use (App_CurPlotSetting): the four slot switches and names.
// Typed codes are only compared, never stored.
#pragma once

#include "sign/stamp_library.h"

#include "core/ui_buttons.h"

#include "ui/controls.h"
#include "ui/dialog.h"

#include <string>
#include <vector>

class Dlg_Stamp_Select : public ui::Dialog {
public:
    static constexpr int IDD = 822;
    static constexpr int Slots = 4;
    // Control ids of slot i are these plus i.
    static constexpr int IDC_CHECK = 942;
    static constexpr int IDC_COMBO = 926;
    static constexpr int IDC_CODE = 918;
    static constexpr int IDC_MESSAGE = 954;
    // Label and mark of slot i: IDC_LABEL + 2 i and IDC_LABEL + 2 i + 1.
    static constexpr int IDC_LABEL = 946;

    explicit Dlg_Stamp_Select(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    // Whether any frame to be plotted has the anchor of the slot.
    unsigned char AnchorUse[Slots] = {1, 1, 1, 1};
    int SlotOn[Slots] = {1, 1, 1, 1};
    // The stamps offered per slot, borrowed from Stamp_GlobalLibrary.
    std::vector<KX_Stamp*> Stamps[Slots];
    int Selected[Slots] = {0, 0, 0, 0};
    ui::ComboBox m_Combo[Slots];
    int TypedCode[Slots] = {0, 0, 0, 0};

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    // Refuses a wrong code of a ticked slot; else the settings take the
    // names of the ticked slots and the four switches.
    void OnOK() override;

    // Enables and marks the rows by the checks, the stamps chosen and the
    // codes typed.
    void RefreshRows();

    // Fills the four lists the way the plot does: the enabled entries of the
    // library in order, type 0 to 3 into the slot type + 1, type 4 into all.
    void FillFrom(const Stamp_Library& library);

    static int LabelId(int slot) { return IDC_LABEL + 2 * slot; }
    static int MarkId(int slot) { return IDC_LABEL + 2 * slot + 1; }

private:
    // The stamp chosen in a ticked slot, or null.
    KX_Stamp* Chosen(int slot) const;
    // Whether the slot's mark shows a wrong code.
    bool CodeWrong(int slot) const;
    void OnCodeChange(int slot);
    bool m_Offered[Slots] = {true, true, true, true};
    // Writing the code boxes raises their text changes; those are not the
    // user's and must not read the controls back halfway.
    bool m_Exchanging = false;
};
