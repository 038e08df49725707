// The frame library file: reading with its version gates, writing through the
// configuration's safe writer, import, export and the numbering write-back.
#include "frames/tk_library.h"

#include "core/commands.h"
#include "core/config.h"
#include "core/file_helpers.h"
#include "core/settings_storage.h"

#include "cad/command_line.h"
#include "os/file_stream.h"

#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <locale>
#include <string>
#include <unordered_set>

namespace {

// Versions from which a stored definition holds the plot range, the dynamic
// flag and the fourth stamp range.
constexpr int kDefinitionPlotRange = 20200629;
constexpr int kDefinitionDynamicFlag = 20200726;
constexpr int kDefinitionFourthStamp = 20220607;
// Versions after which the library holds the default rule and separator, and
// the paper-naming style and extra value.
constexpr int kLibraryRuleAndSeparator = 20210124;
constexpr int kLibraryPaperNameStyle = 20210907;

// ---- values ---------------------------------------------------------------
// Each value is one whitespace-separated token. A token that is no whole
// number of the type ends the reading: the stream fails, so every later value
// keeps what it held.

bool parseToken(const std::string& token, int& value) {
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end;
}

bool parseToken(const std::string& token, double& value) {
    const char* end = token.data() + token.size();
    const auto [ptr, ec] = std::from_chars(token.data(), end, value);
    return ec == std::errc() && ptr == end && std::isfinite(value);
}

// No stored number comes near this length; a token that reaches it is refused
// whole rather than read in pieces.
constexpr std::size_t kMaxNumberBytes = 64;

template <class T> bool readNumber(std::istream& in, T& target) {
    std::string token;
    T value{};
    if (!os::readToken(in, token, kMaxNumberBytes) || token.size() == kMaxNumberBytes ||
        !parseToken(token, value)) {
        in.setstate(std::ios::failbit);
        return false;
    }
    target = value;
    return true;
}

void readText(std::istream& in, std::wstring& target) {
    std::wstring token;
    Cfg_ReadToken(in, token);
    if (!in) return;
    Cfg_UnescapeToken(token);
    target = std::move(token);
}

// Min x, min y, max x, max y; a box the extents type refuses (a minimum above
// its maximum) is the zero box.
void readRange(std::istream& in, cad::Extents3d& range) {
    double v[4] = {0, 0, 0, 0};
    for (double& value : v)
        if (!readNumber(in, value)) return;
    cad::Extents3d read;
    if (!read.set({v[0], v[1], 0.0}, {v[2], v[3], 0.0})) read = cad::Extents3d();
    range = read;
}

void writeValue(std::ostream& out, int value) {
    out << value << Cfg_Eol;
}
void writeValue(std::ostream& out, double value) {
    out << value << Cfg_Eol;
}
void writeValue(std::ostream& out, const std::wstring& value) {
    Cfg_WriteString(out, Cfg_EscapeToken(value));
    out << Cfg_Eol;
}
void writeRange(std::ostream& out, const cad::Extents3d& range) {
    writeValue(out, range.minPoint().x);
    writeValue(out, range.minPoint().y);
    writeValue(out, range.maxPoint().x);
    writeValue(out, range.maxPoint().y);
}

// A count, then that many values. The count is not trusted: a value that
// cannot be read ends the array.
template <class T> void readArray(std::istream& in, std::vector<T>& values) {
    values.clear();
    int count = 0;
    readNumber(in, count);
    for (int i = 0; i < count; ++i) {
        T value{};
        if (!readNumber(in, value)) break;
        values.push_back(value);
    }
}

template <class T> void writeArray(std::ostream& out, const std::vector<T>& values) {
    writeValue(out, static_cast<int>(values.size()));
    for (const T& value : values) writeValue(out, value);
}

// Keeps the catalogue columns usable together: both arrays cut to the shorter
// length, then every column whose type is outside 0-8 or repeats an earlier
// type dropped with its width.
void mendColumns(std::vector<double>& widths, std::vector<int>& types) {
    const std::size_t count = std::min(widths.size(), types.size());
    std::vector<double> keptWidths;
    std::vector<int> keptTypes;
    bool seen[TkLib_ColumnTypeCount] = {};
    for (std::size_t i = 0; i < count; ++i) {
        const int type = types[i];
        if (type < 0 || type >= TkLib_ColumnTypeCount || seen[type]) continue;
        seen[type] = true;
        keptWidths.push_back(widths[i]);
        keptTypes.push_back(type);
    }
    widths = std::move(keptWidths);
    types = std::move(keptTypes);
}

// The naming-rule dialog offers 1 to 5 digits; a damaged file's count (a huge
// one would make every numbered name that long) falls back to the default.
void readDigits(std::istream& in, int& digits) {
    if (readNumber(in, digits) && (digits < 1 || digits > 5)) digits = 2;
}

} // namespace

