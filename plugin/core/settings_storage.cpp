#include "core/settings_storage.h"

#include "core/app_folders.h"
#include "core/config.h"
#include "core/rb_helpers.h"
#include "core/txt_helpers.h"

#include "cad/database.h"
#include "cad/dictionary.h"

#include "os/codepage.h"
#include "os/file_system.h"

#include <locale>
#include <string_view>

namespace {

// The characters a token reader treats as blanks.
bool isTokenBlank(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

void replaceAll(std::wstring& text, std::wstring_view from, std::wstring_view to) {
    std::wstring out;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::wstring::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    if (pos == 0) return;
    out.append(text, pos, std::wstring::npos);
    text = std::move(out);
}

// Reads an integer or real into target only when one can be read, so that a
// cut or damaged file leaves the fields it no longer holds as they were.
template <class T> bool readValue(std::istream& in, T& target) {
    T value{};
    if (!(in >> value)) return false;
    target = value;
    return true;
}

// A string token, unescaped.
void readText(std::istream& in, std::wstring& target) {
    Cfg_ReadToken(in, target);
    Cfg_UnescapeToken(target);
}

void writeInt(std::ostream& out, int value) {
    out << value << Cfg_Eol;
}
void writeReal(std::ostream& out, double value) {
    out << value << Cfg_Eol;
}
void writeText(std::ostream& out, const std::wstring& value) {
    Cfg_WriteString(out, Cfg_EscapeToken(value));
    out << Cfg_Eol;
}

// A margin outside -100..100 is replaced by 0 when a record is read.
int checkedMargin(int margin) {
    return (margin < -100 || margin > 100) ? 0 : margin;
}

const char* const kFailureCaption = "Korvix";

} // namespace

// ---- tokens -----------------------------------------------------------------

std::wstring Cfg_EscapeToken(const std::wstring& text) {
    if (text.empty()) return L"<><";
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        if (isTokenBlank(c))
            out += L"*?*";
        else
            out += c;
    }
    return out;
}

void Cfg_UnescapeToken(std::wstring& text) {
    replaceAll(text, L"*?*", L" ");
    if (text == L"<><") text.clear();
}

void Cfg_ReadToken(std::istream& in, std::wstring& target) {
    constexpr std::size_t kMaxBytes = 511;
    std::string token;
    if (!(in >> token) || token.empty()) return;
    if (token.size() > kMaxBytes) {
        // Keep whole characters only: a double-byte character whose first
        // byte would be the last byte kept is dropped.
        std::size_t keep = 0;
        while (keep < kMaxBytes) {
            const std::size_t width = os::isLeadByte(static_cast<unsigned char>(token[keep])) ? 2 : 1;
            if (keep + width > kMaxBytes) break;
            keep += width;
        }
        token.resize(keep);
    }
    target = os::fromAnsi(token);
}

void Cfg_WriteString(std::ostream& out, const std::wstring& text) {
    Txt_WriteNarrow(out, text);
}

// ---- safe writer ------------------------------------------------------------

Cfg_OutFile::Cfg_OutFile(const std::wstring& path) : Path(path), TempPath(path + L".tmp") {
    Failed = File.open(TempPath) != os::Status::ok;
    if (!Failed) File.stream().imbue(std::locale::classic());
}

Cfg_OutFile::~Cfg_OutFile() {
    // A writer left without Cfg_CheckWritten leaves the stored file alone.
    if (File.isOpen()) {
        File.close();
        os::deleteFile(TempPath, true);
    }
}

std::ostream& Cfg_OutFile::Stream() {
    return File.stream();
}

std::wstring Cfg_WriteFailureText(const std::wstring& path) {
    return L"文件 < " + path +
           L" > "
           L"写入操作有误!\n\n\n可能原因如下：\n\n软件未获得文件的修改权限，造成无法对该文件进行修改。\n\n\n"
           L"解决方法一：将软件重新安装至非系统目录下；\n\n解决方法二：请用管理员权限运行AutoCAD。";
}

