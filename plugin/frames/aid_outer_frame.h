// The outer rectangle (KX_RodozAzad_17): a rectangle around selected
// graphics, drawn over their plotted extents in the user coordinate system,
// widened by a fixed margin or by a percentage of the short side, and
// optionally brought to the proportions 1:√2. The command asks again after
// each rectangle until a selection comes back empty. While it asks, the S
// key (or F4) opens its settings dialog; the next rectangle uses what was
// stored there.
#pragma once

#include "core/ui_buttons.h"

#include "cad/geometry.h"
#include "ui/dialog.h"

// The settings of the outer rectangle (dialog 831). OK stores the four
// values into ZUzuz_Config; a mode with a zero margin or percentage is
// stored as mode 0. Cancel stores nothing.
class Dlg_Rec_Setting : public ui::Dialog {
public:
    static constexpr int IDD = 831;
    static constexpr int IDC_MODE_NONE = 928;
    static constexpr int IDC_MODE_FIXED = 929;
    static constexpr int IDC_MODE_PERCENT = 930;
    static constexpr int IDC_MARGIN = 202;
    static constexpr int IDC_PERCENT = 203;
    static constexpr int IDC_PERCENT_SIGN = 230;
    static constexpr int IDC_RATIO = 942;

    explicit Dlg_Rec_Setting(ui::Wnd* parent = nullptr);

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    int Mode = 0; // 0 no margin, 1 fixed margin, 2 percentage of the short side
    double Margin = 0.0;
    double Percent = 5.0;
    int Ratio = 0;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    // Enables the margin edit for mode 1, the percentage edit and its sign
    // for mode 2, neither for mode 0; any other mode changes nothing.
    void UpdateEnabling();
};

// Two corners of a rectangle, (X0, Y0) and (X1, Y1), in user coordinates.
struct Aid_Box {
    double X0 = 0.0, Y0 = 0.0, X1 = 0.0, Y1 = 0.0;
};

// The rectangle around graphics whose plotted extents are the box: the
// margin of the mode (1 the fixed margin, 2 the percentage of the short
// side, any other none) grows every side, a negative one shrinks it; then,
// with the ratio on, the box grows about its centre until its longer side
// is √2 times its shorter side, the longer side keeping its direction.
Aid_Box Aid_OuterRectangleBox(Aid_Box box, int mode, double margin, double percent, int ratio);

// One selection and one rectangle (in the current space, no colour or layer
// set). False when nothing was selected. A selection without plotted extents
// (only empty texts, for example) draws nothing and gives true, so that the
// command asks again.
bool Aid_DrawOuterRectangle();

// The handler of command 17.
void App_CmdOuterFrame();

// Opens Dlg_Rec_Setting modally with the plug-in's resources, parented to
// the host's main window (the key watcher calls it during the prompt).
void App_OpenRecSetting();
