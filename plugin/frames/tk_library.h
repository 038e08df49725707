// The frame library: one definition per title-block frame block, telling
// where the title-block fields and stamps lie inside the frame, which paper
// the frame plots on and how its output files are named, and the library's
// own settings (catalogue table, serial numbers, centring, naming defaults,
// paper-naming style).
//
// Every range of a definition is stored relative to the frame's centre as it
// was measured when the definition was entered. A range counts as entered
// when its width and height both exceed 1e-5 (Cad_IsExtentsNonEmpty); one
// never entered is the zero box.
//
// The library lives in "ZUzuz_TK.tk" in the data folder: 8-bit text in the
// ANSI code page, one value a line (CR LF), strings as escaped tokens.
#pragma once

#include "paper/paper.h"

#include "cad/geometry.h"

#include <array>
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// Field letters A-F of a naming rule and of TK_Customization::FieldRanges.
inline constexpr int TkLib_FieldCount = 6;
// Stamps 1-4: 注册章, 出图章, 项目章, 竣工章.
inline constexpr int TkLib_StampCount = 4;
// Catalogue column types 0 序号 … 8 比例.
inline constexpr int TkLib_ColumnTypeCount = 9;

// One frame definition.
class TK_Customization {
public:
    TK_Customization() = default;
    virtual ~TK_Customization() = default;

    // Reads one definition as the file's version stored it. Values the file
    // no longer holds keep their defaults; a range whose minimum exceeds its
    // maximum stays the zero box.
    void Read(std::istream& in, int version);
    // Writes the 58 values of one definition.
    void Write(std::ostream& out) const;

    cad::Point3d FrameCentre{}; // centre when entered; not stored
    std::wstring ExtraText;     // stored, not shown
    std::wstring BlockName;     // the frame block (a dynamic block's definition name)
    double BlockRotation = 0.0; // radians
    double BlockScale = 1.0;    // |X scale| of the picked reference
    std::wstring NamingRule;    // letters A-F and T; a doubled letter is the letter itself
    MyPaper Paper;              // 297 x 210, not standard
    cad::Extents3d FrameRange;
    std::array<cad::Extents3d, TkLib_FieldCount> FieldRanges{}; // A 图号 B 版次 C 图名 D 日期 E 信息1 F 信息2
    cad::Extents3d PlotRange;                                   // not entered: the frame range is plotted
    std::array<cad::Extents3d, TkLib_StampCount> StampRanges{};
    int NumberDigits = 2; // digits chooser of the naming-rule dialog, 1-5
    int SortPriority = 1; // 0-8, shown as 1-9
    int IsDynamicBlock = 0;
};

// Text and layer settings of the catalogue table.
struct Catalogue_Text {
    std::wstring StyleName = L"Standard";
    std::wstring FontFile = L"Korvix_EN.shx";
    std::wstring BigFontFile = L"Korvix_HZ.shx";
    double StyleHeight = 300.0;
    double StyleWidthFactor = 0.8;
    int StyleShapeFile = 1;
    double TextHeight = 300.0;
    double TextWidthFactor = 0.8;
    int TextColor = 256; // 256 by layer, 0 by block
    std::wstring LayerName = L"0";
    int LayerColor = 1;
    std::wstring LayerLinetype = L"Continuous";
    int LayerLineweight = -3; // host code; -3 the default lineweight

    void Read(std::istream& in);
    void Write(std::ostream& out) const;
};

class TK_Library {
public:
    // Deletes the library's share of every definition, first to last, and
    // empties both catalogue column arrays; every other member stays.
    void Clear();

    // Without import: reads "ZUzuz_TK.tk", replacing the definitions. With
    // it: asks for a file and merges it, asking first whether the definitions
    // held are kept. A file that cannot be opened changes nothing. The
    // library file not read whole is kept aside (Cfg_KeepUnreadFile) and
    // reported on the command line, so that saving what was read of it loses
    // nothing; an imported file not read whole is reported and changes
    // nothing (it is only read).
    void Load(bool import);
    // Writes "ZUzuz_TK.tk", or with exportFile a file the user chooses. The
    // stored file is replaced only once the new one is complete; with report
    // a failed write is shown. True when written.
    bool Save(bool report, bool exportFile);
    // Writes the numbering settings held in memory into the library file and
    // leaves everything else of the file as it is.
    void SaveSelections();

    // What Load does with an opened file: merge keeps the held definitions
    // when the user agrees. The definitions are read with shared ownership,
    // so a record that still holds one keeps it alive after a reload.
    // Returns -1 when the file was read whole; otherwise the reading stopped
    // at a value it could not take (or found more after the last one), and
    // the number of definitions read from the file is returned.
    int Read(std::istream& in, bool merge);
    // The whole library with the current version.
    void Write(std::ostream& out) const;

    std::vector<std::shared_ptr<TK_Customization>> Definitions; // block names unique without case
    Catalogue_Text CatalogueText;
    int CatalogueBorders = 1;
    double CatalogueRowHeight = 1000.0;
    // Parallel arrays of the same length; each type 0-8 at most once.
    std::vector<double> CatalogueColumnWidths{900.0, 2300.0, 9850.0};
    std::vector<int> CatalogueColumnTypes{0, 1, 3};
    // The numbering settings of the batch dialog by frame definition.
    int NumberInName = 0;
    std::wstring NumberPrefix;
    int NumberStart = 1;
    std::wstring NumberSuffix = L"_";
    int NumberDigits = 2;
    std::array<int, TkLib_FieldCount> CentreFields{}; // 1: the field's entities are centred in its range
    std::wstring DefaultNamingRule = L"A_B_T_C";
    std::wstring TitleSeparator = L"+"; // in place of the line joiner "[++}"
    int PaperNameStyle = 0;             // 0-6
    int ExtraValue = 0;                 // stored, not used
};

// The one library of the module; the type is reached as `class TK_Library`.
extern class TK_Library TK_Library;

// The library file of the data folder.
std::wstring TkLib_LibraryPath();

// A block name as definitions are matched by it: upper-cased, so that names
// equal without regard to case have the same key.
std::wstring TkLib_NameKey(std::wstring name);

// The rule with every doubled field letter ("AA" ... "FF") replaced by a
// blank, which is no field letter: the field letters A-F left in the result
// are those whose fields the rule uses.
std::wstring TkLib_RuleFieldLetters(std::wstring rule);

// Checks the definition's naming rule against its field ranges: false when
// the rule uses a field whose range was not entered, with the message of the
// first such field in the order A to F (entry wording, or with listed the
// wording of the library's list). A doubled letter is a literal letter and
// uses no field; T and lower-case letters need none.
bool TkLib_CheckNamingRule(const TK_Customization& definition, std::wstring& message, bool listed);