namespace {

// Puts the written temporary file in the place of the stored one. A
// read-only stored file is not replaced, as it could not be written either.
bool replaceStoredFile(const std::wstring& temp, const std::wstring& path) {
    if (os::exists(path)) {
        bool readOnly = false;
        if (os::isReadOnly(path, readOnly) != os::Status::ok || readOnly) return false;
        // The old file is moved aside first, so that it can be put back when
        // the new one cannot take its place.
        const std::wstring aside = path + L".old";
        if (os::exists(aside) && os::deleteFile(aside, true) != os::Status::ok) return false;
        if (os::renamePath(path, aside) != os::Status::ok) return false;
        if (os::renamePath(temp, path) != os::Status::ok) {
            os::renamePath(aside, path);
            return false;
        }
        os::deleteFile(aside, true);
        return true;
    }
    return os::renamePath(temp, path) == os::Status::ok;
}

} // namespace

bool Cfg_CheckWritten(Cfg_OutFile& file, bool report) {
    bool written = !file.Failed;
    if (written) {
        const bool streamGood = !file.File.stream().fail();
        written = file.File.close() == os::Status::ok && streamGood;
        if (written) written = replaceStoredFile(file.TempPath, file.Path);
        if (!written) os::deleteFile(file.TempPath, true);
    }
    if (!written && report) App_ShowInfo(Cfg_WriteFailureText(file.Path), os::fromUtf8(kFailureCaption));
    return written;
}

std::wstring Cfg_ConfigPath() {
    return App_DataFolder + L"\\ZUzuz_Cfg.cfg";
}
std::wstring Cfg_IniPath() {
    return App_DataFolder + L"\\Korvix.Ini";
}

// ---- settings block -----------------------------------------------------------

void Dwg_PlotSetting::ReadText(std::istream& in) {
    int version = 0;
    readValue(in, version);
    readValue(in, OutputFormat);
    readValue(in, FolderMode);
    readText(in, CustomFolder);
    readValue(in, Margin);
    Margin = checkedMargin(Margin);
    readValue(in, BackColorR);
    readValue(in, BackColorG);
    readValue(in, BackColorB);
    readValue(in, DefaultScale);
    readText(in, NamePrefix);
    readValue(in, NameStart);
    readText(in, NameSuffix);
    readValue(in, NameDigits);
    readValue(in, SortType);
    AutoDetectScale = 0;
    if (version <= 20200710) return;
    readValue(in, SortByPositionOnly);
    if (version <= 20210124) return;
    int ignored = 0;
    readValue(in, ignored); // AutoDetectScale: the stored value is not used
    if (version <= 20210128) return;
    readValue(in, SizeFilterPercent);
    if (version <= 20210212) return;
    readValue(in, PrintSignatures);
    readValue(in, StampSlotOn[0]);
    readValue(in, StampSlotOn[1]);
    readText(in, StampSlotName[0]);
    readText(in, StampSlotName[1]);
    if (version <= 20210400) return;
    readValue(in, ImageFrameDone);
    if (version <= 20220607) return;
    readValue(in, StampSlotOn[2]);
    readValue(in, StampSlotOn[3]);
    readText(in, StampSlotName[2]);
    readText(in, StampSlotName[3]);
    readValue(in, PrintStamps);
    if (version <= 20230509) return;
    readText(in, PlotDevice);
    readValue(in, PlotToFile);
    readValue(in, AutoRotate);
    if (version <= 20230515) return;
    readText(in, PlotFileFolder);
    if (version <= 20230628) return;
    readValue(in, Collate);
}

