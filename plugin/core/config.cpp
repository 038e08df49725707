/*
 * Defines the global configuration and plot-setting records. It gives Dwg_PlotSetting its defaults
 * and a copy that keeps the numbering rule. Keys of the configuration's string map are found by a
 * linear search with ASCII-only case folding, and setting a missing key appends it.
 */
#include "core/config.h"

#include <cstddef>

class ZUzuz_Config ZUzuz_Config;
Dwg_PlotSetting App_SharedPlotSetting;
Dwg_PlotSetting* App_CurPlotSetting = nullptr;
Plot_List1* App_PlotList1 = nullptr;
Plot_List2* App_PlotList2 = nullptr;

void Dwg_PlotSetting::SetDefaults() {
    OutputFormat = 0;
    FolderMode = 1;
    CustomFolder = L" ";
    Margin = 0;
    BackColorR = BackColorG = BackColorB = 255;
    DefaultScale = 100.0;
    NamePrefix = L"???";
    NameStart = 1;
    NameSuffix.clear();
    NameDigits = 2;
    SortType = 1;
    SortByPositionOnly = 0;
    AutoDetectScale = 0;
    SizeFilterPercent = 0.0;
    PrintSignatures = 1;
    for (int i = 0; i < 4; ++i) {
        StampSlotOn[i] = 0;
        StampSlotName[i].clear();
    }
    ImageFrameDone = 0;
    PrintStamps = 0;
    PlotDevice.clear();
    PlotToFile = 0;
    AutoRotate = 1;
    PlotFileFolder.clear();
    Collate = 1;
}

void Dwg_PlotSetting::AssignShared(const Dwg_PlotSetting& source) {
    // Copying onto itself only clears the two transient fields; the numbering rule would come out
    // the same anyway.
    if (&source == this) {
        AutoDetectScale = 0;
        ImageFrameDone = 0;
        return;
    }
    // The numbering rule is saved before the whole copy overwrites it and is put back afterwards,
    // so each drawing keeps its own prefix, start, suffix and digits.
    const std::wstring prefix = NamePrefix, suffix = NameSuffix;
    const int start = NameStart, digits = NameDigits;
    *this = source;
    NamePrefix = prefix;
    NameStart = start;
    NameSuffix = suffix;
    NameDigits = digits;
    AutoDetectScale = 0;
    ImageFrameDone = 0;
}

namespace {

// Keys compare as the system's case-insensitive compare does in the "C"
// locale: the letters A-Z match a-z, every other character only itself.
wchar_t foldAscii(wchar_t c) {
    // Only A-Z fold; letters outside ASCII, such as accented or full-width ones, match only
    // themselves.
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool equalNoCase(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    return true;
}

std::ptrdiff_t findKey(const Cfg_ValueMap& map, const std::wstring& key) {
    // The search stops at the end of the shorter list, so a key without a value is not found.
    for (std::size_t i = 0; i < map.Keys.size() && i < map.Values.size(); ++i)
        if (equalNoCase(map.Keys[i], key)) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

} // namespace

std::wstring ZUzuz_Config::GetValue(const std::wstring& key) const {
    const std::ptrdiff_t i = findKey(ValueMap, key);
    return i < 0 ? std::wstring() : ValueMap.Values[static_cast<std::size_t>(i)];
}

void ZUzuz_Config::SetValue(const std::wstring& key, const std::wstring& value) {
    const std::ptrdiff_t i = findKey(ValueMap, key);
    if (i >= 0) {
        // A key that differs only in case updates this entry instead of adding a second one.
        ValueMap.Values[static_cast<std::size_t>(i)] = value;
        return;
    }
    ValueMap.Keys.push_back(key);
    ValueMap.Values.push_back(value);
}
