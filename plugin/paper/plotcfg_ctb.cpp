/*
 * Builds the plug-in's three plot-style tables as text and writes them to disk. ctbText renders
 * one table in memory, with one colour, one colour policy and one lineweight shared by all 255
 * styles. PlotCfg_WriteCtb writes that text to a path and reports a failure to the user.
 * PlotCfg_EnsureDefaultCtbFiles walks the folders of App_PrinterStyleFolders and writes whichever
 * tables none of them holds. kindIndex turns table kinds 1-3 into positions 0-2, which index the
 * name, colour and policy arrays; a successful default write stores the object-lineweight choice
 * at the same position of ZUzuz_Config.StyleLineweightChoice.
 */
#include "paper/plotcfg_ctb.h"

#include "paper/plotcfg_pc3.h"

#include "core/app_folders.h"
#include "core/config.h"
#include "core/file_helpers.h"

#include "os/file_stream.h"
#include "os/file_system.h"

#include <vector>

namespace {

// Indexed through kindIndex, so kind 1 reads position 0 and any kind other than 1 or 2 reads
// position 2.
constexpr const wchar_t* PlotCfg_CtbNames[3] = {L"黑白.ctb", L"彩色.ctb", L"蓝白.ctb"};

constexpr const wchar_t* PlotCfg_ChoiceTexts[PlotCfg_ChoiceCount] = {
    L"自行编辑", L"0.05 mm", L"0.10 mm", L"0.15 mm", L"0.20 mm", L"0.25 mm",
    L"对象线宽", L"0.30 mm", L"0.35 mm", L"0.40 mm", L"0.45 mm", L"0.50 mm",
};

// Parallel to PlotCfg_ChoiceTexts, and both are sized PlotCfg_ChoiceCount; choices 0 and 6 both
// carry the value 0.
constexpr int PlotCfg_ChoiceValues[PlotCfg_ChoiceCount] = {0, 2, 3, 4, 5, 6, 0, 7, 8, 9, 10, 11};

// Index 0-2 of a kind (kinds other than 1 and 2 are the blue table).
int kindIndex(int kind) {
    return kind == PlotCfg_CtbBlackWhite ? 0 : kind == PlotCfg_CtbColour ? 1 : 2;
}

// Colour (a signed 32-bit value: 0xC3000000 black, 0xC3FFFFFF object colour,
// 0xC30000FF blue) and colour policy of each kind.
constexpr const char* PlotCfg_CtbColours[3] = {"-1023410176", "-1006632961", "-1023409921"};
// Indexed like PlotCfg_CtbColours, and the same policy goes into every style of a table.
constexpr const char* PlotCfg_CtbPolicies[3] = {"5", "1", "5"};

// Every style of the result gets the same colour and lineweight: for kind 2 with choice 6, each of
// the 255 styles reads color=-1006632961 and lineweight=0. String values carry only an opening
// quote, the same form PlotCfg_StringSetting produces.
std::string ctbText(int kind, int choice) {
    const int k = kindIndex(kind);
    const std::string colour = PlotCfg_CtbColours[k];
    const std::string lineweight = std::to_string(PlotCfg_LineweightValue(choice));
    std::string text;
    // Preallocates room for roughly 255 styles of seventeen lines each, so the appends below do
    // not keep regrowing the string.
    text.reserve(160000);
    auto line = [&text](const std::string& s) {
        text += s;
        text += '\n';
    };
    line("PIAFILEVERSION_2.0,PC3VER1");
    line("description=\"");
    line("aci_table_available=TRUE");
    line("scale_factor=1.0");
    line("apply_factor=FALSE");
    line("custom_lineweight_display_units=0");
    line("aci_table{");
    // ACI entry i names the style Color_(i+1): entry 0 is "Color_1" and entry 254 is "Color_255".
    for (int i = 0; i < 255; ++i) line(" " + std::to_string(i) + "=\"Color_" + std::to_string(i + 1));
    line("}");
    line("plot_style{");
    // Style i carries the same Color_(i+1) name that ACI entry i gives it, so the two blocks line
    // up one to one.
    for (int i = 0; i < 255; ++i) {
        const std::string name = "Color_" + std::to_string(i + 1);
        line(" " + std::to_string(i) + "{");
        line("  name=\"" + name);
        line("  localized_name=\"" + name);
        line("  description=\"");
        line("  color=" + colour);
        line("  mode_color=" + colour);
        line(std::string("  color_policy=") + PlotCfg_CtbPolicies[k]);
        line("  physical_pen_number=0");
        line("  virtual_pen_number=0");
        line("  screen=100");
        line("  linepattern_size=0.5");
        line("  linetype=31");
        line("  adaptive_linetype=TRUE");
        line("  lineweight=" + lineweight);
        line("  fill_style=73");
        line("  end_style=4");
        line("  join_style=5");
        line("}");
    }
    line("}");
    line("custom_lineweight_table{");
    const char* const weights[] = {"0.0", "0.05", "0.1", "0.15", "0.2", "0.25",
                                   "0.3", "0.35", "0.4", "0.45", "0.5"};
    // Eleven entries numbered 0-10, each written as one line " i=weight".
    for (int i = 0; i < 11; ++i) line(" " + std::to_string(i) + "=" + weights[i]);
    line("}");
    return text;
}

bool isFolder(const std::wstring& path) {
    return os::pathKind(path) == os::PathKind::folder;
}

} // namespace