// ---- records --------------------------------------------------------------

void TK_Customization::Read(std::istream& in, int version) {
    readText(in, ExtraText);
    readText(in, BlockName);
    readText(in, NamingRule);
    readNumber(in, BlockRotation);
    readNumber(in, BlockScale);
    readNumber(in, Paper.LongSide);
    readNumber(in, Paper.ShortSide);
    Paper.Standard = false;
    readRange(in, FrameRange);
    for (cad::Extents3d& range : FieldRanges) readRange(in, range);
    for (int stamp = 0; stamp < 3; ++stamp) readRange(in, StampRanges[std::size_t(stamp)]);
    readDigits(in, NumberDigits);
    readNumber(in, SortPriority);
    if (version >= kDefinitionPlotRange) readRange(in, PlotRange);
    if (version >= kDefinitionDynamicFlag) readNumber(in, IsDynamicBlock);
    if (version >= kDefinitionFourthStamp) readRange(in, StampRanges[3]);
}

void TK_Customization::Write(std::ostream& out) const {
    writeValue(out, ExtraText);
    writeValue(out, BlockName);
    writeValue(out, NamingRule);
    writeValue(out, BlockRotation);
    writeValue(out, BlockScale);
    writeValue(out, Paper.LongSide);
    writeValue(out, Paper.ShortSide);
    writeRange(out, FrameRange);
    for (const cad::Extents3d& range : FieldRanges) writeRange(out, range);
    for (int stamp = 0; stamp < 3; ++stamp) writeRange(out, StampRanges[std::size_t(stamp)]);
    writeValue(out, NumberDigits);
    writeValue(out, SortPriority);
    writeRange(out, PlotRange);
    writeValue(out, IsDynamicBlock);
    writeRange(out, StampRanges[3]);
}

void Catalogue_Text::Read(std::istream& in) {
    readText(in, StyleName);
    readText(in, FontFile);
    readText(in, BigFontFile);
    readNumber(in, StyleHeight);
    readNumber(in, StyleWidthFactor);
    readNumber(in, StyleShapeFile);
    readNumber(in, TextHeight);
    readNumber(in, TextWidthFactor);
    readNumber(in, TextColor);
    readText(in, LayerName);
    readNumber(in, LayerColor);
    readText(in, LayerLinetype);
    readNumber(in, LayerLineweight);
}

void Catalogue_Text::Write(std::ostream& out) const {
    writeValue(out, StyleName);
    writeValue(out, FontFile);
    writeValue(out, BigFontFile);
    writeValue(out, StyleHeight);
    writeValue(out, StyleWidthFactor);
    writeValue(out, StyleShapeFile);
    writeValue(out, TextHeight);
    writeValue(out, TextWidthFactor);
    writeValue(out, TextColor);
    writeValue(out, LayerName);
    writeValue(out, LayerColor);
    writeValue(out, LayerLinetype);
    writeValue(out, LayerLineweight);
}

// ---- the library ----------------------------------------------------------

