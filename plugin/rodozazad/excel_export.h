// Exports of the batch dialogs to a new workbook of the spreadsheet program: paper
// statistics, the file list and the catalogue.
//
// Each export starts the program through its automation interface, fills the first
// worksheet of a new workbook cell by cell, makes the program visible and leaves the
// workbook to the user; the plug-in keeps no reference to the program afterwards. A call
// the program refuses ends the export: nothing more is written, every reference is given
// back, and the user is told.
//
// Texts that come from the drawing or the lists (file names, title-block fields, paper
// names) are always written as literal text, so that a title "=HYPERLINK(...)" stays a
// text and "001" or "2024-04-26" do not turn into a number or a date; formulas are written
// only through Excel_App::SetFormula.
#pragma once

#include "paper/paper.h"

#include "xl/automation.h"

#include <functional>
#include <string>
#include <vector>

class Plot_Drawing2;
namespace ui {
class Wnd;
}

// The automation connection of one export: six references (application, workbooks,
// workbook, worksheets, worksheet, current range), all given back by Release, which the
// destructor runs too. The operations act on the current range. The first call the
// program refuses marks the connection failed; every later operation then does nothing.
class Excel_App {
public:
    Excel_App() = default;
    ~Excel_App() { Release(); }
    Excel_App(const Excel_App&) = delete;
    Excel_App& operator=(const Excel_App&) = delete;

    // Starts the program with a new workbook and takes its first worksheet. Without the
    // program the user is told "未找到 Excel 软件，请先安装 Excel !"; false then, and when a
    // later step failed (Failed() tells the two apart).
    bool Start();
    // Visible and under the user's control.
    void Show();
    // The range from (firstColumn, firstRow) to (lastColumn, lastRow); lastColumn -1 is the
    // single first cell. Columns and rows count from 1.
    void SelectRange(int firstColumn, int firstRow, int lastColumn = -1, int lastRow = -1);
    void Merge();
    // The text as literal text (the program's quote prefix), never read as a number,
    // a date or a formula.
    void SetText(const std::wstring& text);
    void SetNumber(double value);
    void SetFormula(const std::wstring& formula);
    void SetNumberFormat(const std::wstring& format);
    // Horizontal: 0 left, 2 right, anything else centred; vertical always centred.
    void Align(int horizontal);
    void SetFont(bool bold, int size, int colour);
    void SetFill(int colour);
    void Border(int lineStyle, int weight, int colourIndex);
    void SetColumnWidth(int width);
    void SetRowHeight(int height);
    void AutoFitColumns();
    // Fits the columns first..last to their content plus extra (at most 200).
    void FitColumns(int first, int last, int extra);
    void SetSheetName(const std::wstring& name);
    // Takes the first worksheet again and activates it.
    void ActivateFirstSheet();
    // Gives back the six references, the current range first and the application last.
    void Release();

    bool Failed() const { return FailedCall; }

    // "A" ... "Z" for 1 ... 26, then two letters up to "ZZ" for 702.
    static std::wstring ColumnLetters(int n);

private:
    enum { RefApp, RefBooks, RefBook, RefSheets, RefSheet, RefRange, RefCount };
    // Runs one automation call unless the connection failed; false (and failed) when the
    // program refuses it. An object the call hands out goes to *object.
    bool Call(int ref, int dispId, unsigned kind, std::vector<xl::Variant> args,
              xl::Variant* result = nullptr);
    bool TakeObject(int from, int dispId, std::vector<xl::Variant> args, xl::Dispatch*& object);
    void SetObjectProperty(int part, int dispId, const xl::Variant& value);
    void ReplaceRef(int ref, xl::Dispatch* object);

    xl::Dispatch* Refs[RefCount]{};
    bool FailedCall = false;
};

// Number format of a value by how many decimals it needs: "0", "0.0", "0.00", "0.000"
// or "0.0000".
std::wstring Excel_DecimalFormat(double value);

// Sheets of the reference size of a paper: unit 1 A4, 2 A3, 3 A2, 4 A1, 5 A0; within 0.066
// of a step of a whole A4 it snaps to that step.
double Excel_PaperCoefficient(const MyPaper& paper, int unit);

// Scale text: "1:50" for 50, "2:1" for 0.5, empty for 0 or less.
std::wstring Excel_ScaleText(double scale);

// The statistics sheet "纸张统计" of distinct papers with parallel counts, by unit 1-5.
void Excel_PaperStatistics(const std::vector<const MyPaper*>& papers, const std::vector<int>& counts,
                           int unit);

// What the batch dialogs' paper statistics do with their rows: each row's paper name is
// looked up in the dialog's paper list (rows without a paper there are not counted); the
// distinct papers in the order first met go to Excel_PaperStatistics with their row
// counts, or, with none, the owner shows "无纸张可统计 !".
void Excel_CountPapers(const Paper_List& paperList, const std::vector<std::wstring>& paperNames,
                       std::vector<const MyPaper*>& papers, std::vector<int>& counts);
void Excel_ExportPaperCounts(ui::Wnd* owner, const Paper_List& paperList,
                             const std::vector<std::wstring>& paperNames, int unit);

// One row of the paper dialog: the frame's device medium and its copies.
struct Excel_MediaRow {
    std::wstring PaperName;
    int Copies = 1;
};
// The paper dialog's statistics: copies summed per medium (names compared without case),
// each shown by the display name localName gives it on the current device, ordered by
// display name. With no row the owner shows "无纸张可统计 !".
void Excel_ExportMediaStatistics(ui::Wnd* owner, const std::vector<Excel_MediaRow>& rows,
                                 const std::function<std::wstring(const std::wstring&)>& localName);

// One row of the batch dialog by frame definition: its frame and the output file name
// the list shows for it.
struct Excel_FrameRow {
    Plot_Drawing2* Frame = nullptr;
    std::wstring ShownName;
};
// The file list "文件清单" and the catalogue "目 录" of those rows. The catalogue's columns
// are the frame library's; without any the owner shows the message that asks for them
// and the program is not started.
void Excel_ExportFileList(ui::Wnd* owner, const std::vector<Excel_FrameRow>& rows);
void Excel_ExportCatalogue(ui::Wnd* owner, const std::vector<Excel_FrameRow>& rows);
