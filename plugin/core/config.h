// The plug-in's configuration record and the per-drawing plot settings.
//
// `Dwg_PlotSetting` holds the batch-plot settings of one drawing;
// `ZUzuz_Config` is the one configuration record of the plug-in, beginning
// with a `Dwg_PlotSetting` that serves as the defaults for drawings without
// settings of their own. The field order of both records is the order of
// their stored forms (settings_storage.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cad {
class Database;
}
class Cfg_ValueReader;
class Plot_List1;
class Plot_List2;

// The program version, a date written as yyyymmdd. It is the first value of
// every stored form of the plug-in and the date with which readers compare
// the dates at which fields were added.
inline constexpr int App_Version = 20240426;

struct Dwg_PlotSetting {
    int OutputFormat;          // 0 PDF, 1 DWF, 2 JPG, 3 PNG, 4 PLT, 5 EPS, 6 drawing files
    int FolderMode;            // 0 drawing's folder, 1 per-format subfolder, 2 CustomFolder
    std::wstring CustomFolder; // chosen output folder
    int Margin;                // millimetres, -100..100
    int BackColorR, BackColorG, BackColorB;
    double DefaultScale;     // drawing units per paper millimetre
    std::wstring NamePrefix; // "???" stands for the drawing's name
    int NameStart;
    std::wstring NameSuffix;
    int NameDigits;
    int SortType; // 1-8 by position, 9 by selection order
    int SortByPositionOnly;
    int AutoDetectScale;      // transient; 0 whenever a record is read or copied
    double SizeFilterPercent; // 0 = off
    int PrintSignatures;
    int StampSlotOn[4];            // slots 1 to 4
    std::wstring StampSlotName[4]; // slots 1 to 4
    int ImageFrameDone;
    int PrintStamps;
    std::wstring PlotDevice;
    int PlotToFile;
    int AutoRotate;
    std::wstring PlotFileFolder;
    int Collate;

    Dwg_PlotSetting() { SetDefaults(); }

    // Every field to its default.
    void SetDefaults();
    // Copies every field of the source except the numbering rule (prefix,
    // start, suffix, digits) and clears AutoDetectScale and ImageFrameDone.
    void AssignShared(const Dwg_PlotSetting& source);

    // Stored forms, in settings_storage.cpp.
    // The settings block of the configuration file: its version, then the
    // fields its version holds. A value that cannot be read, or lies outside
    // its field's range, leaves that field as it was; the block's version,
    // when unreadable, is taken as fallbackVersion. True when every value
    // was read and taken.
    bool ReadText(Cfg_ValueReader& in, int fallbackVersion = App_Version);
    void WriteText(std::ostream& out) const;
    // The working drawing's xrecord "DWG_PLOT_SETTING". A drawing without
    // it gets the configuration's defaults less the numbering rule; saving
    // also makes these settings (less the numbering rule) the defaults.
    void LoadFromDrawing();
    void SaveToDrawing() const;
    // The same for a given drawing database.
    void LoadFromDatabase(cad::Database* db);
    void SaveToDatabase(cad::Database* db) const;
};

// A small string map kept as two parallel lists; keys compare without
// regard to case.
struct Cfg_ValueMap {
    std::vector<std::wstring> Keys;
    std::vector<std::wstring> Values;
};

class ZUzuz_Config {
public:
    Dwg_PlotSetting Defaults; // settings for a drawing without its own

    std::vector<int> AliasNumbers;        // command numbers with a quick-command alias
    std::vector<std::wstring> AliasNames; // parallel to AliasNumbers

    int App_SinglePlotByObjects = 0;
    int MergePdf = 0;
    int AskSinglePlotName = 0;
    int SplitAsBlock = 1;
    std::wstring SignLibraryPath;  // set at start-up
    std::wstring StampLibraryPath; // set at start-up
    int PlotLineweights = 1;
    int PlotTransparency = 0;
    int RandomStampTilt = 0;
    int OpenFolderAfterPlot = 1;
    int VectorDpiSlider = 43;
    int PlotStamp = 0;
    int TextAsGeometry = 0;
    int LineOverlay = 1;
    int LooseLineFrames = 1;
    int AllBlocksAreFrames = 1;
    int OutlinedBlocksOnly = 0;
    int CustomPaperLong = 841;
    int CustomPaperShort = 594;
    int OpenMergedPdf = 1;
    int OutermostNoMargin = 0;
    int FileListDefaults[7] = {0, 0, 0, 0, 841, 594, 0}; // kept unchanged
    int ExcludeBlankFrames = 1;
    int RasterDpiSlider = 10;
    // Remembered lineweight choice of the plot-style tables, indexed by
    // the Cfg_Style* constants.
    int StyleLineweightChoice[3] = {0, 0, 0};
    int StampsBehind = 0;
    int ImageMagnifySlider = 10;
    int PdfOrientation = 0; // 0 keep, 1 landscape, 2 portrait
    int PdfRotation = 0;    // 0 turns by 90 degrees, any other value by 270
    std::wstring StyleTableName;
    int OuterFrameMode = 0;
    double OuterFrameMargin = 0.0;
    double OuterFramePercent = 5.0;
    int PutFramePlacement = 0;
    std::wstring TemplateFolder; // set at start-up
    int OuterFrameRatio = 0;
    Cfg_ValueMap ValueMap;

    // The value of the first key equal to the given one without regard to
    // case, or "" when there is none.
    std::wstring GetValue(const std::wstring& key) const;
    // Replaces the value of the first key equal to the given one without
    // regard to case (the stored key keeps its spelling), or appends the pair.
    void SetValue(const std::wstring& key, const std::wstring& value);

    // The configuration file "ZUzuz_Cfg.cfg" of the data folder, in
    // settings_storage.cpp. Load is called once at start-up; a file it
    // cannot read whole is kept aside and reported (Cfg_KeepUnreadFile).
    // Save reports a failed write in a message box when report is set.
    void Load();
    void Save(bool report);
};

// Indices of ZUzuz_Config::StyleLineweightChoice.
inline constexpr int Cfg_StyleBlackWhite = 0; // "黑白.ctb"
inline constexpr int Cfg_StyleColour = 1;     // "彩色.ctb"
inline constexpr int Cfg_StyleBlueWhite = 2;  // "蓝白.ctb"

// The one configuration record of the plug-in. The object hides its type's
// name; the type is reached as `class ZUzuz_Config`.
extern class ZUzuz_Config ZUzuz_Config;

// Settings of the commands without a modeless dialog (the single plot and
// the older paper batch).
extern Dwg_PlotSetting App_SharedPlotSetting;
// The settings in use; null until the first plot command.
extern Dwg_PlotSetting* App_CurPlotSetting;
// Frame lists of the batch dialogs built last; they keep their value when
// the dialog is destroyed.
extern Plot_List1* App_PlotList1;
extern Plot_List2* App_PlotList2;
