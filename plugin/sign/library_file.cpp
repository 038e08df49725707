#include "sign/library_file.h"

#include "sign/sign_number.h"

#include "core/settings_storage.h"

#include "cad/command_line.h"

#include "ui/common_dialogs.h"
#include "ui/wnd.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>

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

void Sign_ReportImport(Sign_LoadResult result, const std::wstring& path) {
    if (result == Sign_LoadResult::damaged)
        cad::printMessage(L"\n文件 < " + path + L" > 已损坏，未导入，库中原有内容未变。\n");
    else if (result == Sign_LoadResult::needsKey)
        cad::printMessage(L"\n文件 < " + path + L" > 含有授权码，缺少可用的密钥文件，未导入，库中原有内容未变。\n");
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

// ---- order by name ----------------------------------------------------------------
//
// Names that no other entry holds come where any sort puts them. What the
// exchange sort decides is the order among entries of one name, and that
// depends only on where the entries of greater names (G), of that name (E) and
// of smaller names (L) stand as the passes go. Pass j brings the greatest
// entry of places 0 ... j to place j, its last; it moves along the records of
// places 0 ... j - 1 above the entry at j, each record taking the place of the
// next one. Seen for one name:
// - an entry at j that is G stays;
// - an entry at j that is E goes to the first G and that G's entry (or a
//   greater one) to j; with no G it stays;
// - an entry at j that is L: the first entry that is not L, when it is G, goes
//   to j (through greater records) and the L takes its place; when it is E,
//   it goes to the first G, whose entry goes on to j, or to j itself when
//   there is no G.
// So the places holding G are only ever taken from the front (the first) or
// the back (when the pass reaches them), the E entries move to the place of
// the first G, and an E entry is placed for good when it is brought to j. One
// walk over the places per name held more than once gives that name's order.
std::vector<std::size_t> Sign_ExchangeSortOrder(const std::vector<const std::wstring*>& names) {
    const std::size_t n = names.size();
    std::vector<std::size_t> sorted(n);
    for (std::size_t i = 0; i < n; ++i) sorted[i] = i;
    std::sort(sorted.begin(), sorted.end(), [&names](std::size_t a, std::size_t b) {
        const int c = names[a]->compare(*names[b]);
        return c != 0 ? c < 0 : a < b;
    });
    // The rank of each entry's name among the distinct names.
    std::vector<std::size_t> rank(n);
    for (std::size_t k = 0; k < n; ++k)
        rank[sorted[k]] = k > 0 && *names[sorted[k]] == *names[sorted[k - 1]] ? rank[sorted[k - 1]] : k;

    std::vector<std::size_t> order(sorted);
    for (std::size_t first = 0; first < n;) {
        std::size_t last = first + 1;
        while (last < n && rank[sorted[last]] == rank[sorted[first]]) ++last;
        if (last - first > 1) {
            const std::size_t name = rank[sorted[first]];
            std::vector<std::size_t> greater; // places of G entries, ascending
            std::set<std::pair<std::size_t, std::size_t>> equal; // (place, entry) of E entries
            for (std::size_t i = 0; i < n; ++i) {
                if (rank[i] > name) greater.push_back(i);
                if (rank[i] == name) equal.emplace(i, i);
            }
            std::size_t front = 0, back = greater.size(); // G places left: [front, back)
            for (std::size_t j = n - 1; j >= 1; --j) {
                if (front < back && greater[back - 1] == j) {
                    --back;
                    continue;
                }
                const bool anyG = front < back;
                if (!equal.empty() && std::prev(equal.end())->first == j) {
                    const std::size_t entry = std::prev(equal.end())->second;
                    equal.erase(std::prev(equal.end()));
                    if (anyG)
                        equal.emplace(greater[front++], entry);
                    else
                        order[j] = entry;
                    continue;
                }
                if (equal.empty() || (anyG && greater[front] < equal.begin()->first)) {
                    if (anyG) ++front;
                    continue;
                }
                const std::size_t entry = equal.begin()->second;
                equal.erase(equal.begin());
                if (anyG)
                    equal.emplace(greater[front++], entry);
                else
                    order[j] = entry;
            }
            for (const auto& [place, entry] : equal) order[place] = entry;
        }
        first = last;
    }
    return order;
}
