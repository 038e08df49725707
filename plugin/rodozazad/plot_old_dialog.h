// The older batch plot to paper: its modal dialog (template 574), the state of
// the current layout's device and paper it shows, the command handlers the
// batch-plotting provider hands it, and the internal command that closes a
// drawing without saving it.
#pragma once

#include "core/color_listbox.h"
#include "core/ui_buttons.h"
#include "rodozazad/plot_old_job.h"

#include "cad/object_id.h"
#include "ui/controls.h"
#include "ui/dialog.h"

#include <string>

// The modal dialog "批打印到纸张（旧版）". On OK it has checked the choices and
// stored them into its job; it never plots itself.
class Dlg_ZUzuz : public ui::HostDialog {
public:
    static constexpr int IDD = 574;

    explicit Dlg_ZUzuz(ui::Wnd* parent = nullptr);

    Pic_Button m_PlotSetup;  // 649
    Pic_Button m_OK;         // 1
    Pic_Button m_Cancel;     // 2
    Pic_Button m_PickBlocks; // 647
    Pic_Button m_PickLayers; // 648
    bool m_PicturePending = true;
    int m_OrderIndex = 1; // 1-9, the order the picture shows
    Plot_OldJob m_Job;
    CColorListBox m_NameList;    // 1164
    ui::Static m_OrderPicture;   // 215
    ui::Edit m_MarginEdit;       // 265
    ui::Edit m_CopiesEdit;       // 264
    int m_AutoRotate = 1;        // 640
    int m_FrameKind = 0;         // radio group 641
    int m_Copies = 1;            // 264
    int m_ToPlt = 0;             // 650
    double m_Margin = 0.0;       // 265
    std::wstring m_PaperLabel;   // 861
    std::wstring m_PrinterLabel; // 860
    int m_ListIndex = -1;        // 1164

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;
    void OnOK() override;

    void RefreshControls();
    void FillNameList();
    void ShowOrderPicture();
    void OnFrameKind();
    void OnDrawingSetKind();
    void OnPickBlocks();
    void OnPickLayers();
    void OnPlotSetup();
    void OnToPltFile();
    void OnNameListSelChange();
    void OnMouseMove(ui::Point p);
    void OnLButtonDown(ui::Point p);
    void OnLButtonUp(ui::Point p);

private:
    // The picture's rectangle in client coordinates.
    ui::Rect PictureRect() const;
    // Within the band of the picture where a click steps the order.
    bool InStepBand(const ui::Rect& r, ui::Point p) const;
    // Shows cursor 686 left of the picture's centre, 685 right of it.
    void ShowStepCursor(const ui::Rect& r, ui::Point p) const;
    void FocusAndSelect(ui::Edit& edit);
    // The dialog hidden while the user picks blocks or layers in the drawing.
    void PickNames(bool blocks);
};

// Whether the current layout has a printer and a paper, and their names (the
// device, and the paper's local name).
void Plot_GetLayoutDeviceState(bool& printerSet, bool& paperSet, std::wstring& deviceName,
                               std::wstring& paperName);
// The local name of a canonical paper name of the layout's device; false, and
// an empty name, when the device has no such paper.
bool Plot_GetLocalMediaName(cad::ObjectId layoutId, const std::wstring& canonicalName,
                            std::wstring& localName);

// The provider's members of the older paper batch: the dialog run modally
// (the button that closed it and the frame kind chosen), the collector of the
// kind, the plot run and the saving of the settings, on the job of the dialog
// run last.
int Plot_RunOldBatchDialog(ui::Wnd* parent, int& frameKind);
void Plot_OldJobCollect(int frameKind);
bool Plot_OldJobPlotAreas();
void Plot_OldJobSaveToDrawing(int frameKind);

// Sets the working drawing's DBMOD to 0 and closes it with "_CLOSE", so the
// host does not ask whether to save it.
void Plot_CloseDrawingUnsaved();
// The internal command "singledwg_plot": CMDECHO 0 for its time, then
// Plot_CloseDrawingUnsaved.
void Plot_CmdSingleDwgPlot();