std::wstring PlotCfg_LineweightChoiceText(int choice) {
    return choice >= 0 && choice < PlotCfg_ChoiceCount ? PlotCfg_ChoiceTexts[choice] : L"";
}

int PlotCfg_LineweightValue(int choice) {
    return choice >= 0 && choice < PlotCfg_ChoiceCount ? PlotCfg_ChoiceValues[choice] : 0;
}

std::wstring PlotCfg_CtbFileName(int kind) {
    return PlotCfg_CtbNames[kindIndex(kind)];
}

bool PlotCfg_WriteCtb(const std::wstring& path, int kind, int choice) {
    // Cleared before opening, so that an existing read-only table can be replaced.
    File_ClearReadOnly(path);
    const std::string text = ctbText(kind, choice);
    os::OutFile out;
    // written is false when the open fails, and becomes false again when the close fails; in both
    // cases the message below names the path.
    bool written = out.open(path) == os::Status::ok;
    if (written) {
        out.stream() << text;
        written = out.close() == os::Status::ok;
    }
    if (!written) App_ShowInfo(L"文件\n\n" + path + L"\n\n写入操作有误!", L"Korvix打印样式文件写入");
    return written;
}

void PlotCfg_EnsureDefaultCtbFiles() {
    // An empty list returns here without writing anything.
    const std::vector<std::wstring> folders = PlotCfg_SplitList(App_PrinterStyleFolders);
    if (folders.empty()) return; // start-up has told the user that the list is invalid

    // A table counts as present when any folder of the list holds it, even if that is not the
    // folder written to.
    bool present[3] = {false, false, false};
    std::wstring target; // the last folder walked that exists
    for (const std::wstring& folder : folders) {
        // Creation is tried one level deep only; a folder that still does not exist cannot become
        // the target, but it is still checked for tables.
        if (!isFolder(folder)) os::createFolder(folder);
        if (isFolder(folder)) target = folder;
        for (int k = 0; k < 3; ++k)
            if (os::exists(folder + L"\\" + PlotCfg_CtbNames[k])) present[k] = true;
        // Returning here writes nothing. Otherwise the whole list is walked, and target ends as
        // the last folder of the list that exists.
        if (present[0] && present[1] && present[2]) return;
    }
    if (target.empty()) {
        // No folder of the list exists or could be made one level deep: the
        // tables go into the first folder of the list, made with its parents.
        target = folders.front();
        // If this folder cannot be made, each write below fails inside PlotCfg_WriteCtb, which
        // tells the user.
        os::createFolders(target);
    }
    for (int k = 0; k < 3; ++k) {
        if (present[k]) continue;
        // The kind is k + 1 because positions 0-2 stand for kinds 1-3. The remembered choice
        // changes only for a table that was actually written, so tables found in place keep their
        // choice.
        if (PlotCfg_WriteCtb(target + L"\\" + PlotCfg_CtbNames[k], k + 1, PlotCfg_ChoiceObjectLineweight))
            ZUzuz_Config.StyleLineweightChoice[k] = PlotCfg_ChoiceObjectLineweight;
    }
}