void Dwg_PlotSetting::WriteText(std::ostream& out) const {
    writeInt(out, App_Version);
    writeInt(out, OutputFormat);
    writeInt(out, FolderMode);
    writeText(out, CustomFolder);
    writeInt(out, Margin);
    writeInt(out, BackColorR);
    writeInt(out, BackColorG);
    writeInt(out, BackColorB);
    writeReal(out, DefaultScale);
    writeText(out, NamePrefix);
    writeInt(out, NameStart);
    writeText(out, NameSuffix);
    writeInt(out, NameDigits);
    writeInt(out, SortType);
    writeInt(out, SortByPositionOnly);
    writeInt(out, AutoDetectScale);
    writeReal(out, SizeFilterPercent);
    writeInt(out, PrintSignatures);
    writeInt(out, StampSlotOn[0]);
    writeInt(out, StampSlotOn[1]);
    writeText(out, StampSlotName[0]);
    writeText(out, StampSlotName[1]);
    writeInt(out, ImageFrameDone);
    writeInt(out, StampSlotOn[2]);
    writeInt(out, StampSlotOn[3]);
    writeText(out, StampSlotName[2]);
    writeText(out, StampSlotName[3]);
    writeInt(out, PrintStamps);
    writeText(out, PlotDevice);
    writeInt(out, PlotToFile);
    writeInt(out, AutoRotate);
    writeText(out, PlotFileFolder);
    writeInt(out, Collate);
}

// ---- configuration file ---------------------------------------------------------

void ZUzuz_Config::Load() {
    const std::wstring signDefault = App_DataFolder + L"\\Sign.kxlib1";
    const std::wstring stampDefault = App_DataFolder + L"\\Stamp.kxlib2";
    const std::wstring templateDefault = App_PluginFolder + L"\\Frame";
    SignLibraryPath = signDefault;
    StampLibraryPath = stampDefault;
    TemplateFolder = templateDefault;
    os::createFolder(TemplateFolder); // an existing folder is no error

    AliasNumbers.clear();
    AliasNames.clear();
    ValueMap.Keys.clear();
    ValueMap.Values.clear();

    os::InFile file;
    if (file.open(Cfg_ConfigPath()) != os::Status::ok) return;
    std::istream& in = file.stream();
    in.imbue(std::locale::classic());

    int version = 0;
    readValue(in, version);
    Defaults.ReadText(in);

    int count = 0;
    readValue(in, count);
    for (int i = 0; i < count && in; ++i) {
        int number = 0;
        std::wstring name;
        readValue(in, number);
        Cfg_ReadToken(in, name); // aliases are stored without escaping
        if (!name.empty()) {
            AliasNumbers.push_back(number);
            AliasNames.push_back(name);
        }
    }

    readValue(in, App_SinglePlotByObjects);
    readValue(in, MergePdf);
    // Each later group is read only when the file is newer than the date at
    // which the group was added, and only while every earlier group was.
    do {
        if (version <= 20210124) break;
        readValue(in, AskSinglePlotName);
        readValue(in, SplitAsBlock);
        if (version <= 20210212) break;
        readText(in, SignLibraryPath);
        readText(in, StampLibraryPath);
        if (version <= 20210400) break;
        readValue(in, PlotLineweights);
        readValue(in, PlotTransparency);
        if (version <= 20210414) break;
        readValue(in, RandomStampTilt);
        if (version <= 20211225) break;
        readValue(in, OpenFolderAfterPlot);
        readValue(in, VectorDpiSlider);
        if (version <= 20220409) break;
        readValue(in, PlotStamp);
        readValue(in, TextAsGeometry);
        readValue(in, LineOverlay);
        readValue(in, LooseLineFrames);
        readValue(in, AllBlocksAreFrames);
        readValue(in, OutlinedBlocksOnly);
        if (version <= 20220606) break;
        readValue(in, CustomPaperLong);
        readValue(in, CustomPaperShort);
        readValue(in, OpenMergedPdf);
        if (version <= 20220614) break;
        readValue(in, OutermostNoMargin);
        for (int& value : FileListDefaults) readValue(in, value);
        if (version <= 20220711) break;
        readValue(in, ExcludeBlankFrames);
        if (version <= 20220806) break;
        readValue(in, RasterDpiSlider);
        if (version <= 20221003) break;
        readValue(in, StyleLineweightChoice[Cfg_StyleBlackWhite]);
        readValue(in, StyleLineweightChoice[Cfg_StyleColour]);
        readValue(in, StampsBehind);
        if (version <= 20221026) break;
        readValue(in, StyleLineweightChoice[Cfg_StyleBlueWhite]);
        if (version <= 20221031) break;
        readValue(in, ImageMagnifySlider);
        if (version <= 20221126) break;
        readValue(in, PdfOrientation);
        readValue(in, PdfRotation);
        if (version <= 20230509) break;
        readText(in, StyleTableName);
        if (version <= 20230526) break;
        readValue(in, OuterFrameMode);
        readValue(in, OuterFrameMargin);
        readValue(in, OuterFramePercent);
        readValue(in, PutFramePlacement);
        if (version <= 20230612) break;
        readText(in, TemplateFolder);
        readValue(in, OuterFrameRatio);
        if (version <= 20231215) break;
        int entries = 0;
        readValue(in, entries);
        for (int i = 0; i < entries && in; ++i) {
            std::wstring key, value;
            readText(in, key);
            readText(in, value);
            if (!key.empty() && !value.empty()) {
                ValueMap.Keys.push_back(key);
                ValueMap.Values.push_back(value);
            }
        }
    } while (false);

    if (SignLibraryPath.empty()) SignLibraryPath = signDefault;
    if (StampLibraryPath.empty()) StampLibraryPath = stampDefault;
    if (TemplateFolder.empty()) TemplateFolder = templateDefault;
}

