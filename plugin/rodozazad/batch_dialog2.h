// The modeless batch dialog to files by frame definition "批打印至文件"
// (template 806): one row for every frame the search by frame definition
// found, with its output file name, paper, scale and three title-block
// fields, and the output format, folder, margin, plot-style table and
// options of the run; button 900 draws the catalogue table of the listed
// frames into the drawing (catalogue_table.h).
//
// The dialog owns its frame list (and so the frames' markers) and its
// settings record; App_CurPlotSetting and App_PlotList2 point into it while it
// is the open batch dialog. Marker numbers and states, the layout's plot
// device and the generated plotter files follow every change at once.
//
// Every operation that receives a row index ignores one outside 0 ... rows-1,
// so that a stale index (from a marker erased meanwhile, say) does no harm.
#pragma once

#include "core/app_services.h"
#include "core/config.h"
#include "core/listctrl_rodozazad.h"
#include "core/ui_buttons.h"
#include "core/ui_progress.h"
#include "frames/plot_drawing2.h"
#include "rodozazad/excel_export.h"
#include "rodozazad/plot_dialog_parts.h"

#include "ui/gdi.h"

#include <cstdint>
#include <string>
#include <vector>

class Dlg_ZUzuz2 : public App_BatchDialog2 {
public:
    static constexpr int IDD = 806;
    static constexpr int IDC_LIST = 1164;
    static constexpr int IDC_STYLE_LABEL = 229;
    static constexpr int IDC_STYLE = 861;
    static constexpr int IDC_EDIT_STYLE = 958;
    static constexpr int IDC_MARGIN_LABEL = 230;
    static constexpr int IDC_MARGIN = 867;
    static constexpr int IDC_FORMAT = 866;
    static constexpr int IDC_COLOUR_BOX = Plot_IdColourBox;
    static constexpr int IDC_MERGE_PDF = 903;
    static constexpr int IDC_SAVE_AS_BLOCK = 916;
    static constexpr int IDC_PRINT_SIGNATURES = 863;
    static constexpr int IDC_PRINT_STAMPS = 864;
    static constexpr int IDC_FOLDER_CHOICE = 862;
    static constexpr int IDC_FOLDER = Plot_IdFolderLabel;
    static constexpr int IDC_NUMBERING = 899;
    static constexpr int IDC_CATALOGUE = 900;
    static constexpr int IDC_ABORT = Plot_IdAbort;
    static constexpr int IDC_PROGRESS = Plot_IdProgress;

    // Columns of the list.
    enum Column {
        ColNumber = 0,
        ColPreview = 1,
        ColName = 2,
        ColDelete = 3,
        ColPaper = 4,
        ColScale = 5,
        ColDrawingNumber = 6,
        ColRevision = 7,
        ColDate = 8,
        ColNote = 9,
    };

    Dlg_ZUzuz2();
    ~Dlg_ZUzuz2() override;

    // ---- what the batch command calls -----------------------------------
    bool CreateModeless(ui::Wnd* parent) override;
    Dwg_PlotSetting& PlotSetting() override { return Setting; }
    bool FindFrames() override;
    // Style combo, list, folder, format and margin, in this order.
    void PrepareFound() override;
    void DeleteRows(int firstRow, int eraseMarkers, const std::vector<int>& selectedRows) override;
    int RowCount() const override;
    Plot_List2* FrameList() override { return &Frames; }
    void ShowChecks(int mergePdf, int splitAsBlock, int printSignatures, int printStamps) override;
    bool AnyStampAnchor() override;
    void SetStampAnchorUse(bool any) override { StampAnchorsPresent = any ? 1 : 0; }

    // ---- the dialog's operations ----------------------------------------
    void FillStyleCombo();
    void FillList();
    void InitPathChoice();
    void InitFormatChoice();
    void InitMarginCombo();
    // Composes the frame's file name with the library's numbering, stores it
    // as the frame's output name and shows it in column 2 of the row.
    void NameRow(Plot_Drawing2& frame, int row);
    void NameAllRows();
    void MarkDuplicateNames();
    void MarkDuplicateNumbers();
    void AssignAllPapers(bool rebuild);
    void ApplyFormat(bool rebuild, bool reassign);
    // Sets the column roles of the list for drawing-file output or another.
    void SetColumnRoles(bool dwg);
    // The row preview (row_preview.cpp): the row on the generated device of
    // the format, then every row the user steps to with the keys; a paper
    // above 5080 mm is refused. The dialog is hidden meanwhile.
    void PreviewRow(int row);
    // The spreadsheet exports of the list (excel_export.cpp): the rows'
    // papers counted by unit 1-5 (A4 ... A0), and the rows with their output
    // names for the file list and the catalogue.
    void ExportPaperStatistics(int unit);
    std::vector<Excel_FrameRow> ExportRows();

