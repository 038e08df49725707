/*
 * Writes the plotter configuration file for the current output format and, through
 * PlotCfg_WritePmp, its paper file. PlotCfg_WritePc3AndPmp picks the configuration and description
 * folders, clears the old files and finds the host's driver. PlotCfg_WritePc3 then emits the meta
 * block, a fixed A2 media block and the format's numbered custom entries. The OutputFormat of
 * App_CurPlotSetting indexes the six-row tables directly, so isGeneratedFormat must hold before
 * any row is read. Plotter_Backup gets the folders and paths only after both files are written;
 * the list and setting helpers here are also used by the table writers.
 */
#include "paper/plotcfg_pc3.h"

#include "paper/plotcfg_dpi.h"
#include "paper/plotcfg_pmp.h"
#include "paper/plotter_backup.h"

#include "core/app_folders.h"
#include "core/config.h"
#include "core/file_helpers.h"

#include "os/codepage.h"
#include "os/file_stream.h"
#include "os/file_system.h"

#include <cstdio>
#include <vector>

namespace {

// File names and driver search range of one output format, one row per format.
struct FormatFiles {
    const wchar_t* Pc3Name;
    const wchar_t* PmpName;
    // A swprintf pattern that takes the driver number: "pdfplot%d.hdi" with 25 gives
    // "pdfplot25.hdi".
    const wchar_t* DriverPattern; // folder + "\" + the driver name with %d
    // Numbers are searched from HighestNumber down to LowestNumber inclusive, so the highest
    // number present is found first.
    int HighestNumber;
    int LowestNumber;
};

// Row i belongs to format i; every index into this table is guarded by isGeneratedFormat.
constexpr FormatFiles PlotCfg_Formats[] = {
    {L"K_PDF.pc3", L"K_PDF.pmp", L"pdfplot%d.hdi", 25, 8},
    {L"K_DWF.pc3", L"K_DWF.pmp", L"dwfplot%d.hdi", 25, 8},
    {L"K_JPG.pc3", L"K_JPG.pmp", L"raster%d.hdi", 25, 8},
    {L"K_PNG.pc3", L"K_PNG.pmp", L"raster%d.hdi", 25, 8},
    {L"K_PLT.pc3", L"K_PLT.pmp", L"hpgl%d.hdi", 250, 29},
    {L"K_EPS.pc3", L"K_EPS.pmp", L"ps%d.hdi", 25, 8},
};

// Exactly the formats that have a row in PlotCfg_Formats and a column in PlotCfg_MetaSettings.
bool isGeneratedFormat(int format) {
    return format >= PlotCfg_FormatPdf && format <= PlotCfg_FormatEps;
}

// A meta setting: its key, whether it is a string setting, and its value for
// each of the six formats (null: the format writes no such line).
struct MetaSetting {
    const char* Key;
    bool IsString;
    // Column i is format i, in the same order as the rows of PlotCfg_Formats.
    const char* Values[6];
};

// Rows are written in this order, after the four common meta lines. A null cell skips the row for
// that format, while "" still writes the key with an empty value.
constexpr MetaSetting PlotCfg_MetaSettings[] = {
    {"driver_tag_line",
     true,
     {"PDF ePlot - by Autodesk", "DWF ePlot - by Autodesk", "Raster File Formats - by Autodesk",
      "Raster File Formats - by Autodesk", "HPGL/2 - by Autodesk", ""}},
    {"toolkit_version", false, {"1", "1", "1", "1", "1", "1"}},
    {"driver_type", false, {"3", "3", "0", "0", "0", "0"}},
    {"canonical_family_name",
     true,
     {"Autodesk ePlot", "Autodesk ePlot", "Raster File Formats", "Raster File Formats", "HP", "Adobe"}},
    {"show_custom_first", false, {"TRUE", "TRUE", "TRUE", "TRUE", "TRUE", "TRUE"}},
    {"truetype_as_text", false, {"TRUE", "TRUE", "TRUE", "TRUE", "TRUE", "TRUE"}},
    {"canonical_model_name", true, {"pdf", "DWF6_ePlot_for_plotting", "jfif", "png", "DMSXP7595C", "PS10"}},
    {"localized_family_name",
     true,
     {"Autodesk ePlot (PDF)", "Autodesk ePlot (DWF)", "Raster File Formats", "Raster File Formats", "HP",
      "Adobe"}},
    {"localized_model_name",
     true,
     {"DWG To PDF", "DWF6 ePlot", "Independent JPEG Group JFIF (JPEG Compression)",
      "Portable Network Graphics PNG (LZH Compression)", "DraftMaster SX Plus Sheet Feed 7595C",
      "Postscript Level 1"}},
    {"file_only", false, {"TRUE", "TRUE", "TRUE", "TRUE", "FALSE", "FALSE"}},
    {"model_abilities",
     true,
     {"000550055000", "000550055000", "000000055000", "000000055000", "000550055000", "555555555555"}},
    {"udm_description", true, {"", "", "", "", "", ""}},
    {"win_device_name", true, {nullptr, nullptr, nullptr, nullptr, nullptr, ""}},
    {"win_driver_name", true, {nullptr, nullptr, nullptr, nullptr, nullptr, ""}},
    {"short_net_name", true, {"", "", "", "", "", ""}},
    {"friendly_net_name", true, {"", "", "", "", "", ""}},
    {"dm_driver_version", false, {"0", "0", nullptr, nullptr, nullptr, nullptr}},
    {"default_system_cfg", false, {"FALSE", "FALSE", nullptr, nullptr, nullptr, nullptr}},
    {"platform", true, {"2,6,2", "2,5,1", nullptr, nullptr, nullptr, nullptr}},
    {"locale", true, {"4B00409", "4B00409", nullptr, nullptr, nullptr, nullptr}},
};

// One custom entry: name, value and whether the value is a string setting.
struct CustomEntry {
    std::string Name;
    std::string Value;
    // False writes value=text; true writes value=" followed by the text, with only an opening
    // quote.
    bool StringValue = false;
};

std::string decimal(int n) {
    return std::to_string(n);
}

// Versions are tenths; a small tolerance keeps 24.3 computed as 24 + 3 / 10
// equal to the literal 24.3.
bool versionAtLeast(double version, double bound) {
    return version >= bound - 1e-9;
}
bool versionAtMost(double version, double bound) {
    return version <= bound + 1e-9;
}

// The first folder of the list that exists after an attempt to create it; the
// whole list when none does.
std::wstring firstUsableFolder(const std::wstring& list) {
    // Each folder is created one level deep when it does not exist, and then accepted only if it
    // really is a folder.
    for (const std::wstring& folder : PlotCfg_SplitList(list)) {
        if (!os::exists(folder)) os::createFolder(folder);
        if (os::pathKind(folder) == os::PathKind::folder) return folder;
    }
    // When no folder is usable, the unsplit list comes back as it is, semicolons included.
    return list;
}

std::wstring formatDriverName(const wchar_t* pattern, int number) {
    wchar_t name[64];
    // The capacity is given in wide characters, 64 of them.
    std::swprintf(name, sizeof name / sizeof name[0], pattern, number);
    return name;
}

// The first driver of the format found in the host's driver folders: the
// folders in order, in each the numbers from the highest down. "" when none.
std::wstring findDriver(int format) {
    // Reached only after PlotCfg_WritePc3AndPmp has checked that format is a generated one.
    const FormatFiles& files = PlotCfg_Formats[format];
    for (const std::wstring& folder : PlotCfg_SplitList(App_DriverFolders)) {
        // For PLT in one folder this tries hpgl250.hdi down to hpgl29.hdi before moving to the
        // next folder.
        for (int n = files.HighestNumber; n >= files.LowestNumber; --n) {
            const std::wstring path = folder + L"\\" + formatDriverName(files.DriverPattern, n);
            if (os::exists(path)) return path;
        }
    }
    return L"";
}

// The driver counts as the ninth PDF driver when its upper-cased path holds
// "PDFPLOT9.HDI" after its first character.
bool isPdfPlot9(const std::wstring& driverPath) {
    // Only the ASCII letters a-z are upper-cased, so the match ignores case for those letters
    // alone.
    std::wstring upper = driverPath;
    for (wchar_t& c : upper)
        if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    const std::size_t at = upper.find(L"PDFPLOT9.HDI");
    // A match at position 0 does not count, while a path like "C:\d\pdfplot9.hdi" does.
    return at != std::wstring::npos && at > 0;
}

std::vector<CustomEntry> customEntries(int format, const std::wstring& driverPath) {
    // Dereferenced without a check; PlotCfg_WritePc3 tests App_CurPlotSetting for null before it
    // calls this.
    const Dwg_PlotSetting& settings = *App_CurPlotSetting;
    // Packs the background colour as R + 256·G + 65536·B: white (255, 255, 255) gives 16777215,
    // and pure red (255, 0, 0) gives 255.
    const std::string C =
        decimal(settings.BackColorR + 256 * settings.BackColorG + 65536 * settings.BackColorB);
    const bool G = ZUzuz_Config.TextAsGeometry != 0;

    std::vector<CustomEntry> entries;
    if (format == PlotCfg_FormatPdf || format == PlotCfg_FormatDwf) {
        // The raster resolution never exceeds the vector resolution; the
        // lowered value stays in the configuration.
        if (ZUzuz_Config.RasterDpiSlider > ZUzuz_Config.VectorDpiSlider)
            ZUzuz_Config.RasterDpiSlider = ZUzuz_Config.VectorDpiSlider;
    }
    // Computed after the lowering above, so the raster limits below already use the lowered
    // slider.
    const std::string D = decimal(PlotCfg_DpiFromSlider(ZUzuz_Config.VectorDpiSlider));
    const std::string R = decimal(PlotCfg_DpiFromSlider(ZUzuz_Config.RasterDpiSlider));

    switch (format) {
    case PlotCfg_FormatPdf: {
        const bool allAsGeometry =
            G || (versionAtLeast(App_HostVersion, 20.1) && versionAtMost(App_HostVersion, 21.0));
        entries = {
            {"Custom_Raster_Resolution", "TRUE"},
            {"Custom_DWF_Resolution", "TRUE"},
            {"Custom_Monochrome_Resolution", "TRUE"},
            {"Custom_Gradient_Resolution", "TRUE"},
            {"Hardcopy_Resolution", D},
            {"Raster_Limit", R},
            {"Monochrome_Raster_Limit", R},
            {"Gradient_Limit", R},
            {"All_As_Geometry", allAsGeometry ? "TRUE" : "FALSE"},
            {"Capture", "2"},
            {"Resolution", "14"},
            {"Font_Capture", "TRUE"},
            {"Include_Layer", "TRUE"},
        };
        // Any driver other than the ninth PDF driver gets one more entry. The ninth gets twelve
        // more, with a fixed white background instead of C.
        if (!isPdfPlot9(driverPath)) {
            entries.push_back({"View_New_File", "FALSE"});
        } else {
            const std::vector<CustomEntry> more = {
                {"Include_Preview", "FALSE"},       {"Thumbnail_And_Preview", "FALSE"},
                {"SuperDWF_Opcodes", "TRUE"},       {"Optimized_For_Plotting", "TRUE"},
                {"Color_Depth_Control", "TRUE"},    {"File_Format", "50"},
                {"Show_Paper_Boundaries", "FALSE"}, {"Convert_DWG_to_DWF", "FALSE"},
                {"Include_Measurement", "TRUE"},    {"Include_Scale", "TRUE"},
                {"Background_Color", "16777215"},   {"Format", "0"},
            };
            // Appended after the thirteen common entries, so their custom numbers run from 13 to
            // 24.
            entries.insert(entries.end(), more.begin(), more.end());
        }
        break;
    }
    case PlotCfg_FormatDwf:
        // DWF takes All_As_Geometry from the text setting alone and uses the plot's own background
        // colour.
        entries = {
            {"Custom_Monochrome_Resolution", "TRUE"},
            {"Custom_Gradient_Resolution", "TRUE"},
            {"Custom_Raster_Resolution", "TRUE"},
            {"Custom_DWF_Resolution", "TRUE"},
            {"Hardcopy_Resolution", D},
            {"Raster_Limit", R},
            {"Monochrome_Raster_Limit", R},
            {"Gradient_Limit", R},
            {"All_As_Geometry", G ? "TRUE" : "FALSE"},
            {"Include_Preview", "FALSE"},
            {"Capture", "2"},
            {"Thumbnail_And_Preview", "TRUE"},
            {"SuperDWF_Opcodes", "TRUE"},
            {"Optimized_For_Plotting", "TRUE"},
            {"Font_Capture", "TRUE"},
            {"Color_Depth_Control", "TRUE"},
            {"File_Format", "600"},
            {"Show_Paper_Boundaries", "TRUE"},
            {"Convert_DWG_to_DWF", "FALSE"},
            {"Include_Measurement", "TRUE"},
            {"Include_Scale", "TRUE"},
            {"Include_Data_For_Markup", "TRUE"},
            {"Include_Layer", "TRUE"},
            {"Background_Color", C},
            {"Format", "2"},
            {"Resolution", "18"},
        };
        break;
    case PlotCfg_FormatJpg:
        entries = {
            {"RASTER_CALS_Twist", "FALSE"},
            {"RASTER_CALS_Twist_Ability", "FALSE"},
            {"RASTER_RGB_Back_Color", C},
        };
        break;
    case PlotCfg_FormatPng:
        // Hosts before 24.3 get the image-engine module keys; 24.3 and later get a
        // transparent-background set instead.
        if (!versionAtLeast(App_HostVersion, 24.3)) {
            entries = {
                {"RASTER_CALS_Twist", "FALSE"},
                {"RASTER_CALS_Twist_Ability", "FALSE"},
                {"RASTER_RGB_Back_Color", C},
                {"RASTER_IE_Module_Name", "iepngwr70.dll", true},
                {"RASTER_IE_Compression_Type", "PNG", true},
                {"RASTER_IE_File_Type", "PNG", true},
            };
        } else {
            // "RRASTER_CALS_Twist_Ability" is the key as the driver reads it.
            entries = {
                {"RASTER_Transparent_Background", "TRUE"},
                {"RASTER_CALS_Twist", "FALSE"},
                {"RASTER_Transparent_Background_Ability", "TRUE"},
                {"RRASTER_CALS_Twist_Ability", "FALSE"},
                {"RASTER_RGB_Back_Color", C},
                {"RASTER_File_Type", "PNG", true},
                {"RASTER_Compression_Type", "PNG", true},
            };
        }
        break;
    case PlotCfg_FormatPlt:
        // None of C, D, R or G appears among this format's entries.
        entries = {
            {"Override_Front_Panel", "FALSE"},
            {"Gamma_Correction", "1.0"},
            {"Print_Quality", "100"},
            {"Merge_Control", "FALSE"},
            {"Old_HPGL2_Printer", "FALSE"},
            {"Optional_RTL_Cmds_Supported", "0"},
            {"Optional_HPGL2_Cmds_Supported", "125"},
        };
        break;
    case PlotCfg_FormatEps:
        // "Tokenize_Postscipt_Code" is the key as the driver reads it.
        entries = {
            {"Override_File_Extension", "EPS", true},
            {"PS_Error_File", "Built In Handler", true},
            {"Tokenize_Postscipt_Code", "TRUE"},
            {"JPEG_Compression", "TRUE"},
            {"CCITT_4_Compression", "FALSE"},
            {"CCITT_3_Compression", "FALSE"},
            {"RLE_Compression", "TRUE"},
            {"PS_Format", "FALSE"},
            {"Timers", "FALSE"},
            {"EPSF", "FALSE"},
            {"WMF", "TRUE"},
            {"Delta_Compression", "TRUE"},
            {"Control_B_Compression", "FALSE"},
            {"Postscript_Error_Handler", "TRUE"},
            {"Control_Z", "FALSE"},
            {"Control_D", "FALSE"},
            {"Postscript_Level", "1.0"},
        };
        break;
    // Any other format yields no entries, which leaves the custom block empty.
    default:
        break;
    }
    return entries;
}

// The fixed media block of every generated configuration: an A2 sheet. The
// papers themselves come from the paper file.
void writeMediaBlock(std::ostream& file) {
    std::string sizeName;
    // Converted to code page 936 because the size name holds Chinese characters and the stream
    // takes narrow text.
    os::toCodePage(936, L"UserDefinedMetric (594.00 x 420.00毫米)", sizeName);
    const char* const lines[] = {
        "media{",
        "selection_method=2",
        "type=\"",
        "dm_orientation=1",
        "actual_printable_bounds_llx=0.0",
        "actual_printable_bounds_lly=0.0",
        "actual_printable_bounds_urx=594.0",
        "actual_printable_bounds_ury=420.0",
        "number_of_copies=1",
        "size{",
    };
    for (const char* line : lines) PlotCfg_WriteLine(file, line);
    // The size name sits between the two fixed groups of lines, inside size{.
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("name", sizeName));
    // The four closing braces end media_bounds, media_description, size and media, in that order,
    // before the io and res_color_mem blocks begin. printable_area is 594 × 420 = 249480.
    const char* const rest[] = {
        "group=0",
        "landscape_mode=TRUE",
        "longplot_reduction=1.0",
        "media_description{",
        "printable_bounds_llx=0.0",
        "printable_bounds_lly=0.0",
        "printable_bounds_urx=594.0",
        "printable_bounds_ury=420.0",
        "printable_area=249480.00000",
        "dimensional=TRUE",
        "media_bounds{",
        "urx=594.0",
        "ury=420.0",
        "}",
        "}",
        "}",
        "}",
        "io{",
        "type=2",
        "pathname=\"",
        "allsysvalid=FALSE",
        "plot_to_file=TRUE",
        "}",
        "res_color_mem{",
        "name=\"RGB",
        "num_colors=16777216",
        "color_depth=32",
        "num_undithered_colors=16777216",
        "color_system=1",
        "dm_color=1",
        "lines_overwrite=TRUE",
        "resolution{",
        "name=\"Default",
        "phys_resolution_x=600.0",
        "phys_resolution_y=600.0",
        "addr_resolution_x=1.0",
        "addr_resolution_y=1.0",
        "effective_resolution_x=600.0",
        "effective_resolution_y=600.0",
        "}",
        "}",
    };
    for (const char* line : rest) PlotCfg_WriteLine(file, line);
}

