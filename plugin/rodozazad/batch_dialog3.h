// The modeless batch dialog to paper "批打印至纸张" (template 830): one row
// for every frame the geometric search found and the size filter kept, plotted
// on one of the host's paper devices (printers and plotter configurations) or
// into PLT files. Per row the copies and the paper, which here is a medium of
// the chosen device; for the run the device, the plot-style table, the target,
// collation and the printing of signatures.
//
// The dialog owns its frame list (and so the frames' markers), its settings
// record and its paper memory; App_CurPlotSetting and App_PlotList1 point into
// it while it is the open batch dialog. The two media lists always belong to
// the device named by DeviceName: every change of device replaces them and
// gives every row the same paper again. With no paper device at all the lists
// stay empty, the rows have no paper and OK stays disabled.
//
// Every operation that receives a row index ignores one outside 0 ... rows-1.
#pragma once

#include "core/app_services.h"
#include "core/config.h"
#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"
#include "core/ui_progress.h"
#include "frames/frame_records.h"
#include "paper/paper_memo.h"

#include <string>
#include <vector>

class Dlg_ZUzuz3 : public App_BatchDialog3 {
public:
    static constexpr int IDD = 830;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_DEVICE = 961;
    static constexpr int IDC_STYLE = 861;
    static constexpr int IDC_EDIT_STYLE = 958;
    static constexpr int IDC_TO_PAPER = 873;
    static constexpr int IDC_TO_PLT = 874;
    static constexpr int IDC_COLLATE = 916;
    static constexpr int IDC_PRINT_SIGNATURES = 915;
    static constexpr int IDC_AUTO_ROTATE = 640;
    static constexpr int IDC_FILTER = 962;
    static constexpr int IDC_SORT = 963;
    static constexpr int IDC_ABORT = 934;
    static constexpr int IDC_PROGRESS = 488;
    // The list's popup menu and its one item.
    static constexpr int IDR_LIST_MENU = 723;
    static constexpr int IDM_PAPER_STATISTICS = 32786;

    // Columns of the list.
    enum Column {
        ColNumber = 0,
        ColPreview = 1,
        ColCopies = 2,
        ColDelete = 3,
        ColPaper = 4,
        ColSize = 5,
        ColNote = 6,
    };

    Dlg_ZUzuz3();
    ~Dlg_ZUzuz3() override;

    // ---- what the batch command calls -----------------------------------
    bool CreateModeless(ui::Wnd* parent) override;
    Dwg_PlotSetting& PlotSetting() override { return Setting; }
    bool FindFrames() override;
    void FilterBySize() override;
    // The device name, print signatures, target and auto-rotate given, and
    // the collation of the settings, into the members and the controls.
    void ShowDeviceValues(const std::wstring& device, int printSignatures, int plotToFile,
                          int autoRotate) override;
    // Devices, styles, the list (sorted), the target's controls, the papers
    // and copies remembered in the drawing.
    void PrepareFound() override;
    // Removes the first row, or every row of selectedRows when it holds two
    // or more (stale indices are passed over), with their records; with
    // eraseMarkers their markers go first. The rest are renumbered, or the
    // list rebuilt when the sort type orders them differently now.
    void DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) override;
    int RowCount() const override;
    Plot_List1* FrameList() override { return &Frames; }

    // ---- the dialog's operations ----------------------------------------
    // Under a document lock: with refill the combo gets the paper devices and
    // the device name is matched (else the layout's device, else the first);
    // then the device is set on the layout, the media lists are taken from it
    // and every row gets the device's remembered or first medium.
    void FillDeviceCombo(bool refill);
    void FillStyleCombo();
    void FillList(bool sort);
    void ApplyTargetMode();
    void RestorePaperMemo();
    // With reset every row's paper becomes the medium remembered for the
    // device, else its first; then columns 2 and 4 show copies and papers.
    void RefreshPaperColumn(bool reset);
    // Display name of a canonical medium of the device and back (without
    // regard to case); "" when the device has no such medium.
    std::wstring LocalMediaName(const std::wstring& canonicalName) const;
    std::wstring CanonicalMediaName(const std::wstring& localName) const;
    // The row preview (row_preview.cpp): the row on the chosen device, then
    // every row the user steps to with the keys; the dialog is hidden meanwhile.
    void Preview(int row);
    // The copies chooser ("1" ... "20") for the rows; nothing for PLT files.
    // A frame's copies outside 1 ... 20 propose no entry.
    void ChooseCopies(int clickedRow, const std::vector<int>& rows);
    // The chooser of the device's media for the rows; the chosen medium is
    // remembered for the device.
    void ChoosePaper(int clickedRow, const std::vector<int>& rows);
    // The paper chooser's columns (1 up to 11 media, 2 up to 23, else 3) and
    // total width: the widest display name + 10 pixels, at least 120 and at
    // most 300, per column.
    static int PaperChooserColumns(std::size_t mediaCount);
    int PaperChooserWidth() const;
    // Width in pixels of the text in "宋体" of 13 pixels, normal weight.
    int MeasureText(const std::wstring& text) const;
    // The drawing's paper and copies memory of the frames.
    void WritePaperMemo();
    // Copies summed per medium into a new workbook (menu 723).
    void ExportPaperStatistics();

    // ---- for the paper run -----------------------------------------------
    void BeginProgress(int lower, int upper);
    void StepProgress();
    void EndProgress();
    void CloseAfterRun();

    // ---- handlers --------------------------------------------------------
    void OnStyleButton();
    void OnTargetChanged();
    void OnDeviceChanged();
    void OnAbort();
    void OnMouseMove();
    ui::LResult OnKeepFocus();
    // A click on a cell acts on the row, or on every selected row when the
    // row is selected and the column acts on groups.
    void OnCellClick(int row, int column);
    void OnColumnClick(int column);
    void OnSelectionChanged();
    void OnListRightClick();
    void OnFilter();
    void OnSort();
    void OnOK() override;
    void OnCancel() override;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;

    bool ValidRow(int row) const;

    // ---- members, in the order the dialog declares them -------------------
    std::wstring DeviceName;
    int DeviceIndex = -1;
    std::vector<std::wstring> LocalMediaNames;
    std::vector<std::wstring> CanonicalMediaNames;
    Dwg_PlotSetting Setting;
    Plot_List1 Frames;
    Paper_Memo Memo{&Frames};
    int Target = 0; // 0 paper (873), 1 PLT files (874)
    int AutoRotate = 1;
    int Collate = 1;
    int StyleIndex = -1;
    int PrintSignatures = 1;
    bool AbortRequested = false;
    bool CloseAfterRunFlag = false;
    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Pic_Button m_Sort;
    Pic_Button m_Filter;
    Pic_Button m_Abort;
    Ico_Button m_EditStyle;
    CGradientProgressCtrl m_Progress;
    ListCtrl_RodozAzad m_List;

private:
    // OK is enabled when there are rows and a device with media to put them on.
    void EnableOk();
    void SetCell(int row, int column, const std::wstring& text);
    // Selects the rows when there are two or more.
    void SelectRows(const std::vector<int>& rows);
    // Device, print signatures, target, auto-rotate and collate into the settings.
    void StoreChoices();
};
