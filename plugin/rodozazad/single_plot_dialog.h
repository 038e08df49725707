// The settings dialog of the single plot: output format, plot-style table,
// margin, default scale, printing of signatures, how drawing-file output is
// saved, whether the file name is asked, and for DWF, JPG and PNG output the
// background colour (a box the user clicks to choose it).
//
// The dialog edits its own settings record, loaded from the drawing when it
// opens; App_CurPlotSetting points at that record while the dialog is open
// and at what it pointed at before once the dialog ends, however it ends.
// OK saves the record into the drawing, the two options into the
// configuration and the chosen table into the current layout; Cancel stores
// nothing.
#pragma once

#include "core/config.h"
#include "core/ui_buttons.h"

#include "ui/dialog.h"

#include <cstdint>

// 1 while the mouse is over the colour box of the open dialog.
extern std::uint8_t App_ColourBoxHover;

class Dlg_SinglePlot_Setting : public ui::HostDialog {
public:
    static constexpr int IDD = 715;
    static constexpr int IDC_STYLE = 861;
    static constexpr int IDC_FORMAT = 862;
    static constexpr int IDC_MARGIN = 863;
    static constexpr int IDC_SCALE = 878;
    static constexpr int IDC_ASK_NAME = 913;
    static constexpr int IDC_AUTO_SCALE = 914;
    static constexpr int IDC_PRINT_SIGNATURES = 915;
    static constexpr int IDC_SPLIT_AS_BLOCK = 916;
    static constexpr int IDC_EDIT_STYLE = 958;
    static constexpr int IDC_COLOUR_BOX = 399;
    static constexpr int IDC_STYLE_LABEL = 229;
    static constexpr int IDC_MARGIN_LABEL = 230;
    static constexpr int IDC_SCALE_LABEL = 881;
    static constexpr int IDC_UNIT_LABEL = 901;

    explicit Dlg_SinglePlot_Setting(ui::Wnd* parent = nullptr);
    ~Dlg_SinglePlot_Setting() override;

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Ico_Button m_EditStyle;

    int StyleIndex = -1;
    int FormatIndex = 0; // 0 PDF ... 6 drawing files
    int MarginIndex = 0;
    double Scale = 100.0;
    int AutoScale = 0;
    int AskFileName = 0;
    int SplitAsBlock = 0;
    int PrintSignatures = 0;
    int MarginValue = 0; // millimetres, -100..100
    Dwg_PlotSetting Setting;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    // Enables, shows and hides the controls for the chosen format.
    void UpdateFormatControls();

private:
    void OnAutoScale();
    void OnMarginSelChange();
    void OnMarginKillFocus();
    void OnEditStyle();
    void OnLButtonDown(ui::Point p);
    void OnMouseMove(ui::Point p);
    void OnPaint();

    // The colour box counts only for DWF, JPG and PNG output.
    bool ColourBoxActive() const;
    // The box in dialog client coordinates; whether a point is inside it
    // (left < x <= right, top < y < bottom).
    ui::Rect ColourBoxRect() const;
    bool InColourBox(ui::Point p) const;
    // App_CurPlotSetting back to what it pointed at before the dialog opened.
    void RestoreCurrentSetting();

    Dwg_PlotSetting* m_PreviousSetting = nullptr;
    bool m_SettingPointed = false;
};