    // ---- editing (batch_dialog2_edit.cpp) --------------------------------
    // The rows handed to an editor are the clicked row alone or, for a
    // selected row in a column that acts on all selected rows, every
    // selected row in ascending order; an editor given more than one row
    // selects them all. Title-block edits (drawing number, revision, date)
    // are written into the drawing at once, under a document lock, and the
    // row changes only when the write succeeded; they stay written whatever
    // the dialog's end. File name, paper and scale edits change only the
    // frame records and the list.
    void EditDrawingNumber(int row);
    void RenumberDrawings(std::vector<int> rows);
    void EditRevision(int row, std::vector<int> rows);
    void EditDate(int row, std::vector<int> rows);
    // The re-sort after drawing numbers changed while sorting by frame
    // priority and drawing number: the changed frames' rows end selected.
    void ResortChanged(const std::vector<const Plot_Drawing2*>& changed);
    // The file name edited with the library's joiner text in place of the
    // line joiner "[++}", which it becomes again.
    void RenameRow(int row);
    void ChoosePaper(int row, std::vector<int> rows);
    // The paper of each frame becomes its sides at the typed scale (whole
    // millimetres, at least 1); the stored scale is refitted to that paper.
    void ChooseScale(int row, std::vector<int> rows);
    // Numbering of the names (kept in the frame library) and the order.
    void OnNumberingAndOrder();
    void OnEditStyleTable();

    void OnListClick(ui::NotifyHeader* header);
    void OnListColumnClick(ui::NotifyHeader* header);
    // The context menu 722 (paper statistics and the two workbooks); not for
    // drawing files.
    void OnListRightClick();
    // Refuses empty names (unless the run merges PDF), papers above 5080 mm
    // (but for drawing files) and names equal ignoring case (unless the run
    // merges PDF); asks about unauthorised signatures and the print stamps;
    // then splits into drawing files and closes, or queues the run.
    void OnOK() override;
    void OnCancel() override;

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
    // Button 900: the catalogue table of the listed frames.
    void OnCatalogue();
    void OnLButtonDown(ui::Point p);
    void OnMouseMove(ui::Point p);
    void OnPaint();
    ui::LResult OnKeepFocus();

    void DoDataExchange(ui::DataExchange* dx) override;
    bool OnInitDialog() override;

    // Column 2's text of a file name: two blanks, then the name with every
    // line joiner "[++}" shown as the frame library's joiner text.
    static std::wstring NameCellText(const std::wstring& fileName);
    // The paper cell of a frame: its paper's display text with sizes (297 x
    // 210 when none can be worked out), or empty when a side of its paper
    // lies beyond the range of int.
    static std::wstring PaperCellText(Plot_Drawing2& frame);

    // ---- members, in the order the dialog declares them -------------------
    Plot_List2 Frames;
    Pic_Button m_OK;
    Pic_Button m_Cancel;
    Pic_Button m_Numbering;
    Pic_Button m_Catalogue;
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
    int PrintStamps = 1;
    std::uint8_t AbortRequested = 0;
    std::uint8_t StampAnchorsPresent = 0;
    std::uint8_t CloseAfterRunFlag = 0;
    ui::Font m_BoldFont; // the folder link while hovered

private:
    // Binds the editing handlers (batch_dialog2_edit.cpp).
    void BindEditHandlers();
    // Field 1, 2 or 4 of the frame written into its title block; on success
    // the frame's text and the row's cell follow.
    bool WriteField(Plot_Drawing2& frame, int row, int field, const std::wstring& text);
    // EditRevision and EditDate: field 2 or 4.
    void EditField(int field, int row, std::vector<int> rows);
    // Cells 2 and 4 to 8 of the row from its frame (the paper worked out anew).
    void ShowFrameRow(int row);
    // The paper given to the row: name, cells 4 and 5, the refitted scale and,
    // when the rule holds "T", a new file name (true then).
    bool ApplyPaper(const MyPaper& paper, Plot_Drawing2& frame, int row);
    // The given rows that are valid, sorted, each once; with more than one
    // they are selected in the list.
    std::vector<int> TakeRows(std::vector<int> rows);
    bool AllRows(const std::vector<int>& rows) const;
    bool ValidRow(int row) const;
    // The format chosen in combo 866 (the member when the combo is missing).
    int ChosenFormat() const;
    bool ColourBoxActive() const;
    void SetCell(int row, int column, const std::wstring& text);
    void SizeColumns(std::initializer_list<int> columns);
};