// Used by both failure paths of PlotCfg_WritePc3AndPmp; the path names the file that failed.
void reportWriteFailure(const std::wstring& path) {
    App_ShowInfo(L"文件\n\n" + path + L"\n\n写入操作有误!", L"文件执行报错");
}

} // namespace

std::wstring PlotCfg_Pc3FileName(int format) {
    // Outside the generated formats this returns "" without reading any row.
    return isGeneratedFormat(format) ? PlotCfg_Formats[format].Pc3Name : L"";
}

std::wstring PlotCfg_PmpFileName(int format) {
    return isGeneratedFormat(format) ? PlotCfg_Formats[format].PmpName : L"";
}

void PlotCfg_PlotterFolders(std::wstring& configFolder, std::wstring& descFolder) {
    // Either folder can be the whole unsplit list when none of its entries is usable.
    configFolder = firstUsableFolder(App_PrinterConfigFolders);
    descFolder = firstUsableFolder(App_PrinterDescFolders);
}

// Splits on ';' and drops empty pieces: "a;;b;" gives "a" and "b", and "" gives an empty vector.
std::vector<std::wstring> PlotCfg_SplitList(const std::wstring& list) {
    std::vector<std::wstring> parts;
    std::size_t from = 0;
    while (from <= list.size()) {
        std::size_t at = list.find(L';', from);
        // With no further ';', the rest of the list up to its end is the last piece.
        if (at == std::wstring::npos) at = list.size();
        if (at > from) parts.push_back(list.substr(from, at - from));
        from = at + 1;
    }
    return parts;
}

