// The print settings dialog: the global print options of ZUzuz_Config
// (lineweights, stamp, transparency, text as geometry, the outermost line,
// the PDF and DWF resolutions, the PDF page orientation, the magnification of
// picture output, what to open after plotting and which shapes the geometric
// frame search takes for frames). OK copies the dialog into ZUzuz_Config in
// memory; Cancel changes nothing.
#pragma once

#include "core/ui_buttons.h"

#include "ui/controls.h"
#include "ui/dialog.h"

#include <string>

class Dlg_Setting : public ui::Dialog {
public:
    static constexpr int IDD = 825;

    explicit Dlg_Setting(ui::Wnd* parent = nullptr);

    // One value per check, radio group and slider, as the controls show them.
    int m_PlotLineweights = 0;     // 927
    int m_PlotTransparency = 0;    // 928
    int m_PlotStamp = 0;           // 929
    int m_OpenFolderAfterPlot = 0; // 930
    int m_TextAsGeometry = 0;      // 932
    int m_LineOverlay = 0;         // 934
    int m_PLineFrames = 1;         // 935, always on
    int m_LooseLineFrames = 0;     // 936
    int m_AllBlocksAreFrames = 0;  // 937
    int m_OutlinedBlocksOnly = 0;  // 938
    int m_LineMerge = 0;           // 939, the opposite of 934
    int m_OpenMergedPdf = 0;       // 940
    int m_OutermostNoMargin = 0;   // 941
    int m_ExcludeBlankFrames = 0;  // 942
    int m_PdfOrientation = 0;      // 960..962
    int m_PdfRotation = 0;         // 963..964
    int m_VectorDpiSlider = 0;     // 931
    int m_RasterDpiSlider = 0;     // 944
    int m_ImageMagnifySlider = 0;  // 945
    std::wstring m_VectorLabel;    // 933
    std::wstring m_RasterLabel;    // 943
    std::wstring m_MagnifyLabel;   // 946

    Pic_Button m_OK;
    Pic_Button m_Cancel;
    ui::ToolTipCtrl m_ToolTip;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool PreTranslateMessage(ui::Msg* msg) override;
    bool OnInitDialog() override;
    void OnOK() override;

private:
    void OnHScroll(ui::Wnd* bar);
    // Shows the rotation radios and their pictures for orientations 1 and 2.
    void UpdateRotationChoice();
    void UpdateLinePicture(int overlay);
    void SetPicture(int pictureId, int bitmapId);
};

// Runs the dialog modally with the parent.
void App_RunSettingsDialog(ui::Wnd* parent);
