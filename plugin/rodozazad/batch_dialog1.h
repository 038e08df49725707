// The modeless batch dialog to files by geometry "批打印至文件" (template
// 712): one row for every frame the geometric search found and the size
// filter kept, the output format, folder, margin, plot-style table and
// options of the run, and per row the file name, the paper and the scale.
//
// The dialog owns its frame list (and so the frames' markers) and its
// settings record; App_CurPlotSetting and App_PlotList1 point into it while it
// is the open batch dialog. Marker numbers and states, the layout's plot
// device and the generated plotter files follow every change at once; the
// settings and the scale memory reach the drawing only through OK or Cancel.
//
// Every operation that receives a row index ignores one outside 0 ... rows-1,
// so that a stale index (from a marker erased meanwhile, say) does no harm.
#pragma once

#include "core/app_services.h"
#include "core/config.h"
#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"
#include "core/ui_progress.h"
#include "frames/frame_records.h"
#include "paper/paper_memo.h"
#include "rodozazad/plot_dialog_parts.h"

#include "ui/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

class Dlg_ZUzuz1 : public App_BatchDialog1 {
public:
    static constexpr int IDD = 712;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_STYLE_LABEL = 229;
    static constexpr int IDC_STYLE = 861;
    static constexpr int IDC_EDIT_STYLE = 958;
    static constexpr int IDC_MARGIN_LABEL = 230;
    static constexpr int IDC_MARGIN = 864;
    static constexpr int IDC_FORMAT = 863;
    static constexpr int IDC_MERGE_PDF = 903;
    static constexpr int IDC_SAVE_AS_BLOCK = 916;
    static constexpr int IDC_COLOUR_BOX = 399;
    static constexpr int IDC_FOLDER_CHOICE = 862;
    static constexpr int IDC_FOLDER = 877;
    static constexpr int IDC_PRINT_SIGNATURES = 915;
    static constexpr int IDC_PROGRESS = 488;
    static constexpr int IDC_SCALE_FILTER = 880;
    static constexpr int IDC_NAMING = 876;
    static constexpr int IDC_ABORT = 934;

    // Columns of the list.
    enum Column {
        ColNumber = 0,
        ColPreview = 1,
        ColName = 2,
        ColDelete = 3,
        ColPaper = 4,
        ColScale = 5,
        ColSize = 6,
        ColNote = 7,
    };

    Dlg_ZUzuz1();
    ~Dlg_ZUzuz1() override;

    // ---- what the batch command calls -----------------------------------
    bool CreateModeless(ui::Wnd* parent) override;
    Dwg_PlotSetting& PlotSetting() override { return Setting; }
    bool FindFrames() override;
    // Style combo, list (re-sorted), folder, format, margin, remembered scales.
    void PrepareFound() override;
    void DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) override;
    int RowCount() const override;
    Plot_List1* FrameList() override { return &Frames; }
    void FilterBySize() override;
    void CheckDefaultScaleAll() override;
    // Also moves the format and folder choice of the record into the controls.
    void ShowChecks(int mergePdf, int splitAsBlock, int printSignatures) override;

    // ---- the dialog's operations ----------------------------------------
    void FillStyleCombo();
    void FillList(bool resort);
    void AssignAllPapers(bool rebuild);
    // The note of column 7 for a paper in the format chosen in combo 863, with
    // the red marks of cells (row, 4) and (row, 7) set or removed. A row
    // without a paper (null: its frame at the default scale needs a paper
    // side beyond the range of int) has the note of a paper too large for
    // every format but DWG.
    std::wstring PaperNote(int row, const MyPaper* paper);
    void NameAllRows();
    // The output name of a frame in a row, also stored as the frame's output
    // name; an empty prefix stands for the record's.
    std::wstring NameRow(Plot_Drawing1& frame, int row, std::wstring prefix);
    void MarkDuplicateNames();
    void ApplyFormat(bool rebuild, bool reassign);
    void ApplyPaper(const MyPaper& paper, Plot_Drawing1& frame, int row);
    void RestoreScaleMemo();
    void InitPathChoice();
    void InitFormatChoice();
    void InitMarginCombo();
    // Sets the column roles of the list for drawing-file output or another.
    void SetColumnRoles(bool dwg);
    // The row preview (row_preview.cpp): the row on the generated device of
    // the format, then every row the user steps to with the keys; a paper
    // above 5080 mm is refused. The dialog is hidden meanwhile.
    void PreviewRow(int row);
    // The editors of a row, or of every row of the set (ascending).
    void RenameRow(int row);
    void ChoosePaper(int row, std::vector<int> rows);
    void ChooseScale(int row, std::vector<int> rows);
    // Paper statistics with standard 1 (A4) to 5 (A0).
    void CountPapers(int standard);
    // Every frame's scale and paper under "SC_INFOR" of the drawing.
    void SaveScaleMemo();

    // ---- for the runs ----------------------------------------------------
    void BeginProgress(int lower, int upper);
    void StepProgress();
    void EndProgress();
    void CloseAfterRun();

    // ---- handlers --------------------------------------------------------
    void OnFormatSelChange();
    void OnFolderChoiceChange();
    void OnMarginSelChange();
    void OnMarginKillFocus();
    void OnListItemChanged();
    void OnLButtonDown(ui::Point p);
    void OnMouseMove(ui::Point p);
    void OnPaint();
    ui::LResult OnKeepFocus();
    void OnListClick(ui::NotifyHeader* header);
    void OnListColumnClick(ui::NotifyHeader* header);
    // The paper statistics menu (721) at the cursor; its items run CountPapers.
    void OnListRightClick();
    void OnNamingAndSort();
    void OnScaleAndFilter();
    void OnEditStyleTable();
    // OK checks the papers, signatures and names, then splits into drawing
    // files (closing the dialog) or queues the run (the dialog stays for it);
    // Cancel stores the settings, erases the markers and closes.
    void OnOK() override;
    void OnCancel() override;

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;

    // ---- texts -------------------------------------------------------------
    // "841x595", "8.4x5.9", "0.84x0.59", ... by the smaller side.
    static std::wstring SizeText(double width, double height);
    // "1:100", "2:1", or "" for 0.00001 and less.
    static std::wstring ScaleText(double scale);

    // ---- members, in the order the dialog declares them -------------------
    Plot_List1 Frames;
    Paper_Memo Memo{&Frames};
    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Pic_Button m_Naming;
    Pic_Button m_ScaleFilter;
    Pic_Button m_Abort;
    Ico_Button m_EditStyle;
    CGradientProgressCtrl m_Progress;
    int StyleIndex = -1;
    ListCtrl_RodozAzad m_List;
    int FormatIndex = 0;
    Dwg_PlotSetting Setting;
    int MarginIndex = 0;
    int FolderChoice = 1;
    std::wstring FolderLabel;
    int MergePdf = 0;
    int SaveAsBlock = 1;
    int PrintSignatures = 1;
    ui::Rect MergeCheckPlace{0, 0, 1, 1};
    ui::Rect SignatureCheckPlace{0, 0, 1, 1};
    bool AbortRequested = false;
    bool CloseAfterRunFlag = false;
    ui::Font m_BoldFont; // the folder link while hovered

private:
    bool ValidRow(int row) const;
    // The format chosen in combo 863 (the member when the combo is missing).
    int ChosenFormat() const;
    bool ColourBoxActive() const;
    ui::Rect ChildRect(int id) const;
    void SetCell(int row, int column, const std::wstring& text);
    void SizeColumns(std::initializer_list<int> columns);
};