std::string PlotCfg_Setting(const std::string& key, const std::string& value) {
    // Unquoted form, for example config_autospool=FALSE.
    return key + "=" + value;
}

std::string PlotCfg_StringSetting(const std::string& key, const std::string& text) {
    // String values open with a quote that is never closed, as in name="RGB.
    return key + "=\"" + text;
}

void PlotCfg_WriteLine(std::ostream& file, const std::string& text) {
    file << text << '\n';
}

void PlotCfg_WriteCustomEntry(std::ostream& file, int n, const std::string& nameLine,
                              const std::string& valueLine) {
    // Entry n becomes four lines: "n{", the name line, the value line and "}".
    PlotCfg_WriteLine(file, decimal(n) + "{");
    PlotCfg_WriteLine(file, nameLine);
    PlotCfg_WriteLine(file, valueLine);
    PlotCfg_WriteLine(file, "}");
}

// modelPath is the paper-file path; PlotCfg_WritePc3 passes pmpPath here.
void PlotCfg_WriteMeta(std::ostream& file, int format, const std::wstring& modelPath,
                       const std::wstring& driverPath) {
    PlotCfg_WriteLine(file, "PIAFILEVERSION_2.0,PC3VER1");
    PlotCfg_WriteLine(file, "meta{");
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("user_defined_model_pathname", os::toAnsi(modelPath)));
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("user_defined_model_basename", ""));
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("driver_pathname", os::toAnsi(driverPath)));
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("driver_version", "1"));
    // Non-generated formats get only the four common lines above and the two below.
    if (isGeneratedFormat(format)) {
        for (const MetaSetting& setting : PlotCfg_MetaSettings) {
            // The cell for this format in the row; null drops the key for that format.
            const char* value = setting.Values[format];
            if (value == nullptr) continue;
            PlotCfg_WriteLine(file, setting.IsString ? PlotCfg_StringSetting(setting.Key, value)
                                                     : PlotCfg_Setting(setting.Key, value));
        }
    }
    PlotCfg_WriteLine(file, PlotCfg_StringSetting("config_description", ""));
    PlotCfg_WriteLine(file, PlotCfg_Setting("config_autospool", "FALSE"));
    PlotCfg_WriteLine(file, "}");
}