int TK_Library::Read(std::istream& in, bool merge) {
    int version = 0;
    readNumber(in, version);
    if (!merge) {
        Clear();
    } else if (!Definitions.empty() && ui::messageBox(ui::mainWindow(), L"原图框信息是否保留 ？", L"Korvix",
                                                      ui::MB_YESNO | ui::MB_ICONQUESTION) != ui::IDYES) {
        Clear();
    }

    // Every definition read costs at least one token, so a damaged count
    // cannot make more definitions than the file holds values.
    int count = 0;
    readNumber(in, count);
    int read = 0;
    // A definition whose block name the library already holds, ignoring case
    // (also one read before it from this file), is dropped.
    std::unordered_set<std::wstring> held;
    held.reserve(Definitions.size());
    for (const auto& definition : Definitions) held.insert(TkLib_NameKey(definition->BlockName));
    for (int i = 0; i < count && in; ++i) {
        auto definition = std::make_shared<TK_Customization>();
        definition->Read(in, version);
        if (in) ++read;
        if (held.insert(TkLib_NameKey(definition->BlockName)).second) Definitions.push_back(std::move(definition));
    }

    CatalogueText.Read(in);
    if (CatalogueText.LayerColor <= 0) {
        CatalogueText.LayerColor = 1;
        CatalogueText.LayerLinetype = L"Continuous";
        CatalogueText.LayerLineweight = -3;
    }
    readNumber(in, CatalogueBorders);
    readNumber(in, CatalogueRowHeight);

    readArray(in, CatalogueColumnWidths);
    readArray(in, CatalogueColumnTypes);
    mendColumns(CatalogueColumnWidths, CatalogueColumnTypes);

    readNumber(in, NumberInName);
    readText(in, NumberPrefix);
    readNumber(in, NumberStart);
    readText(in, NumberSuffix);
    readDigits(in, NumberDigits);
    for (int& centre : CentreFields) readNumber(in, centre);
    if (version > kLibraryRuleAndSeparator) {
        readText(in, DefaultNamingRule);
        readText(in, TitleSeparator);
    }
    if (version > kLibraryPaperNameStyle) {
        readNumber(in, PaperNameStyle);
        readNumber(in, ExtraValue);
    }
    // Read whole: every value read, and nothing but blanks after the last.
    if (!in) return read;
    in >> std::ws;
    return in.peek() == std::char_traits<char>::eof() ? -1 : read;
}

void TK_Library::Write(std::ostream& out) const {
    writeValue(out, App_Version);
    writeValue(out, static_cast<int>(Definitions.size()));
    for (const auto& definition : Definitions) definition->Write(out);
    CatalogueText.Write(out);
    writeValue(out, CatalogueBorders);
    writeValue(out, CatalogueRowHeight);
    writeArray(out, CatalogueColumnWidths);
    writeArray(out, CatalogueColumnTypes);
    writeValue(out, NumberInName);
    writeValue(out, NumberPrefix);
    writeValue(out, NumberStart);
    writeValue(out, NumberSuffix);
    writeValue(out, NumberDigits);
    for (int centre : CentreFields) writeValue(out, centre);
    writeValue(out, DefaultNamingRule);
    writeValue(out, TitleSeparator);
    writeValue(out, PaperNameStyle);
    writeValue(out, ExtraValue);
}

void TK_Library::Load(bool import) {
    std::wstring path = TkLib_LibraryPath();
    if (import && !File_AskOpenPath(L"读取图框信息配置文件...", L"tk", path)) return;
    os::InFile file;
    if (file.open(path) != os::Status::ok) return;
    std::istream& in = file.stream();
    in.imbue(std::locale::classic());
    if (!import) {
        const int read = Read(in, false);
        file.close();
        // What was read of a damaged file may be saved over it: the file is
        // kept aside whole first, and the user told where.
        if (read >= 0) Cfg_ReportDamagedFile(path, read, Cfg_KeepUnreadFile(path));
        return;
    }
    // An import is read into a copy, which replaces the library only when the
    // file was read whole: a damaged one leaves the library as it was (also
    // when the user chose not to keep its definitions). The file is only read.
    class TK_Library imported = *this;
    const int read = imported.Read(in, true);
    file.close();
    if (read >= 0) {
        cad::printMessage(L"\n文件 < " + path + L" > 已损坏，未导入，图框信息未变。\n");
        return;
    }
    *this = std::move(imported);
}

bool TK_Library::Save(bool report, bool exportFile) {
    std::wstring path = TkLib_LibraryPath();
    if (exportFile && !File_AskSavePath(L"保存图框信息配置文件为...", L"图框信息配置文件.tk", L"tk", path))
        return false;
    Cfg_OutFile file(path);
    Write(file.Stream());
    return Cfg_CheckWritten(file, report);
}

void TK_Library::SaveSelections() {
    const int inName = NumberInName;
    const std::wstring prefix = NumberPrefix;
    const int start = NumberStart;
    const std::wstring suffix = NumberSuffix;
    const int digits = NumberDigits;
    Load(false);
    NumberInName = inName;
    NumberPrefix = prefix;
    NumberStart = start;
    NumberSuffix = suffix;
    NumberDigits = digits;
    Save(false, false);
}
