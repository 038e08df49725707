#include "sign/library_file.h"

#include "sign/sign_number.h"

#include "core/settings_storage.h"

#include "cad/command_line.h"

#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// Bytes from the stream's position to its end (0 when it cannot be told).
std::uint64_t bytesToEnd(std::streambuf* in) {
    const auto here = in->pubseekoff(0, std::ios::cur, std::ios::in);
    const auto end = in->pubseekoff(0, std::ios::end, std::ios::in);
    if (here == std::streampos(-1) || end == std::streampos(-1)) return 0;
    in->pubseekpos(here, std::ios::in);
    return end > here ? static_cast<std::uint64_t>(end - here) : 0;
}

bool isBlank(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// No number the writers write comes near this length: a longer token is no number.
constexpr std::size_t kNumberBytes = 32;
// The reader keeps at most 511 bytes of a name; Cfg_TokenToText cuts at whole
// characters, for which it looks at the byte after the last it keeps.
constexpr std::size_t kNameBytes = 512;

template <class T> bool parseWhole(const std::string& token, T& value) {
    const char* end = token.data() + token.size();
    const auto [at, error] = std::from_chars(token.data(), end, value);
    return !token.empty() && error == std::errc() && at == end;
}

// Items of `unit` bytes (or tokens of at least one byte with a blank between)
// that fit in `left` bytes.
bool countFits(int value, std::uint64_t unit, std::uint64_t left) {
    return value >= 0 && std::uint64_t(value) * unit <= left;
}

} // namespace

// ---- text ---------------------------------------------------------------------

Sign_TextReader::Sign_TextReader(std::istream& in) : In(in.rdbuf()), Left(bytesToEnd(In)) {}

bool Sign_TextReader::Token(std::string& token, std::size_t keep) {
    token.clear();
    using Traits = std::char_traits<char>;
    const auto next = [this] {
        In->sbumpc();
        if (Left > 0) --Left;
        return In->sgetc();
    };
    int c = In->sgetc();
    while (c != Traits::eof() && isBlank(c)) c = next();
    while (c != Traits::eof() && !isBlank(c)) {
        if (token.size() < keep) token.push_back(static_cast<char>(c));
        c = next();
    }
    return !token.empty();
}

bool Sign_TextReader::Int(int& value) {
    std::string token;
    return Token(token, kNumberBytes) && token.size() < kNumberBytes && parseWhole(token, value);
}

bool Sign_TextReader::Real(double& value) {
    std::string token;
    return Token(token, kNumberBytes) && token.size() < kNumberBytes && parseWhole(token, value) &&
           std::isfinite(value);
}

bool Sign_TextReader::Count(int& value, int tokens) {
    // n items of t tokens are at least 2nt - 1 bytes: a byte a token and a
    // blank between two.
    return Int(value) && countFits(value, 2 * std::uint64_t(tokens), Left + 1);
}

bool Sign_TextReader::AtEnd() {
    std::string token;
    return !Token(token, 1);
}

bool Sign_TextReader::Name(std::wstring& value) {
    std::string token;
    if (!Token(token, kNameBytes)) return false;
    std::wstring text;
    Cfg_TokenToText(token, text);
    Cfg_UnescapeToken(text);
    value = std::move(text);
    return true;
}

// ---- binary -------------------------------------------------------------------

Sign_BinaryReader::Sign_BinaryReader(std::istream& in) : In(in.rdbuf()), Left(bytesToEnd(In)) {}

bool Sign_BinaryReader::Bytes(std::string& value, std::size_t n) {
    if (n > Left) return false;
    value.resize(n);
    const auto got = In->sgetn(value.data(), static_cast<std::streamsize>(n));
    if (got != static_cast<std::streamsize>(n)) {
        Left = 0;
        return false;
    }
    Left -= n;
    return true;
}

bool Sign_BinaryReader::Little(std::uint64_t& value, std::size_t n) {
    std::string b;
    if (!Bytes(b, n)) return false;
    value = 0;
    for (std::size_t i = n; i-- > 0;) value = (value << 8) | static_cast<unsigned char>(b[i]);
    return true;
}

bool Sign_BinaryReader::Int(int& value) {
    std::uint64_t u = 0;
    if (!Little(u, 4)) return false;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(u));
    return true;
}

bool Sign_BinaryReader::Real(double& value) {
    std::uint64_t u = 0;
    if (!Little(u, 8)) return false;
    double d = 0.0;
    std::memcpy(&d, &u, sizeof d);
    if (!std::isfinite(d)) return false;
    value = d;
    return true;
}

bool Sign_BinaryReader::Count(int& value, int bytes) {
    return Int(value) && countFits(value, std::uint64_t(bytes), Left);
}

// ---- questions and reports ------------------------------------------------------

bool Sign_AskKeepEntries(const std::wstring& question) {
    return ui::messageBox(ui::mainWindow(), question, L"Korvix", ui::MB_YESNO | ui::MB_ICONQUESTION) ==
           ui::IDYES;
}

void Sign_ReportLoad(Sign_LoadResult result, const std::wstring& path, int kept, const std::wstring& copy) {
    if (result == Sign_LoadResult::damaged)
        Cfg_ReportDamagedFile(path, kept, copy);
    else if (result == Sign_LoadResult::needsKey)
        cad::printMessage(L"\n文件 < " + path + L" > 含有授权码，缺少可用的密钥文件，未读入。" +
                          Cfg_KeptAsideText(copy) + L"\n");
}

Sign_LoadResult Sign_CheckCanRead(int stored) {
    return Sign_CanStoreNumber(stored) ? Sign_LoadResult::read : Sign_LoadResult::needsKey;
}

Sign_LoadResult Sign_DecodeCode(int stored, int& code) {
    if (!Sign_CanStoreNumber(stored)) return Sign_LoadResult::needsKey;
    const int decoded = Sign_DecodeNumber(stored);
    if (decoded < 0 || decoded > Sign_LargestCode) return Sign_LoadResult::damaged;
    code = decoded;
    return Sign_LoadResult::read;
}

bool Sign_CheckCanStore(bool holdsCodes) {
    if (!holdsCodes || Sign_HasKey()) return true;
    Sign_ReportNoKey();
    return false;
}