bool PlotCfg_WritePc3(const std::wstring& pc3Path, const std::wstring& pmpPath,
                      const std::wstring& driverPath) {
    // A null setting or a file that cannot be opened returns false before anything is written.
    if (App_CurPlotSetting == nullptr) return false;
    const int format = App_CurPlotSetting->OutputFormat;
    os::OutFile out;
    if (out.open(pc3Path) != os::Status::ok) return false;
    std::ostream& file = out.stream();
    // The blocks go in the order meta, media, custom. customEntries also lowers the raster slider
    // for PDF and DWF.
    PlotCfg_WriteMeta(file, format, pmpPath, driverPath);
    writeMediaBlock(file);
    PlotCfg_WriteLine(file, "custom{");
    // Custom entries are numbered from 0, in the order customEntries lists them.
    int n = 0;
    for (const CustomEntry& entry : customEntries(format, driverPath)) {
        PlotCfg_WriteCustomEntry(file, n++, PlotCfg_StringSetting("name", entry.Name),
                                 entry.StringValue ? PlotCfg_StringSetting("value", entry.Value)
                                                   : PlotCfg_Setting("value", entry.Value));
    }
    PlotCfg_WriteLine(file, "}");
    // The result is whatever the close reports.
    return out.close() == os::Status::ok;
}