void ZUzuz_Config::Save(bool report) {
    Cfg_OutFile file(Cfg_ConfigPath());
    std::ostream& out = file.Stream();
    writeInt(out, App_Version);
    Defaults.WriteText(out);

    const std::size_t aliases = std::min(AliasNumbers.size(), AliasNames.size());
    writeInt(out, static_cast<int>(aliases));
    for (std::size_t i = 0; i < aliases; ++i) {
        writeInt(out, AliasNumbers[i]);
        Cfg_WriteString(out, AliasNames[i]);
        out << Cfg_Eol;
    }

    writeInt(out, App_SinglePlotByObjects);
    writeInt(out, MergePdf);
    writeInt(out, AskSinglePlotName);
    writeInt(out, SplitAsBlock);
    writeText(out, SignLibraryPath);
    writeText(out, StampLibraryPath);
    writeInt(out, PlotLineweights);
    writeInt(out, PlotTransparency);
    writeInt(out, RandomStampTilt);
    writeInt(out, OpenFolderAfterPlot);
    writeInt(out, VectorDpiSlider);
    writeInt(out, PlotStamp);
    writeInt(out, TextAsGeometry);
    writeInt(out, LineOverlay);
    writeInt(out, LooseLineFrames);
    writeInt(out, AllBlocksAreFrames);
    writeInt(out, OutlinedBlocksOnly);
    writeInt(out, CustomPaperLong);
    writeInt(out, CustomPaperShort);
    writeInt(out, OpenMergedPdf);
    writeInt(out, OutermostNoMargin);
    for (int value : FileListDefaults) writeInt(out, value);
    writeInt(out, ExcludeBlankFrames);
    writeInt(out, RasterDpiSlider);
    writeInt(out, StyleLineweightChoice[Cfg_StyleBlackWhite]);
    writeInt(out, StyleLineweightChoice[Cfg_StyleColour]);
    writeInt(out, StampsBehind);
    writeInt(out, StyleLineweightChoice[Cfg_StyleBlueWhite]);
    writeInt(out, ImageMagnifySlider);
    writeInt(out, PdfOrientation);
    writeInt(out, PdfRotation);
    writeText(out, StyleTableName);
    writeInt(out, OuterFrameMode);
    writeReal(out, OuterFrameMargin);
    writeReal(out, OuterFramePercent);
    writeInt(out, PutFramePlacement);
    writeText(out, TemplateFolder);
    writeInt(out, OuterFrameRatio);
    const std::size_t entries = std::min(ValueMap.Keys.size(), ValueMap.Values.size());
    writeInt(out, static_cast<int>(entries));
    for (std::size_t i = 0; i < entries; ++i) {
        writeText(out, ValueMap.Keys[i]);
        writeText(out, ValueMap.Values[i]);
    }
    Cfg_CheckWritten(file, report);
}

