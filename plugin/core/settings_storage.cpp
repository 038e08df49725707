#include "core/settings_storage.h"

#include "core/app_folders.h"
#include "core/config.h"
#include "core/rb_helpers.h"
#include "core/txt_helpers.h"

#include "cad/command_line.h"
#include "cad/database.h"
#include "cad/dictionary.h"

#include "os/codepage.h"
#include "os/file_system.h"
#include "os/path.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cwctype>
#include <locale>
#include <string_view>
#include <utility>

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

const char* const kFailureCaption = "Korvix";

} // namespace

// ---- tokens -----------------------------------------------------------------

std::wstring Cfg_EscapeToken(const std::wstring& text) {
    // The writer stops at a null character: what follows it is no part of the token.
    const std::wstring kept = text.substr(0, text.find(L'\0'));
    if (kept.empty()) return L"<><";
    std::wstring out;
    out.reserve(kept.size());
    for (wchar_t c : kept) {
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

void Cfg_TokenToText(const std::string& token, std::wstring& target) {
    constexpr std::size_t kMaxBytes = 511;
    if (token.empty()) return;
    // A null character ends the text, as it ends the text written
    // (Cfg_EscapeToken): what is held is what will be stored.
    std::size_t keep = std::min(token.size(), token.find('\0'));
    if (keep > kMaxBytes) {
        // Keep whole characters only: a double-byte character whose first
        // byte would be the last byte kept is dropped.
        keep = 0;
        while (keep < kMaxBytes) {
            const std::size_t width = os::isLeadByte(static_cast<unsigned char>(token[keep])) ? 2 : 1;
            if (keep + width > kMaxBytes) break;
            keep += width;
        }
    }
    target = os::fromAnsi(token.substr(0, keep));
}

void Cfg_ReadToken(std::istream& in, std::wstring& target) {
    std::string token;
    if (in >> token) Cfg_TokenToText(token, target);
}

// ---- values of a text file ----------------------------------------------------

namespace {

bool isByteBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string readAtMost(std::istream& in, std::size_t limit) {
    std::string text;
    char buffer[1 << 14];
    while (text.size() < limit && in) {
        in.read(buffer, static_cast<std::streamsize>(std::min(sizeof buffer, limit - text.size())));
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    }
    return text;
}

} // namespace

Cfg_ValueReader::Cfg_ValueReader(std::istream& in) : Cfg_ValueReader(readAtMost(in, Cfg_MaxFileBytes + 1)) {}

Cfg_ValueReader::Cfg_ValueReader(std::string text) : Text(std::move(text)) {
    WasCut = Text.size() > Cfg_MaxFileBytes;
    if (WasCut) Text.resize(Cfg_MaxFileBytes);
    // Tokens, each with the line it stands on.
    std::vector<Span> tokens;
    std::vector<std::size_t> lineOf;
    std::size_t line = 0;
    for (std::size_t i = 0; i < Text.size();) {
        if (Text[i] == '\n') {
            ++line;
            ++i;
        } else if (isByteBlank(Text[i])) {
            ++i;
        } else {
            const std::size_t begin = i;
            while (i < Text.size() && !isByteBlank(Text[i])) ++i;
            tokens.push_back({begin, i - begin});
            lineOf.push_back(line);
        }
    }
    if (tokens.empty()) return;
    const std::size_t lines = lineOf.back() + 1; // up to the last line with a token
    std::vector<std::size_t> perLine(lines, 0);
    for (std::size_t l : lineOf) ++perLine[l];
    std::size_t single = 0, several = 0;
    for (std::size_t n : perLine) {
        if (n == 1) ++single;
        if (n > 1) ++several;
    }
    if (single <= several) {
        Values = std::move(tokens);
        return;
    }
    Values.assign(lines, Span{});
    for (std::size_t t = 0; t < tokens.size(); ++t)
        if (perLine[lineOf[t]] == 1) Values[lineOf[t]] = tokens[t];
}

bool Cfg_ValueReader::Next(std::string& token) {
    token.clear();
    if (NextValue >= Values.size()) return false;
    const Span& v = Values[NextValue++];
    token.assign(Text, v.Begin, v.Length);
    return true;
}

std::string Cfg_ValueReader::Peek(std::size_t ahead) const {
    if (ahead >= Remaining()) return {};
    const Span& v = Values[NextValue + ahead];
    return Text.substr(v.Begin, v.Length);
}

bool Cfg_ParseInt(const std::string& token, int& out, int lo, int hi) {
    int value = 0;
    const char* end = token.data() + token.size();
    const auto [at, error] = std::from_chars(token.data(), end, value);
    if (token.empty() || error != std::errc() || at != end || value < lo || value > hi) return false;
    out = value;
    return true;
}

bool Cfg_ParseReal(const std::string& token, double& out, bool positive) {
    double value = 0.0;
    const char* end = token.data() + token.size();
    const auto [at, error] = std::from_chars(token.data(), end, value);
    if (token.empty() || error != std::errc() || at != end || !std::isfinite(value)) return false;
    if (positive && !(value > 0.0)) return false;
    out = value;
    return true;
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

// ---- stored files not read whole -------------------------------------------------

namespace {

// The files not read whole that could not be kept aside, in canonical form
// with their letters upper-cased (Windows paths ignore case).
std::vector<std::wstring> unreadFilesNotKept;

std::wstring pathKey(const std::wstring& path) {
    std::wstring key;
    if (os::normalizePath(path, key) != os::Status::ok) key = path;
    for (wchar_t& c : key) c = static_cast<wchar_t>(std::towupper(c));
    return key;
}

bool isUnreadFileNotKept(const std::wstring& path) {
    return std::find(unreadFilesNotKept.begin(), unreadFilesNotKept.end(), pathKey(path)) !=
           unreadFilesNotKept.end();
}

// Copies beside a file not read whole; the first is "<path>.damaged".
constexpr int kUnreadCopies = 9;

// Whether two files hold the same bytes, compared a block at a time so that
// a huge file is never held in memory.
bool sameFiles(const std::wstring& a, const std::wstring& b) {
    std::uint64_t sizeA = 0, sizeB = 0;
    if (os::fileSize(a, sizeA) != os::Status::ok || os::fileSize(b, sizeB) != os::Status::ok ||
        sizeA != sizeB)
        return false;
    os::InFile fileA, fileB;
    if (fileA.open(a) != os::Status::ok || fileB.open(b) != os::Status::ok) return false;
    std::streambuf* inA = fileA.stream().rdbuf();
    std::streambuf* inB = fileB.stream().rdbuf();
    std::string blockA(1 << 16, '\0'), blockB(1 << 16, '\0');
    for (;;) {
        const std::streamsize gotA = inA->sgetn(blockA.data(), std::streamsize(blockA.size()));
        const std::streamsize gotB = inB->sgetn(blockB.data(), std::streamsize(blockB.size()));
        if (gotA != gotB || blockA.compare(0, std::size_t(gotA), blockB, 0, std::size_t(gotB)) != 0)
            return false;
        if (gotA == 0) return true;
    }
}

// The copy of the file beside it: one that holds its bytes already, or a
// new one under a free name. Empty when none can be had.
std::wstring keepAside(const std::wstring& path) {
    if (!os::exists(path)) return L"";
    for (int n = 1; n <= kUnreadCopies; ++n) {
        const std::wstring copy = path + L".damaged" + (n == 1 ? L"" : std::to_wstring(n));
        if (os::exists(copy)) {
            if (sameFiles(copy, path)) return copy;
            continue;
        }
        if (os::copyFile(path, copy, false) == os::Status::ok && sameFiles(copy, path)) return copy;
        os::deleteFile(copy, true);
        return L"";
    }
    return L"";
}

} // namespace

std::wstring Cfg_KeepUnreadFile(const std::wstring& path) {
    std::wstring copy = keepAside(path);
    if (copy.empty() && !isUnreadFileNotKept(path)) unreadFilesNotKept.push_back(pathKey(path));
    return copy;
}

void Cfg_ForgetUnreadFiles() {
    unreadFilesNotKept.clear();
}

std::wstring Cfg_KeptAsideText(const std::wstring& copy) {
    return copy.empty() ? std::wstring(L"原文件无法另存，不会被覆盖。")
                        : L"原文件已另存为 < " + copy + L" >。";
}

void Cfg_ReportDamagedFile(const std::wstring& path, int kept, const std::wstring& copy) {
    const std::wstring what =
        kept < 0 ? L"有的值未能读入。" : L"只读入了损坏处之前的 " + std::to_wstring(kept) + L" 项。";
    cad::printMessage(L"\n文件 < " + path + L" > 已损坏，" + what + Cfg_KeptAsideText(copy) + L"\n");
}

namespace {

// Puts the written temporary file in the place of the stored one. A
// read-only stored file is not replaced, as it could not be written either;
// nor is a file not read whole that could not be kept aside.
bool replaceStoredFile(const std::wstring& temp, const std::wstring& path) {
    if (isUnreadFileNotKept(path)) return false;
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

// ---- the fields of the stored forms ----------------------------------------------
//
// Each stored form lists its fields in one place: the visitors below read,
// write, count or turn into xrecord items whatever the list holds. A field
// carries the date after which it was added (it is read only from a form of a
// later version), its type and the range of values a reader takes.

namespace {

// Versions are dates written as yyyymmdd; anything else is no version.
constexpr int kFirstVersion = 20000101;
constexpr int kLastVersion = 99991231;
bool parseVersion(const std::string& token, int& version) {
    return Cfg_ParseInt(token, version, kFirstVersion, kLastVersion);
}

// The folder items of the xrecord have buffers of 300 characters, the other
// texts of 100.
constexpr std::size_t kFolderChars = 299;

template <class S, class V> void visitSettingFields(S& s, V& v) {
    v.integer(0, s.OutputFormat, 0, 6);
    v.integer(0, s.FolderMode, 0, 2);
    v.text(0, s.CustomFolder, kFolderChars);
    // A margin outside -100..100 is read as 0, its default.
    v.integer(0, s.Margin, -100, 100);
    v.integer(0, s.BackColorR, 0, 255);
    v.integer(0, s.BackColorG, 0, 255);
    v.integer(0, s.BackColorB, 0, 255);
    v.real(0, s.DefaultScale, true);
    v.text(0, s.NamePrefix);
    v.integer(0, s.NameStart);
    v.text(0, s.NameSuffix);
    // The naming dialog offers 1 to 5 digits.
    v.integer(0, s.NameDigits, 1, 5);
    v.integer(0, s.SortType, 1, 9);
    v.integer(20200710, s.SortByPositionOnly);
    v.integer(20210124, s.AutoDetectScale); // the stored value is not used
    // The filter dialogs accept 0 to 30 percent.
    v.real(20210128, s.SizeFilterPercent, false, 0.0, 30.0);
    v.integer(20210212, s.PrintSignatures);
    v.integer(20210212, s.StampSlotOn[0]);
    v.integer(20210212, s.StampSlotOn[1]);
    v.text(20210212, s.StampSlotName[0]);
    v.text(20210212, s.StampSlotName[1]);
    v.integer(20210400, s.ImageFrameDone);
    v.integer(20220607, s.StampSlotOn[2]);
    v.integer(20220607, s.StampSlotOn[3]);
    v.text(20220607, s.StampSlotName[2]);
    v.text(20220607, s.StampSlotName[3]);
    v.integer(20220607, s.PrintStamps);
    v.text(20230509, s.PlotDevice);
    v.integer(20230509, s.PlotToFile);
    v.integer(20230509, s.AutoRotate);
    v.text(20230515, s.PlotFileFolder, kFolderChars);
    v.integer(20230628, s.Collate);
}

// The fields of the configuration file between the aliases and the map.
template <class C, class V> void visitConfigFields(C& c, V& v) {
    v.integer(0, c.App_SinglePlotByObjects);
    v.integer(0, c.MergePdf);
    v.integer(20210124, c.AskSinglePlotName);
    v.integer(20210124, c.SplitAsBlock);
    v.text(20210212, c.SignLibraryPath);
    v.text(20210212, c.StampLibraryPath);
    v.integer(20210400, c.PlotLineweights);
    v.integer(20210400, c.PlotTransparency);
    v.integer(20210414, c.RandomStampTilt);
    v.integer(20211225, c.OpenFolderAfterPlot);
    v.integer(20211225, c.VectorDpiSlider, 0, 93);
    v.integer(20220409, c.PlotStamp);
    v.integer(20220409, c.TextAsGeometry);
    v.integer(20220409, c.LineOverlay);
    v.integer(20220409, c.LooseLineFrames);
    v.integer(20220409, c.AllBlocksAreFrames);
    v.integer(20220409, c.OutlinedBlocksOnly);
    v.integer(20220606, c.CustomPaperLong);
    v.integer(20220606, c.CustomPaperShort);
    v.integer(20220606, c.OpenMergedPdf);
    v.integer(20220614, c.OutermostNoMargin);
    for (auto& value : c.FileListDefaults) v.integer(20220614, value);
    v.integer(20220711, c.ExcludeBlankFrames);
    v.integer(20220806, c.RasterDpiSlider, 0, 93);
    v.integer(20221003, c.StyleLineweightChoice[Cfg_StyleBlackWhite]);
    v.integer(20221003, c.StyleLineweightChoice[Cfg_StyleColour]);
    v.integer(20221003, c.StampsBehind);
    v.integer(20221026, c.StyleLineweightChoice[Cfg_StyleBlueWhite]);
    v.integer(20221031, c.ImageMagnifySlider, 0, 20);
    v.integer(20221126, c.PdfOrientation, 0, 2);
    v.integer(20221126, c.PdfRotation);
    v.text(20230509, c.StyleTableName);
    v.integer(20230526, c.OuterFrameMode);
    v.real(20230526, c.OuterFrameMargin);
    v.real(20230526, c.OuterFramePercent);
    v.integer(20230526, c.PutFramePlacement);
    v.text(20230612, c.TemplateFolder);
    v.integer(20230612, c.OuterFrameRatio);
}

// The map of the configuration file follows the fields above from this date on.
constexpr int kMapAdded = 20231215;

// Writes every field, one a line.
struct TextWriter {
    std::ostream& Out;
    void integer(int, int value, int = 0, int = 0) { writeInt(Out, value); }
    void real(int, double value, bool = false, double = 0, double = 0) { writeReal(Out, value); }
    void text(int, const std::wstring& value, std::size_t = 0) { writeText(Out, value); }
};

// Reads the fields a version holds, one value each: a value that cannot be
// read, or lies outside the field's range, leaves the field as it was, and
// Whole tells whether every value was there and taken.
struct TextReader {
    Cfg_ValueReader& In;
    int Version;
    std::string Token;
    bool Whole = true;

    bool next(int added) {
        if (Version <= added) return false;
        const bool there = In.Next(Token);
        Whole = Whole && there;
        return there;
    }
    void integer(int added, int& field, int lo = INT_MIN, int hi = INT_MAX) {
        if (next(added)) Whole = Cfg_ParseInt(Token, field, lo, hi) && Whole;
    }
    void real(int added, double& field, bool positive = false, double lo = -HUGE_VAL, double hi = HUGE_VAL) {
        if (!next(added)) return;
        double value = field;
        const bool taken = Cfg_ParseReal(Token, value, positive) && value >= lo && value <= hi;
        if (taken) field = value;
        Whole = taken && Whole;
    }
    void text(int added, std::wstring& field, std::size_t = 0) {
        if (!next(added)) return;
        Whole = Whole && !Token.empty(); // an unreadable line
        Cfg_TokenToText(Token, field);
        Cfg_UnescapeToken(field);
    }
};

// Counts the values a version holds.
struct FieldCounter {
    int Version;
    std::size_t Count = 0;
    void integer(int added, const int&, int = 0, int = 0) { Count += Version > added; }
    void real(int added, const double&, bool = false, double = 0, double = 0) { Count += Version > added; }
    void text(int added, const std::wstring&, std::size_t = 0) { Count += Version > added; }
};

// The file's version, or the fallback when it cannot be read (and then
// whole becomes false).
int readVersion(Cfg_ValueReader& in, int fallback, bool& whole) {
    std::string token;
    int version = fallback;
    if (!in.Next(token) || !parseVersion(token, version)) {
        version = fallback;
        whole = false;
    }
    return version;
}

} // namespace

// ---- settings block -----------------------------------------------------------

bool Dwg_PlotSetting::ReadText(Cfg_ValueReader& in, int fallbackVersion) {
    bool whole = true;
    TextReader reader{in, readVersion(in, fallbackVersion, whole), {}};
    visitSettingFields(*this, reader);
    AutoDetectScale = 0;
    return whole && reader.Whole;
}

void Dwg_PlotSetting::WriteText(std::ostream& out) const {
    writeInt(out, App_Version);
    TextWriter writer{out};
    visitSettingFields(*this, writer);
}

// ---- configuration file ---------------------------------------------------------

namespace {

// The number of alias pairs that follow the alias count. The stored count is
// taken when the values after its pairs have the layout of the file's
// version; a count that is damaged or does not fit the file is replaced by
// the one that does, so that the values after the aliases stay in place. No
// count exceeds what the file holds.
std::size_t aliasPairs(const Cfg_ValueReader& in, const std::string& countToken, int version) {
    FieldCounter counter{version};
    visitConfigFields(ZUzuz_Config, counter);
    const std::size_t fixed = counter.Count;
    const std::size_t rest = in.Remaining();
    const bool mapFollows = version > kMapAdded;
    // With a map the file ends with its count and its pairs, which makes the
    // layout exact; without one the file may hold values no reader takes.
    auto fits = [&](std::size_t pairs) {
        const std::size_t used = 2 * pairs + fixed;
        if (used > rest) return false;
        if (!mapFollows) return true;
        int entries = 0;
        return used < rest && Cfg_ParseInt(in.Peek(used), entries, 0) &&
               used + 1 + 2 * std::size_t(entries) == rest;
    };
    int stored = 0;
    const bool readable = Cfg_ParseInt(countToken, stored, 0);
    if (readable && std::size_t(stored) <= rest / 2 && fits(std::size_t(stored))) return std::size_t(stored);
    const std::size_t needed = fixed + (mapFollows ? 1 : 0);
    // A file cut within the aliases: the pairs it still holds, the last one
    // perhaps without its name.
    if (rest < needed) return readable ? std::min(std::size_t(stored), (rest + 1) / 2) : 0;
    const std::size_t most = (rest - needed) / 2;
    if (!mapFollows) return most;
    // The count nearest the stored one with which the file fits.
    std::size_t best = most + 1;
    for (std::size_t pairs = 0; pairs <= most; ++pairs) {
        if (!fits(pairs)) continue;
        const auto distance = [&](std::size_t n) {
            return readable ? (n > std::size_t(stored) ? n - stored : stored - n) : n;
        };
        if (best > most || distance(pairs) < distance(best)) best = pairs;
    }
    if (best <= most) return best;
    return readable ? std::min(std::size_t(stored), most) : most;
}

} // namespace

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
    Cfg_ValueReader in(file.stream());
    file.close();

    // Whether the file was read whole: every value there and taken, nothing
    // after the last one.
    bool whole = !in.Cut();
    const int version = readVersion(in, App_Version, whole);
    whole = Defaults.ReadText(in, version) && whole;

    std::string token;
    whole = in.Next(token) && whole;
    const std::size_t pairs = aliasPairs(in, token, version);
    int storedPairs = 0;
    whole = Cfg_ParseInt(token, storedPairs, 0) && std::size_t(storedPairs) == pairs && whole;
    for (std::size_t i = 0; i < pairs; ++i) {
        int number = 0;
        std::wstring name;
        in.Next(token);
        const bool numbered = Cfg_ParseInt(token, number, 1, 20);
        in.Next(token);
        Cfg_TokenToText(token, name); // aliases are stored without escaping
        if (numbered && !name.empty()) {
            AliasNumbers.push_back(number);
            AliasNames.push_back(name);
        } else {
            whole = false;
        }
    }

    TextReader reader{in, version, {}};
    visitConfigFields(*this, reader);
    const bool mapFollows = version > kMapAdded && in.Next(token);
    if (version > kMapAdded && !mapFollows) whole = false;
    if (mapFollows) {
        // The map ends the file: a damaged count takes the pairs that are there.
        int stored = 0;
        const std::size_t held = in.Remaining() / 2;
        const bool counted = Cfg_ParseInt(token, stored, 0);
        whole = counted && std::size_t(stored) <= held && whole;
        const std::size_t entries = counted ? std::min(std::size_t(stored), held) : held;
        for (std::size_t i = 0; i < entries; ++i) {
            std::wstring key, value;
            reader.text(0, key);
            reader.text(0, value);
            if (!key.empty() && !value.empty()) {
                ValueMap.Keys.push_back(key);
                ValueMap.Values.push_back(value);
            }
        }
    }

    if (SignLibraryPath.empty()) SignLibraryPath = signDefault;
    if (StampLibraryPath.empty()) StampLibraryPath = stampDefault;
    if (TemplateFolder.empty()) TemplateFolder = templateDefault;

    // The unload saves the configuration whole: a file not read whole is
    // kept aside first.
    if (!(whole && reader.Whole && in.Remaining() == 0))
        Cfg_ReportDamagedFile(Cfg_ConfigPath(), -1, Cfg_KeepUnreadFile(Cfg_ConfigPath()));
}

void ZUzuz_Config::Save(bool report) {
    Cfg_OutFile file(Cfg_ConfigPath());
    std::ostream& out = file.Stream();
    writeInt(out, App_Version);
    Defaults.WriteText(out);

    // An alias is one raw token: blanks and control characters would split
    // it and shift every later value, so they are left out, and an alias
    // with nothing else is not written.
    std::vector<std::pair<int, std::wstring>> aliases;
    for (std::size_t i = 0; i < std::min(AliasNumbers.size(), AliasNames.size()); ++i) {
        std::wstring name = AliasNames[i];
        Txt_RemoveBlanksAndControls(name);
        if (!name.empty()) aliases.emplace_back(AliasNumbers[i], std::move(name));
    }
    writeInt(out, static_cast<int>(aliases.size()));
    for (const auto& [number, name] : aliases) {
        writeInt(out, number);
        Cfg_WriteString(out, name);
        out << Cfg_Eol;
    }

    TextWriter writer{out};
    visitConfigFields(*this, writer);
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
    Cfg_ValueReader in(file.stream());
    file.close();
    std::string token;
    int version = 0;
    bool whole = in.Next(token) && parseVersion(token, version); // the version, not used
    for (int* flag : {&FirstStartDone, &ScaleAdjustedOne, &ScaleAdjustedMost})
        whole = in.Next(token) && Cfg_ParseInt(token, *flag) && whole;
    // The flags are written back whole: a file not read whole is kept aside first.
    if (!whole || in.Remaining() > 0 || in.Cut())
        Cfg_ReportDamagedFile(Cfg_IniPath(), -1, Cfg_KeepUnreadFile(Cfg_IniPath()));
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

constexpr int kCodeInt = 90;
constexpr int kCodeReal = 40;
constexpr int kCodeText = 1;

// Appends every field as an item of its group code.
struct ItemWriter {
    cad::ResBuf*& Cur;
    bool Built = true;
    void integer(int, int value, int = 0, int = 0) { Built = Built && Cad_RbAppendInt(Cur, value); }
    void real(int, double value, bool = false, double = 0, double = 0) { Built = Built && Cad_RbAppendDouble(Cur, value); }
    void text(int, const std::wstring& value, std::size_t chars = Cad_RbTextChars) {
        Built = Built && Cad_RbAppendString(Cur, Cfg_EscapeToken(value), chars);
    }
};

// The group codes of the fields a version holds.
struct CodeCollector {
    int Version;
    std::vector<int> Codes;
    void integer(int added, const int&, int = 0, int = 0) { add(added, kCodeInt); }
    void real(int added, const double&, bool = false, double = 0, double = 0) { add(added, kCodeReal); }
    void text(int added, const std::wstring&, std::size_t = 0) { add(added, kCodeText); }
    void add(int added, int code) {
        if (Version > added) Codes.push_back(code);
    }
};

// Takes, for each field the version holds, the item the alignment gave it:
// only an item of the field's group code and range; otherwise the field keeps
// its value.
struct ItemReader {
    int Version;
    const std::vector<const cad::ResBuf*>& ItemOf; // per field; null: none
    std::size_t Field = 0;

    const cad::ResBuf* item(int added, int code) {
        if (Version <= added) return nullptr;
        const cad::ResBuf* rb = Field < ItemOf.size() ? ItemOf[Field] : nullptr;
        ++Field;
        return rb && rb->restype == code ? rb : nullptr;
    }
    void integer(int added, int& field, int lo = INT_MIN, int hi = INT_MAX) {
        if (const cad::ResBuf* rb = item(added, kCodeInt))
            if (rb->integer >= lo && rb->integer <= hi) field = static_cast<int>(rb->integer);
    }
    void real(int added, double& field, bool positive = false, double lo = -HUGE_VAL, double hi = HUGE_VAL) {
        if (const cad::ResBuf* rb = item(added, kCodeReal))
            if (std::isfinite(rb->real) && (!positive || rb->real > 0.0) && rb->real >= lo && rb->real <= hi)
                field = rb->real;
    }
    void text(int added, std::wstring& field, std::size_t = 0) {
        if (const cad::ResBuf* rb = item(added, kCodeText)) {
            field = rb->str;
            Cfg_UnescapeToken(field);
        }
    }
};

// Lines the items up with the fields by their group codes: the fewest items
// missing, extra or of the wrong code, an item going to the earliest field it
// can. Items after the last field are free (a later version's). The result
// holds, per field, its item or null.
std::vector<const cad::ResBuf*> alignItems(const std::vector<int>& codes,
                                           const std::vector<const cad::ResBuf*>& items) {
    const std::size_t n = codes.size(), m = items.size();
    // cost[i][j]: the least mismatches of fields i.. against items j..
    std::vector<std::vector<std::size_t>> cost(n + 1, std::vector<std::size_t>(m + 1, 0));
    for (std::size_t i = n; i-- > 0;) {
        cost[i][m] = n - i;
        for (std::size_t j = m; j-- > 0;) {
            const std::size_t take = cost[i + 1][j + 1] + (codes[i] == items[j]->restype ? 0 : 1);
            cost[i][j] = std::min({take, cost[i + 1][j] + 1, cost[i][j + 1] + 1});
        }
    }
    std::vector<const cad::ResBuf*> itemOf(n, nullptr);
    std::size_t i = 0, j = 0;
    while (i < n && j < m) {
        const std::size_t take = cost[i + 1][j + 1] + (codes[i] == items[j]->restype ? 0 : 1);
        if (cost[i][j] == take) {
            itemOf[i++] = items[j++];
        } else if (cost[i][j] == cost[i + 1][j] + 1) {
            ++i; // the field's item is missing
        } else {
            ++j; // an item too many
        }
    }
    return itemOf;
}

void readSettingItems(Dwg_PlotSetting& s, const cad::ResBuf* chain) {
    if (!chain) return;
    // The first item is the version; one that is not a version stands for
    // the current one.
    int version = App_Version;
    if (chain->restype == kCodeInt && chain->integer >= kFirstVersion && chain->integer <= kLastVersion)
        version = static_cast<int>(chain->integer);
    CodeCollector codes{version, {}};
    visitSettingFields(s, codes);
    // Items far beyond the last field are never a field's.
    const std::size_t limit = codes.Codes.size() + 64;
    std::vector<const cad::ResBuf*> items;
    for (const cad::ResBuf* rb = chain->next; rb && items.size() < limit; rb = rb->next) items.push_back(rb);
    const std::vector<const cad::ResBuf*> itemOf = alignItems(codes.Codes, items);
    ItemReader reader{version, itemOf};
    visitSettingFields(s, reader);
    s.AutoDetectScale = 0;
}

// The item chain of the xrecord, with the current version. Null when a cell
// could not be made.
cad::ResBufChain buildSettingItems(const Dwg_PlotSetting& s) {
    cad::ResBuf* cur = nullptr;
    if (!Cad_RbAppendInt(cur, App_Version)) return nullptr;
    cad::ResBufChain chain(cur);
    ItemWriter writer{cur};
    visitSettingFields(s, writer);
    if (!writer.Built) return nullptr;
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