bool PlotCfg_WritePc3AndPmp(const Paper_List& list) {
    if (App_CurPlotSetting == nullptr) return false;
    const int format = App_CurPlotSetting->OutputFormat;
    // Formats outside the generated range write nothing and return false without a message.
    if (!isGeneratedFormat(format)) return false;

    std::wstring configFolder;
    std::wstring descFolder;
    PlotCfg_PlotterFolders(configFolder, descFolder);
    const std::wstring pc3Name = PlotCfg_Pc3FileName(format);
    const std::wstring pc3Path = configFolder + L"\\" + pc3Name;
    const std::wstring pmpPath = descFolder + L"\\" + PlotCfg_PmpFileName(format);

    // The host must find only the generated configuration of this name.
    File_DeleteNamedFiles(configFolder, pc3Name, false);
    // Both targets have their read-only attribute cleared, so the writes below can replace them.
    File_ClearReadOnly(pc3Path);
    File_ClearReadOnly(pmpPath);

    // The driver is searched for only after the clean-up above; if none is found, neither file is
    // written.
    const std::wstring driverPath = findDriver(format);
    if (driverPath.empty()) {
        App_ShowInfo(L"未找到AutoCAD内置打印机的驱动文件 !", L"文件执行报错");
        return false;
    }

    // A half-written file is of no use to the host, and a configuration must
    // never name a paper file that was not written: on a failure the files
    // touched are removed (an untouched paper file stays).
    if (!PlotCfg_WritePc3(pc3Path, pmpPath, driverPath)) {
        File_DeleteFile(pc3Path);
        reportWriteFailure(pc3Path);
        return false;
    }
    if (!PlotCfg_WritePmp(list, pmpPath, driverPath)) {
        File_DeleteFile(pc3Path);
        File_DeleteFile(pmpPath);
        reportWriteFailure(pmpPath);
        return false;
    }

    // Set only on success, so a failed run leaves the earlier Plotter_Backup values in place.
    Plotter_Backup.ConfigFolder = configFolder;
    Plotter_Backup.DescFolder = descFolder;
    Plotter_Backup.ConfigPath = pc3Path;
    Plotter_Backup.DescPath = pmpPath;
    return true;
}

// Forwards to PlotCfg_WritePc3AndPmp and returns its result.
bool PlotCfg_WritePlotterFiles(const Paper_List& list) {
    return PlotCfg_WritePc3AndPmp(list);
}