// ---- flags file -------------------------------------------------------------------

void Ini_Flags::Load() {
    os::InFile file;
    if (file.open(Cfg_IniPath()) != os::Status::ok) return;
    std::istream& in = file.stream();
    in.imbue(std::locale::classic());
    int version = 0;
    readValue(in, version); // not used
    readValue(in, FirstStartDone);
    readValue(in, ScaleAdjustedOne);
    readValue(in, ScaleAdjustedMost);
}

void Ini_Flags::Save() const {
    Cfg_OutFile file(Cfg_IniPath());
    std::ostream& out = file.Stream();
    writeInt(out, App_Version);
    writeInt(out, FirstStartDone);
    writeInt(out, ScaleAdjustedOne);
    writeInt(out, ScaleAdjustedMost);
    Cfg_CheckWritten(file, false);
}

bool Ini_Flags::TestAndSetFirstRun() {
    if (FirstStartDone != 0) return true;
    FirstStartDone = 1;
    return false;
}

// ---- the drawing's settings xrecord -----------------------------------------------

namespace {

const wchar_t* const kSettingKey = L"DWG_PLOT_SETTING";

// The folder items have buffers of 300 characters, the other texts of 100.
constexpr std::size_t kFolderChars = 299;

// Reads the items in writing order; stops at the first gate the version does
// not pass or where the chain ends.
void readSettingItems(Dwg_PlotSetting& s, const cad::ResBuf* cur) {
    int version = 0;
    auto text = [&cur](std::wstring& target) {
        if (!Cad_RbReadString(cur, target)) return false;
        Cfg_UnescapeToken(target);
        return true;
    };
    s.AutoDetectScale = 0;
    if (!Cad_RbReadInt(cur, version) || !Cad_RbReadInt(cur, s.OutputFormat) ||
        !Cad_RbReadInt(cur, s.FolderMode) || !text(s.CustomFolder))
        return;
    const bool marginRead = Cad_RbReadInt(cur, s.Margin);
    s.Margin = checkedMargin(s.Margin);
    if (!marginRead || !Cad_RbReadInt(cur, s.BackColorR) || !Cad_RbReadInt(cur, s.BackColorG) ||
        !Cad_RbReadInt(cur, s.BackColorB) || !Cad_RbReadDouble(cur, s.DefaultScale) || !text(s.NamePrefix) ||
        !Cad_RbReadInt(cur, s.NameStart) || !text(s.NameSuffix) || !Cad_RbReadInt(cur, s.NameDigits) ||
        !Cad_RbReadInt(cur, s.SortType))
        return;
    if (version <= 20200710 || !Cad_RbReadInt(cur, s.SortByPositionOnly)) return;
    int ignored = 0;
    if (version <= 20210124 || !Cad_RbReadInt(cur, ignored)) return; // AutoDetectScale stays 0
    if (version <= 20210128 || !Cad_RbReadDouble(cur, s.SizeFilterPercent)) return;
    if (version <= 20210212 || !Cad_RbReadInt(cur, s.PrintSignatures) ||
        !Cad_RbReadInt(cur, s.StampSlotOn[0]) || !Cad_RbReadInt(cur, s.StampSlotOn[1]) ||
        !text(s.StampSlotName[0]) || !text(s.StampSlotName[1]))
        return;
    if (version <= 20210400 || !Cad_RbReadInt(cur, s.ImageFrameDone)) return;
    if (version <= 20220607 || !Cad_RbReadInt(cur, s.StampSlotOn[2]) ||
        !Cad_RbReadInt(cur, s.StampSlotOn[3]) || !text(s.StampSlotName[2]) || !text(s.StampSlotName[3]) ||
        !Cad_RbReadInt(cur, s.PrintStamps))
        return;
    if (version <= 20230509 || !text(s.PlotDevice) || !Cad_RbReadInt(cur, s.PlotToFile) ||
        !Cad_RbReadInt(cur, s.AutoRotate))
        return;
    if (version <= 20230515 || !text(s.PlotFileFolder)) return;
    if (version <= 20230628) return;
    Cad_RbReadInt(cur, s.Collate);
}

// The item chain of the xrecord, with the current version. Null when a cell
// could not be made.
cad::ResBufChain buildSettingItems(const Dwg_PlotSetting& s) {
    cad::ResBuf* cur = nullptr;
    if (!Cad_RbAppendInt(cur, App_Version)) return nullptr;
    cad::ResBufChain chain(cur);
    auto text = [&cur](const std::wstring& value, std::size_t chars = Cad_RbTextChars) {
        return Cad_RbAppendString(cur, Cfg_EscapeToken(value), chars);
    };
    const bool built =
        Cad_RbAppendInt(cur, s.OutputFormat) && Cad_RbAppendInt(cur, s.FolderMode) &&
        text(s.CustomFolder, kFolderChars) && Cad_RbAppendInt(cur, s.Margin) &&
        Cad_RbAppendInt(cur, s.BackColorR) && Cad_RbAppendInt(cur, s.BackColorG) &&
        Cad_RbAppendInt(cur, s.BackColorB) && Cad_RbAppendDouble(cur, s.DefaultScale) && text(s.NamePrefix) &&
        Cad_RbAppendInt(cur, s.NameStart) && text(s.NameSuffix) && Cad_RbAppendInt(cur, s.NameDigits) &&
        Cad_RbAppendInt(cur, s.SortType) && Cad_RbAppendInt(cur, s.SortByPositionOnly) &&
        Cad_RbAppendInt(cur, s.AutoDetectScale) && Cad_RbAppendDouble(cur, s.SizeFilterPercent) &&
        Cad_RbAppendInt(cur, s.PrintSignatures) && Cad_RbAppendInt(cur, s.StampSlotOn[0]) &&
        Cad_RbAppendInt(cur, s.StampSlotOn[1]) && text(s.StampSlotName[0]) && text(s.StampSlotName[1]) &&
        Cad_RbAppendInt(cur, s.ImageFrameDone) && Cad_RbAppendInt(cur, s.StampSlotOn[2]) &&
        Cad_RbAppendInt(cur, s.StampSlotOn[3]) && text(s.StampSlotName[2]) && text(s.StampSlotName[3]) &&
        Cad_RbAppendInt(cur, s.PrintStamps) && text(s.PlotDevice) && Cad_RbAppendInt(cur, s.PlotToFile) &&
        Cad_RbAppendInt(cur, s.AutoRotate) && text(s.PlotFileFolder, kFolderChars) &&
        Cad_RbAppendInt(cur, s.Collate);
    if (!built) return nullptr;
    return chain;
}

} // namespace

void Dwg_PlotSetting::LoadFromDatabase(cad::Database* db) {
    SetDefaults();
    cad::ResBufChain chain;
    if (Cad_ReadNamedXrecord(db, kSettingKey, chain))
        readSettingItems(*this, chain.get());
    else
        AssignShared(ZUzuz_Config.Defaults);
}

void Dwg_PlotSetting::SaveToDatabase(cad::Database* db) const {
    if (!db) return;
    cad::ResBufChain chain = buildSettingItems(*this);
    if (!chain || !Cad_WriteNamedXrecord(db, kSettingKey, chain.get())) return;
    ZUzuz_Config.Defaults.AssignShared(*this);
}
