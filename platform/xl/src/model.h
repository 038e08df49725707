#pragma once
// The in-memory model behind the automation objects: an application with its workbooks,
// each with worksheets of cells, their formats, merged areas and sizes.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace xl::model {

inline constexpr int maxRows = 1048576;
inline constexpr int maxColumns = 16384;
inline constexpr double standardColumnWidth = 8.43;
inline constexpr double standardRowHeight = 15.0;

// Alignment and border constants of the program.
inline constexpr int alignGeneral = 1;
inline constexpr int alignLeft = -4131;
inline constexpr int alignCenter = -4108;
inline constexpr int alignRight = -4152;
inline constexpr int alignTop = -4160;
inline constexpr int alignBottom = -4107;
inline constexpr int lineNone = -4142;
inline constexpr int lineContinuous = 1;
inline constexpr int weightHairline = 1;
inline constexpr int weightThin = 2;
inline constexpr int weightMedium = -4138;
inline constexpr int weightThick = 4;

struct Edge {
    int style = lineNone;
    int weight = weightThin;
    int color = 0; // red + 256 green + 65536 blue
    bool operator==(const Edge&) const = default;
};

struct Format {
    std::wstring numberFormat = L"General";
    int horizontal = alignGeneral;
    int vertical = alignBottom;
    bool bold = false;
    double size = 11.0;
    int fontColor = 0;
    int fill = -1; // -1: no fill
    Edge left, right, top, bottom;
    bool quotePrefix = false; // the text was entered behind "'"
    bool operator==(const Format&) const = default;
};

struct Cell {
    enum class Kind { empty, number, text, boolean, formula };
    Kind kind = Kind::empty;
    double number = 0.0;
    bool boolean = false;
    std::wstring text; // the text, or the formula with its "="
    Format format;
};

struct Area {
    int row1 = 1, col1 = 1, row2 = 1, col2 = 1;
    long long cellCount() const { return (long long)(row2 - row1 + 1) * (col2 - col1 + 1); }
    bool contains(int row, int col) const { return row >= row1 && row <= row2 && col >= col1 && col <= col2; }
    bool overlaps(const Area& o) const {
        return row1 <= o.row2 && o.row1 <= row2 && col1 <= o.col2 && o.col1 <= col2;
    }
    bool wholeColumns() const { return row1 == 1 && row2 == maxRows; }
    bool wholeRows() const { return col1 == 1 && col2 == maxColumns; }
};

struct Sheet {
    std::wstring name;
    std::map<std::pair<int, int>, Cell> cells; // by (row, column)
    std::map<int, double> columnWidths;        // columns not listed have the standard width
    std::map<int, double> rowHeights;          // rows not listed have the standard height
    std::vector<Area> merges;

    Cell& cell(int row, int col) { return cells[{row, col}]; }
    const Cell* find(int row, int col) const;
    double columnWidth(int col) const;
    double rowHeight(int row) const;
    // The merged area that holds the cell, or null.
    const Area* mergeAt(int row, int col) const;
};

struct Book {
    std::wstring name; // "Book1", "Book2", ... in the order the application made them
    int number = 1;
    std::vector<std::unique_ptr<Sheet>> sheets;
    int activeSheet = 0;
};

struct Application {
    std::vector<std::unique_ptr<Book>> books;
    int booksMade = 0;
    bool visible = false;
    bool userControl = false;
    long references = 0; // references held on this application's objects
};

// A column name ("A", "AB", ... "XFD") to its number; 0 when the text is none.
int columnNumber(const std::wstring& letters);
std::wstring columnName(int col);
// "B3", "$B$3", "A1:H1" to an area; false for anything else.
bool parseArea(const std::wstring& text, Area& area);

// Saves the workbook as an .xlsx file at the Linux path; false with the reason. Every text
// is written so that it reads back the same; characters that a workbook cannot hold (U+FFFE,
// U+FFFF, lone surrogates, and control characters outside cell texts) are written as U+FFFD
// and given in replaced, each once, in order.
bool saveXlsx(const Book& book, const std::string& linuxPath, std::string& reason,
              std::vector<std::uint32_t>& replaced);

} // namespace xl::model
