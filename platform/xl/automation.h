#pragma once
// The spreadsheet program as an automation server.
//
// createObject(L"Excel.Application") starts the program and hands out its application
// object. Every object is reached through Dispatch::invoke by the dispatch ids of the
// program's type library (xl::id); what a program would do on the screen happens in an
// in-memory model of workbooks, worksheets and cells with their values, formulas, number
// formats, alignments, fonts, fills, borders, merges, column widths and row heights.
//
// References are counted as the automation interface counts them: createObject and every
// get that returns an object hand the caller one reference, which the caller gives back
// with release(). outstandingReferences() tells tests how many are held in the process.
// When the last reference to an application goes, the program either quits, discarding
// its workbooks, or, when Visible and UserControl were set (the workbook was handed to the
// user), keeps them open for the user: here each such workbook is saved as an .xlsx file
// in the sandbox's Documents folder, named as the program names new workbooks ("Book1.xlsx",
// "Book2.xlsx", ..., never replacing a file already there), and the transcript names it.

#include <cstdint>
#include <string>
#include <vector>

namespace xl {

// Results of automation calls (the HRESULTs the program gives).
enum class Result {
    ok,
    classNotRegistered, // no program registered under the identifier (REGDB_E_CLASSNOTREG)
    memberNotFound,     // the object has no such dispatch id, or not for that kind of call
    badParamCount,      // too many or too few arguments
    typeMismatch,       // an argument of a type the member cannot take
    badIndex,           // a collection index out of range
    exception,          // the member refused the call (an error the program raises)
};
const char* resultName(Result r);

class Dispatch;

// An argument or a result. A dispatch held by a result carries one reference for the caller.
struct Variant {
    enum class Type { empty, missing, boolean, int16, int32, real, string, dispatch };
    Type type = Type::empty;
    bool boolean = false;
    std::int32_t integer = 0; // int16 and int32
    double real = 0.0;
    std::wstring text;
    Dispatch* object = nullptr;

    // The missing-argument value of an optional parameter (an error DISP_E_PARAMNOTFOUND).
    static Variant missingArg();
    static Variant fromBool(bool b);
    static Variant fromInt16(std::int16_t i);
    static Variant fromInt32(std::int32_t i);
    static Variant fromDouble(double d);
    static Variant fromString(const std::wstring& s);
};

// Kinds of call; get and method may be combined, as callers of the interface commonly do.
enum Invoke : unsigned { method = 1, propertyGet = 2, propertyPut = 4 };

class Dispatch {
public:
    virtual ~Dispatch() = default;
    virtual void addRef() = 0;
    virtual void release() = 0;
    // Arguments in the order the member declares them (a put's value last).
    virtual Result invoke(int dispId, unsigned kind, const std::vector<Variant>& args, Variant* result) = 0;
};

// Dispatch ids of the members the stand-in implements.
namespace id {
inline constexpr int Workbooks = 0x23C;          // Application: the Workbooks collection
inline constexpr int Visible = 0x22E;            // Application: bool
inline constexpr int UserControl = 0x4BA;        // Application: bool
inline constexpr int Add = 0xB5;                 // Workbooks: Add(Template) -> Workbook
inline constexpr int Worksheets = 0x1EE;         // Workbook: the Worksheets collection
inline constexpr int Item = 0xAA;                // Worksheets: Item(index from 1) -> Worksheet
inline constexpr int Name = 0x6E;                // Workbook, Worksheet: text
inline constexpr int Activate = 0x130;           // Worksheet: makes it the active sheet
inline constexpr int Range = 0xC5;               // Worksheet: Range(cell1[, cell2]) -> Range
inline constexpr int Merge = 0x234;              // Range: Merge([Across])
inline constexpr int Value2 = 0x56C;             // Range: cell value
inline constexpr int Formula = 0x105;            // Range: cell formula
inline constexpr int NumberFormat = 0xC1;        // Range: number format text
inline constexpr int HorizontalAlignment = 0x88; // Range: xlLeft -4131, xlCenter -4108, xlRight -4152, ...
inline constexpr int VerticalAlignment = 0x89;   // Range: xlTop -4160, xlCenter -4108, xlBottom -4107
inline constexpr int Font = 0x92;                // Range: its Font object
inline constexpr int Interior = 0x81;            // Range: its Interior object
inline constexpr int Bold = 0x60;                // Font: bool
inline constexpr int Size = 0x68;                // Font: points
inline constexpr int Color = 0x63;               // Font, Interior: red + 256 green + 65536 blue
inline constexpr int BorderAround = 0x42B;       // Range: BorderAround(LineStyle, Weight, ColorIndex, Color)
inline constexpr int EntireColumn = 0xF6;        // Range: the whole columns of the range
inline constexpr int EntireRow = 0xF7;           // Range: the whole rows of the range
inline constexpr int ColumnWidth = 0xF2;         // Range: width in characters
inline constexpr int RowHeight = 0x110;          // Range: height in points
inline constexpr int AutoFit = 0xED;             // Range of whole columns: fits their widths
} // namespace id

// Starts the program registered under the identifier; classNotRegistered (and a null
// object) for any other identifier, or for "Excel.Application" while the sandbox has no
// spreadsheet program installed.
Result createObject(const std::wstring& progId, Dispatch** object);

// ---- the sandbox's settings, for tests and the host program ---------------------------

// Whether the spreadsheet program is installed (it is, unless set otherwise).
void setInstalled(bool installed);

// Makes a later call fail: the occurrence-th call (1 = the next) of the dispatch id, or of
// any id when dispId is 0, fails with the result before it does anything. Several failures
// may be pending.
void failCall(int dispId, int occurrence = 1, Result result = Result::exception);

// References handed out and not yet released, over all objects of the process.
long outstandingReferences();

// Windows paths of the workbooks saved for the user, in the order they were saved.
const std::vector<std::wstring>& savedWorkbooks();

// Installs the program again and forgets pending failures and saved workbooks (objects
// still referenced stay alive).
void reset();

} // namespace xl
