// Spreadsheet exports: the automation connection and the four sheet layouts.

#include "rodozazad/excel_export.h"

#include "rodozazad/batch_dialog2.h"

#include "core/txt_helpers.h"
#include "frames/plot_drawing2.h"
#include "frames/tk_library.h"
#include "paper/paper_names.h"

#include "ui/common_dialogs.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <numeric>

namespace {

// Fill colours of the title row, the header rows and the total row.
constexpr int kTitleFill = 11854022;  // red 198, green 224, blue 180
constexpr int kHeaderFill = 13431551; // red 255, green 242, blue 204
constexpr int kTotalFill = 14474460;  // red 220, green 220, blue 220
constexpr int kRed = 255;
// The line joiner inside titles and shown names, swapped for a separator before a name goes into a
// cell.
const wchar_t* const kJoiner = L"[++}";

// Boxes of the layouts: line style, weight, colour index.
void ThinBox(Excel_App& xl) {
    // Box of an ordinary cell: line style 1, weight 2, colour index 1.
    xl.Border(1, 2, 1);
}
void HeavyBox(Excel_App& xl) {
    // Same line style and colour as ThinBox, but weight 3.
    xl.Border(1, 3, 1);
}
void BlankBox(Excel_App& xl) {
    // Line style 0, for the price label and value cells in the statistics header.
    xl.Border(0, 2, 1);
}

// A band: heavy box, font, centred both ways, height of the range's rows.
void Band(Excel_App& xl, bool bold, int size, int height) {
    HeavyBox(xl);
    xl.SetFont(bold, size, 0);
    // Align(1) sets the centring that the band uses both ways.
    xl.Align(1);
    xl.SetRowHeight(height);
}

// The merged title of row 1 over the columns 1..last.
void TitleRow(Excel_App& xl, int last, const std::wstring& text) {
    // Merges A1 to the last column in row 1 so that the title spans the whole table.
    xl.SelectRange(1, 1, last, 1);
    xl.Merge();
    xl.SetText(text);
    Band(xl, true, 14, 30);
    xl.SetFill(kTitleFill);
}

// One cell, thin box, with a literal text.
void TextCell(Excel_App& xl, int column, int row, const std::wstring& text) {
    xl.SelectRange(column, row);
    xl.SetText(text);
    ThinBox(xl);
}

// One cell, thin box, with a number in a format.
void NumberCell(Excel_App& xl, int column, int row, const std::wstring& format, double value) {
    xl.SelectRange(column, row);
    xl.SetNumberFormat(format);
    xl.SetNumber(value);
    ThinBox(xl);
}

// One cell, thin box, with a formula in a format.
void FormulaCell(Excel_App& xl, int column, int row, const std::wstring& format,
                 const std::wstring& formula) {
    xl.SelectRange(column, row);
    xl.SetNumberFormat(format);
    xl.SetFormula(formula);
    ThinBox(xl);
}

// Formats two ints into a 64-character buffer; used for the cell formulas, whose row numbers stay
// short.
std::wstring Printf(const wchar_t* format, int a, int b) {
    wchar_t buf[64];
    std::swprintf(buf, 64, format, a, b);
    return buf;
}

// The total row of the statistics under the data rows first..row-1: "汇 总 " in A, the
// sums of C and E (and of G when the sheet has it), then the row in bold with the total
// fill, a heavy box, centred, 19 high.
void TotalRow(Excel_App& xl, int row, int lastColumn, int first, const std::wstring& eFormat) {
    // Column A of the total row holds the label; the sums start in column C.
    xl.SelectRange(1, row);
    xl.Merge();
    xl.SetText(L"汇 总 ");
    ThinBox(xl);
    xl.Align(1);
    // Each sum runs from the first data row to the row just above the total.
    FormulaCell(xl, 3, row, L"0", Printf(L"=SUM(C%d:C%d)", first, row - 1));
    xl.Align(1);
    FormulaCell(xl, 5, row, eFormat, Printf(L"=SUM(E%d:E%d)", first, row - 1));
    xl.Align(1);
    // Only the seven-column paper statistics has a subtotal column G to sum.
    if (lastColumn >= 7) FormulaCell(xl, 7, row, L"0.00", Printf(L"=SUM(G%d:G%d)", first, row - 1));
    // The whole total row is then styled at once, which also boxes the cells between the sums.
    xl.SelectRange(1, row, lastColumn, row);
    xl.SetFont(true, 11, 0);
    xl.SetFill(kTotalFill);
    HeavyBox(xl);
    xl.Align(1);
    xl.SetRowHeight(19);
}

// The end of every export: the first worksheet active, the program shown, and the
// owner told when a call failed on the way.
void Finish(Excel_App& xl, ui::Wnd* owner) {
    // Runs on failure too, so the user sees whatever was written before the failing call.
    xl.ActivateFirstSheet();
    xl.Show();
    if (xl.Failed())
        ui::messageBox(owner, L"导出至 Excel 失败 !", L"Korvix打印", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    // Every reference is given back at the end of each export.
    xl.Release();
}

bool StartExport(Excel_App& xl, ui::Wnd* owner) {
    // When Start fails before any call failed, the message was already shown in Start and nothing
    // is held; when a later step failed, Finish reports it and releases what was taken.
    if (xl.Start()) return true;
    if (xl.Failed()) Finish(xl, owner);
    return false;
}

void NoPapers(ui::Wnd* owner) {
    ui::messageBox(owner, L"无纸张可统计 !", L"纸张统计", ui::MB_OK | ui::MB_ICONINFORMATION);
}

// Within 1e-5 of a whole number.
bool NearWhole(double x) {
    // Both sides of x are tested, so 2.999999 counts as whole as well as 3.000001.
    return std::fabs(x - std::trunc(x)) < 1e-5 || std::fabs(x - std::trunc(x + 1)) < 1e-5;
}

// Paper text of a frame's computed paper; empty when no paper can be computed.
std::wstring FramePaperText(Plot_Drawing2& frame) {
    MyPaper paper;
    // A frame whose paper cannot be computed leaves the paper cell empty.
    if (!frame.ComputePaper(paper)) return L"";
    return Paper_DisplayText(paper, false, false);
}

std::wstring Replaced(std::wstring text, const std::wstring& by) {
    // Every joiner becomes the given separator, e.g. "A[++}B" with two spaces gives "A  B".
    Txt_ReplaceAll(text, kJoiner, by);
    return text;
}

// The reference sheet's area and the snapping step for units 1 (A4) to 5 (A0).
struct Unit {
    double area;
    double step;
    const wchar_t* name;
};
Unit UnitOf(int unit) {
    // Areas of the reference sheets for units 1 to 5; each step is half the one before it.
    static const Unit units[] = {{62370, 1, L"A4"},
                                 {124740, 0.5, L"A3"},
                                 {249480, 0.25, L"A2"},
                                 {499554, 0.125, L"A1"},
                                 {999949, 0.0625, L"A0"}};
    // Units out of range are clamped: 0 gives the A4 entry and 9 the A0 entry.
    return units[std::clamp(unit, 1, 5) - 1];
}

} // namespace

// ---- the automation connection ----------------------------------------------------------

bool Excel_App::Call(int ref, int dispId, unsigned kind, std::vector<xl::Variant> args, xl::Variant* result) {
    // A failure is sticky: once one call has failed, each later call does nothing and reports
    // false, so an export stops writing without checking each step.
    if (FailedCall) return false;
    xl::Variant ignored;
    // A missing reference counts as a failed call.
    if (!Refs[ref] || Refs[ref]->invoke(dispId, kind, args, result ? result : &ignored) != xl::Result::ok) {
        FailedCall = true;
        return false;
    }
    // A result nobody asked for is given back at once.
    if (!result && ignored.type == xl::Variant::Type::dispatch) ignored.object->release();
    return true;
}

// The caller owns the returned object and must release it or store it in Refs, which ReplaceRef
// and Release release.
bool Excel_App::TakeObject(int from, int dispId, std::vector<xl::Variant> args, xl::Dispatch*& object) {
    object = nullptr;
    xl::Variant r;
    // Invoked as property get or method, so both object properties and methods that return objects
    // work.
    if (!Call(from, dispId, xl::propertyGet | xl::method, std::move(args), &r)) return false;
    // A call that succeeds but returns no object also marks the connection as failed.
    if (r.type != xl::Variant::Type::dispatch || !r.object) {
        FailedCall = true;
        return false;
    }
    object = r.object;
    return true;
}

void Excel_App::ReplaceRef(int ref, xl::Dispatch* object) {
    if (Refs[ref]) Refs[ref]->release();
    Refs[ref] = object;
}

bool Excel_App::Start() {
    xl::Dispatch* app = nullptr;
    // If the program cannot be created, a message is shown and FailedCall stays unset, so
    // StartExport shows no second message.
    if (xl::createObject(L"Excel.Application", &app) != xl::Result::ok || !app) {
        ui::appMessageBox(L"未找到 Excel 软件，请先安装 Excel !", ui::MB_OK);
        return false;
    }
    Refs[RefApp] = app;
    // The chain application, workbooks, new workbook, worksheets, first worksheet; each step reads
    // from the reference the step before stored.
    static const struct {
        int from, to, dispId;
    } steps[] = {{RefApp, RefBooks, xl::id::Workbooks},
                 {RefBooks, RefBook, xl::id::Add},
                 {RefBook, RefSheets, xl::id::Worksheets},
                 {RefSheets, RefSheet, xl::id::Item}};
    for (const auto& step : steps) {
        std::vector<xl::Variant> args;
        // Add is given a missing argument so the workbook gets its defaults; Item gets the sheet
        // index 1.
        if (step.dispId == xl::id::Add) args.push_back(xl::Variant::missingArg());
        if (step.dispId == xl::id::Item) args.push_back(xl::Variant::fromInt16(1));
        xl::Dispatch* object = nullptr;
        // A failed step returns with the references taken so far still in Refs, for Finish to
        // release.
        if (!TakeObject(step.from, step.dispId, std::move(args), object)) return false;
        Refs[step.to] = object;
    }
    return true;
}

void Excel_App::Show() {
    Call(RefApp, xl::id::Visible, xl::propertyPut, {xl::Variant::fromBool(true)});
    Call(RefApp, xl::id::UserControl, xl::propertyPut, {xl::Variant::fromBool(true)});
}

std::wstring Excel_App::ColumnLetters(int n) {
    if (n < 1) return L"";
    // Columns use 1-based letters: 1 gives "A", 26 gives "Z".
    if (n <= 26) return std::wstring(1, wchar_t(L'A' + n - 1));
    // Base 26 without a zero digit: 27 gives first 1, second 1, "AA"; 52 gives "AZ"; 53 gives
    // "BA".
    int first = (n - 1) / 26, second = (n - 1) % 26 + 1;
    return ColumnLetters(first) + wchar_t(L'A' + second - 1);
}

void Excel_App::SelectRange(int firstColumn, int firstRow, int lastColumn, int lastRow) {
    if (FailedCall) return;
    std::vector<xl::Variant> args{
        xl::Variant::fromString(ColumnLetters(firstColumn) + std::to_wstring(firstRow))};
    // lastColumn -1 selects the single cell; otherwise the range spans both corners, e.g. (1, 2,
    // 5, 3) gives "A2" to "E3".
    if (lastColumn != -1)
        args.push_back(xl::Variant::fromString(ColumnLetters(lastColumn) + std::to_wstring(lastRow)));
    // The range held before is given back first, so that a failure leaves none behind.
    ReplaceRef(RefRange, nullptr);
    xl::Dispatch* range = nullptr;
    if (TakeObject(RefSheet, xl::id::Range, std::move(args), range)) Refs[RefRange] = range;
}

void Excel_App::Merge() {
    // Merges the selected range; each cell setter after this writes to the range held in RefRange.
    Call(RefRange, xl::id::Merge, xl::method, {xl::Variant::fromBool(false)});
}

void Excel_App::SetText(const std::wstring& text) {
    // The leading apostrophe makes the cell store the text as text, so names like "01" or "1:50"
    // are not turned into numbers.
    Call(RefRange, xl::id::Value2, xl::propertyPut, {xl::Variant::fromString(L"'" + text)});
}

void Excel_App::SetNumber(double value) {
    Call(RefRange, xl::id::Value2, xl::propertyPut, {xl::Variant::fromDouble(value)});
}

void Excel_App::SetFormula(const std::wstring& formula) {
    Call(RefRange, xl::id::Formula, xl::propertyPut, {xl::Variant::fromString(formula)});
}

void Excel_App::SetNumberFormat(const std::wstring& format) {
    Call(RefRange, xl::id::NumberFormat, xl::propertyPut, {xl::Variant::fromString(format)});
}

void Excel_App::Align(int horizontal) {
    // Only 0 and 2 pick their own horizontal value; every other value gives the same value the
    // vertical alignment always gets.
    const int h = horizontal == 0 ? -4131 : horizontal == 2 ? -4152 : -4108;
    Call(RefRange, xl::id::HorizontalAlignment, xl::propertyPut, {xl::Variant::fromInt32(h)});
    Call(RefRange, xl::id::VerticalAlignment, xl::propertyPut, {xl::Variant::fromInt32(-4108)});
}

// A property of an object of the current range (its Font, Interior, whole columns or
// rows); the object is given back on every path.
void Excel_App::SetObjectProperty(int part, int dispId, const xl::Variant& value) {
    xl::Dispatch* object = nullptr;
    // TakeObject goes through Call, so nothing is done once the connection has failed.
    if (!TakeObject(RefRange, part, {}, object)) return;
    // This invoke bypasses Call, so its failure is recorded here.
    if (object->invoke(dispId, xl::propertyPut, {value}, nullptr) != xl::Result::ok) FailedCall = true;
    object->release();
}

void Excel_App::SetFont(bool bold, int size, int colour) {
    SetObjectProperty(xl::id::Font, xl::id::Bold, xl::Variant::fromBool(bold));
    SetObjectProperty(xl::id::Font, xl::id::Size, xl::Variant::fromInt32(size));
    SetObjectProperty(xl::id::Font, xl::id::Color, xl::Variant::fromInt32(colour));
}

void Excel_App::SetFill(int colour) {
    SetObjectProperty(xl::id::Interior, xl::id::Color, xl::Variant::fromInt32(colour));
}

void Excel_App::Border(int lineStyle, int weight, int colourIndex) {
    // BorderAround with line style, weight, colour index and a fourth argument fixed at 0.
    Call(RefRange, xl::id::BorderAround, xl::method,
         {xl::Variant::fromInt32(lineStyle), xl::Variant::fromInt32(weight),
          xl::Variant::fromInt32(colourIndex), xl::Variant::fromInt32(0)});
}

void Excel_App::SetColumnWidth(int width) {
    // Widths are set on the entire columns of the current range, so selecting one cell in row 1
    // sets that whole column.
    SetObjectProperty(xl::id::EntireColumn, xl::id::ColumnWidth, xl::Variant::fromInt32(width));
}

void Excel_App::SetRowHeight(int height) {
    SetObjectProperty(xl::id::EntireRow, xl::id::RowHeight, xl::Variant::fromInt32(height));
}

void Excel_App::AutoFitColumns() {
    xl::Dispatch* columns = nullptr;
    if (!TakeObject(RefRange, xl::id::EntireColumn, {}, columns)) return;
    xl::Variant ignored;
    if (columns->invoke(xl::id::AutoFit, xl::method, {}, &ignored) != xl::Result::ok) FailedCall = true;
    columns->release();
}

void Excel_App::FitColumns(int first, int last, int extra) {
    // Auto-fits all the columns first, then widens each by extra.
    SelectRange(first, 1, last, 1);
    AutoFitColumns();
    for (int k = first; k <= last && !FailedCall; ++k) {
        SelectRange(k, 1);
        xl::Variant width;
        // Each column's width is read back as a real; any other type is taken as a failure.
        if (!Call(RefRange, xl::id::ColumnWidth, xl::propertyGet, {}, &width)) return;
        if (width.type != xl::Variant::Type::real) {
            FailedCall = true;
            return;
        }
        // Widths are capped at 200 and cut to whole units, e.g. 12.3 + 5 gives 17.
        SetColumnWidth(int(std::trunc(std::min(200.0, width.real + extra))));
    }
}

void Excel_App::SetSheetName(const std::wstring& name) {
    Call(RefSheet, xl::id::Name, xl::propertyPut, {xl::Variant::fromString(name)});
}

void Excel_App::ActivateFirstSheet() {
    if (FailedCall) return;
    // The sheet held is given back first, so a failure leaves none behind.
    ReplaceRef(RefSheet, nullptr);
    xl::Dispatch* sheet = nullptr;
    if (!TakeObject(RefSheets, xl::id::Item, {xl::Variant::fromInt16(1)}, sheet)) return;
    Refs[RefSheet] = sheet;
    Call(RefSheet, xl::id::Activate, xl::method, {});
}

void Excel_App::Release() {
    // Releases from the highest index down to 0, leaving each slot null, so calling it twice is
    // harmless.
    for (int i = RefCount - 1; i >= 0; --i) ReplaceRef(i, nullptr);
}

// ---- numbers ----------------------------------------------------------------------------

std::wstring Excel_DecimalFormat(double v) {
    // Picks the fewest decimals that show v exactly, to 1e-5: 3 gives "0", 2.5 and 0.3 give "0.0",
    // 0.25 gives "0.00". Values below each threshold, including 0 and negatives, fall through to
    // four decimals.
    if (NearWhole(v) && v >= 0.5) return L"0";
    if (NearWhole(10 * v) && v >= 0.05) return L"0.0";
    if (NearWhole(100 * v) && v >= 0.005) return L"0.00";
    if (NearWhole(1000 * v) && v >= 0.0005) return L"0.000";
    return L"0.0000";
}

double Excel_PaperCoefficient(const MyPaper& paper, int unit) {
    const Unit u = UnitOf(unit);
    // The paper's area over the reference sheet's area, e.g. 420 by 297 in unit 1 gives 124740 /
    // 62370 = 2.
    double h = double(paper.LongSide) * paper.ShortSide / u.area;
    const double q = h / u.step;
    // Snaps to a whole number of steps when within 0.066 of one step multiple; otherwise the exact
    // quotient stays, e.g. 600 by 297 in unit 1 stays about 2.857.
    if (std::fabs(q - std::trunc(q)) < 0.066)
        h = u.step * std::trunc(q);
    else if (std::fabs(q - std::trunc(q + 1)) < 0.066)
        h = u.step * std::trunc(q + 1);
    return h;
}

std::wstring Excel_ScaleText(double scale) {
    std::wstring number;
    // Scales of 1 and up read as 1:n, e.g. 50 gives "1:50"; smaller positive scales read as n:1
    // from the inverse, e.g. 0.5 gives "2:1".
    if (scale >= 1) {
        Txt_FormatNumber(scale, number);
        return L"1:" + number;
    }
    if (scale > 1e-5) {
        Txt_FormatNumber(1 / scale, number);
        return number + L":1";
    }
    // Zero, negative and tiny scales give an empty text.
    return L"";
}

// ---- paper statistics -------------------------------------------------------------------

void Excel_PaperStatistics(const std::vector<const MyPaper*>& papersIn, const std::vector<int>& countsIn,
                           int unit) {
    // Only index pairs present in both vectors count; with none, nothing is exported.
    const int n = int(std::min(papersIn.size(), countsIn.size()));
    if (n == 0) return;
    // By area, ascending; equal areas keep their order.
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    auto area = [&](int i) { return (long long)papersIn[i]->LongSide * papersIn[i]->ShortSide; };
    // The sort orders indices rather than the inputs, so papers and counts stay paired.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return area(a) < area(b); });

    Excel_App xl;
    if (!StartExport(xl, nullptr)) return;
    const Unit u = UnitOf(unit);
    xl.SetSheetName(L"纸张统计");
    // Column A is 8 wide, B to G 15 wide.
    for (int k = 1; k <= 7; ++k) {
        xl.SelectRange(k, 1);
        xl.SetColumnWidth(k == 1 ? 8 : 15);
    }
    TitleRow(xl, 7, L"Korvix批量打印---纸张统计");

    // Header rows 2 and 3; G2 is the unit price the user edits.
    const std::wstring merged[] = {L"序 号", L"纸张规格", L"张 数"};
    // Columns A to C take rows 2 and 3 as one merged cell each.
    for (int k = 1; k <= 3; ++k) {
        xl.SelectRange(k, 2, k, 3);
        xl.Merge();
        xl.SetText(merged[k - 1]);
        ThinBox(xl);
    }
    xl.SelectRange(4, 2, 5, 2);
    xl.Merge();
    xl.SetText(std::wstring(L"折合成") + u.name);
    ThinBox(xl);
    xl.SelectRange(6, 2);
    xl.SetText(std::wstring(u.name) + L"单价： ");
    BlankBox(xl);
    xl.SelectRange(7, 2);
    xl.SetNumberFormat(L"0.00");
    // G2 starts as 5 and is the unit price the column F formulas refer to, so editing it reprices
    // every row.
    xl.SetNumber(5);
    BlankBox(xl);
    const std::wstring row3[] = {L"单张折合系数", L"折合张数", L"单 价", L"小 计"};
    for (int k = 4; k <= 7; ++k) TextCell(xl, k, 3, row3[k - 4]);
    xl.SelectRange(1, 2, 7, 3);
    Band(xl, true, 11, 15);
    xl.SetFill(kHeaderFill);
    xl.SelectRange(6, 2);
    xl.Align(2);
    xl.SelectRange(7, 2);
    xl.SetFont(true, 11, kRed);
    xl.Align(0);

    double total = 0;
    // Data starts in row 4; the loop stops early once a call has failed.
    for (int j = 1; j <= n && !xl.Failed(); ++j) {
        const int i = j + 3;
        const MyPaper& paper = *papersIn[order[j - 1]];
        const int c = countsIn[order[j - 1]];
        // Each row's coefficient goes into D, and the running total of coefficient times count
        // only chooses the number format of the E sum.
        const double h = Excel_PaperCoefficient(paper, unit);
        total += h * c;
        NumberCell(xl, 1, i, L"00", j);
        TextCell(xl, 2, i, Paper_DisplayText(paper, false, false));
        NumberCell(xl, 3, i, L"0", c);
        NumberCell(xl, 4, i, Excel_DecimalFormat(h), h);
        FormulaCell(xl, 5, i, Excel_DecimalFormat(h * c), Printf(L"=C%d*D%d", i, i));
        // The price of one sheet is the unit price in G2 times its coefficient in D.
        FormulaCell(xl, 6, i, L"0.00", Printf(L"=G2*D%d", i, 0));
        FormulaCell(xl, 7, i, L"0.00", Printf(L"=F%d*C%d", i, i));
    }
    xl.SelectRange(1, 4, 7, n + 3);
    Band(xl, false, 11, 19);

    // The total row comes directly under the last data row and sums from row 4.
    const int t = n + 4;
    TotalRow(xl, t, 7, 4, Excel_DecimalFormat(total));
    // Heavy boxes around B:C and D:E from the header down to the total row set these column groups
    // apart.
    xl.SelectRange(2, 2, 3, t);
    HeavyBox(xl);
    xl.SelectRange(4, 2, 5, t);
    HeavyBox(xl);
    Finish(xl, nullptr);
}

void Excel_CountPapers(const Paper_List& paperList, const std::vector<std::wstring>& paperNames,
                       std::vector<const MyPaper*>& papers, std::vector<int>& counts) {
    papers.clear();
    counts.clear();
    for (const std::wstring& name : paperNames) {
        // Names with no paper in the list are skipped.
        const MyPaper* paper = Paper_FindByName(paperList, name);
        if (!paper) continue;
        // Papers are told apart by the found entry, not by the name, so two names that find the
        // same paper add up into one count; first-seen order is kept.
        auto it = std::find(papers.begin(), papers.end(), paper);
        if (it == papers.end()) {
            papers.push_back(paper);
            counts.push_back(1);
        } else {
            ++counts[it - papers.begin()];
        }
    }
}

void Excel_ExportPaperCounts(ui::Wnd* owner, const Paper_List& paperList,
                             const std::vector<std::wstring>& paperNames, int unit) {
    std::vector<const MyPaper*> papers;
    std::vector<int> counts;
    Excel_CountPapers(paperList, paperNames, papers, counts);
    // When no name finds a paper the user is told there is nothing to count and no spreadsheet is
    // started.
    if (papers.empty()) return NoPapers(owner);
    Excel_PaperStatistics(papers, counts, unit);
}

void Excel_ExportMediaStatistics(ui::Wnd* owner, const std::vector<Excel_MediaRow>& rows,
                                 const std::function<std::wstring(const std::wstring&)>& localName) {
    struct Entry {
        std::wstring name;
        long long sum = 0;
    };
    // Grouping ignores case through towupper, and each group keeps the spelling it first met.
    auto upper = [](std::wstring s) {
        for (auto& c : s) c = std::towupper(c);
        return s;
    };
    std::vector<Entry> entries;
    for (const Excel_MediaRow& row : rows) {
        auto it = std::find_if(entries.begin(), entries.end(),
                               [&](const Entry& e) { return upper(e.name) == upper(row.PaperName); });
        if (it == entries.end())
            entries.push_back({row.PaperName, row.Copies});
        else
            it->sum += row.Copies;
    }
    if (entries.empty()) return NoPapers(owner);
    // Names are mapped only after grouping, so two groups whose names map to the same local name
    // stay two rows; without a mapping function every name is empty.
    for (Entry& e : entries) e.name = localName ? localName(e.name) : std::wstring();
    // Sorted by the local name, equal names keeping their first-seen order.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.name < b.name; });

    Excel_App xl;
    if (!StartExport(xl, owner)) return;
    const int n = int(entries.size());
    xl.SetSheetName(L"纸张统计");
    const int widths[] = {8, 20, 15, 15, 15};
    for (int k = 1; k <= 5; ++k) {
        xl.SelectRange(k, 1);
        xl.SetColumnWidth(widths[k - 1]);
    }
    TitleRow(xl, 5, L"Korvix批量打印---纸张统计");
    const std::wstring headers[] = {L"序 号", L"纸张规格", L"张 数", L"单 价", L"小 计"};
    for (int k = 1; k <= 5; ++k) TextCell(xl, k, 2, headers[k - 1]);
    xl.SelectRange(1, 2, 5, 2);
    Band(xl, true, 11, 19);
    xl.SetFill(kHeaderFill);
    for (int j = 1; j <= n && !xl.Failed(); ++j) {
        const int e = j + 2;
        NumberCell(xl, 1, e, L"00", j);
        TextCell(xl, 2, e, entries[j - 1].name);
        NumberCell(xl, 3, e, L"0", double(entries[j - 1].sum));
        // Each row gets a default unit price of 5 in column D, shown in red below.
        NumberCell(xl, 4, e, L"0.00", 5);
        FormulaCell(xl, 5, e, L"0.00", Printf(L"=C%d*D%d", e, e));
    }
    xl.SelectRange(1, 3, 5, n + 2);
    Band(xl, false, 11, 19);
    xl.SelectRange(4, 3, 4, n + 2);
    xl.SetFont(false, 11, kRed);
    // The total row sums rows 3 to n + 2; column D has no sum.
    TotalRow(xl, n + 3, 5, 3, L"0.00");
    Finish(xl, owner);
}

// ---- file list and catalogue ------------------------------------------------------------

void Excel_ExportFileList(ui::Wnd* owner, const std::vector<Excel_FrameRow>& rows) {
    Excel_App xl;
    if (!StartExport(xl, owner)) return;
    const int n = int(rows.size());
    xl.SetSheetName(L"文件清单");
    const int widths[] = {8, 50, 10, 10, 10, 10, 15, 50};
    for (int k = 1; k <= 8; ++k) {
        xl.SelectRange(k, 1);
        xl.SetColumnWidth(widths[k - 1]);
    }
    TitleRow(xl, 8, L"Korvix批量打印---文件清单");
    const std::wstring headers[] = {L"序 号", L"文 件 名", L"纸 张", L"比 例",
                                    L"图 号", L"版 次",    L"日 期", L"图 名"};
    for (int k = 1; k <= 8; ++k) TextCell(xl, k, 2, headers[k - 1]);
    xl.SelectRange(1, 2, 8, 2);
    Band(xl, true, 11, 19);
    xl.SetFill(kHeaderFill);
    for (int j = 1; j <= n && !xl.Failed(); ++j) {
        const int row = j + 2;
        // The frame is borrowed from the row and must stay alive for the export.
        Plot_Drawing2& frame = *rows[j - 1].Frame;
        NumberCell(xl, 1, row, L"00", j);
        // The shown name's joiners become the library's title separator, the title's joiners two
        // spaces.
        TextCell(xl, 2, row, Replaced(rows[j - 1].ShownName, TK_Library.TitleSeparator));
        TextCell(xl, 3, row, FramePaperText(frame));
        xl.SelectRange(4, row);
        // The text format keeps the scale cell from being parsed as a time or a number.
        xl.SetNumberFormat(L"@");
        xl.SetText(Excel_ScaleText(frame.PlotScale));
        ThinBox(xl);
        TextCell(xl, 5, row, frame.FieldText[0]);
        TextCell(xl, 6, row, frame.FieldText[1]);
        TextCell(xl, 7, row, frame.FieldText[3]);
        TextCell(xl, 8, row, Replaced(frame.FieldText[2], L"  "));
    }
    // With no rows the data band is skipped, since the range would run upward into the header.
    if (n > 0) {
        xl.SelectRange(1, 3, 8, n + 2);
        Band(xl, false, 11, 19);
    }
    // Columns are fitted to their contents plus 5, after every row is written.
    xl.FitColumns(1, 8, 5);
    Finish(xl, owner);
}

void Excel_ExportCatalogue(ui::Wnd* owner, const std::vector<Excel_FrameRow>& rows) {
    // One spreadsheet column per type entry, unlike the drawn catalogue, which makes one column
    // per width.
    const std::vector<int> types = TK_Library.CatalogueColumnTypes;
    if (types.empty()) {
        ui::messageBox(owner, L"目录内容设置为空 !\n\n请先在 <图框信息录入> 中填写 <目录生成配置> !",
                       L"Korvix打印", ui::MB_OK | ui::MB_ICONQUESTION);
        return;
    }
    Excel_App xl;
    if (!StartExport(xl, owner)) return;
    const int c = int(types.size());
    const int n = int(rows.size());
    xl.SetSheetName(L"目 录");
    for (int k = 1; k <= c; ++k) {
        xl.SelectRange(k, 1);
        xl.SetColumnWidth(10);
    }
    TitleRow(xl, c, L"Korvix批量打印---目 录");
    static const wchar_t* const headers[] = {L"序 号", L"图 号", L"版 次", L"图 名", L"日 期",
                                             L"信息1", L"信息2", L"图 幅", L"比 例"};
    for (int k = 1; k <= c; ++k) {
        const int type = types[k - 1];
        // Types 0 to 8 index the header texts; any other type gets an empty header.
        TextCell(xl, k, 2, type >= 0 && type <= 8 ? headers[type] : L"");
    }
    xl.SelectRange(1, 2, c, 2);
    Band(xl, true, 11, 19);
    xl.SetFill(kHeaderFill);
    for (int j = 1; j <= n && !xl.Failed(); ++j) {
        const int row = j + 2;
        Plot_Drawing2& frame = *rows[j - 1].Frame;
        for (int k = 1; k <= c; ++k) {
            const int type = types[k - 1];
            xl.SelectRange(k, row);
            // Each case writes the same value its column type shows in the drawn catalogue; the
            // serial counts from 1 here, and an unknown type leaves the cell empty but boxed.
            switch (type) {
            case 0:
                xl.SetNumberFormat(L"00");
                xl.SetNumber(j);
                break;
            case 1:
                xl.SetText(frame.FieldText[0]);
                break;
            case 2:
                xl.SetText(frame.FieldText[1]);
                break;
            case 3:
                xl.SetText(Replaced(frame.FieldText[2], L"  "));
                break;
            case 4:
                xl.SetText(frame.FieldText[3]);
                break;
            case 5:
                xl.SetText(frame.FieldText[4]);
                break;
            case 6:
                xl.SetText(frame.FieldText[5]);
                break;
            case 7:
                xl.SetText(FramePaperText(frame));
                break;
            case 8:
                xl.SetNumberFormat(L"@");
                xl.SetText(Excel_ScaleText(frame.PlotScale));
                break;
            default:
                break;
            }
            ThinBox(xl);
        }
    }
    if (n > 0) {
        xl.SelectRange(1, 3, c, n + 2);
        Band(xl, false, 11, 19);
    }
    xl.FitColumns(1, c, 5);
    Finish(xl, owner);
}

// ---- the batch dialog by frame definition ---------------------------------------------

void Dlg_ZUzuz2::ExportPaperStatistics(int unit) {
    std::vector<std::wstring> paperNames;
    paperNames.reserve(Frames.Frames.size());
    // One name per frame in list order; repeated papers are counted by Excel_CountPapers.
    for (const auto& frame : Frames.Frames) paperNames.push_back(frame->PaperName);
    Excel_ExportPaperCounts(this, Frames.Papers, paperNames, unit);
}

std::vector<Excel_FrameRow> Dlg_ZUzuz2::ExportRows() {
    std::vector<Excel_FrameRow> rows;
    rows.reserve(Frames.Frames.size());
    // The rows hold plain pointers into Frames, valid only while the dialog keeps those frames.
    for (const auto& frame : Frames.Frames) rows.push_back({frame.get(), frame->OutputName});
    return rows;
}
