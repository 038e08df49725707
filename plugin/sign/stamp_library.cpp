/*
 * Reads and writes the stamp library's binary file. Every integer is 32 bits, least significant
 * byte first. Each stamp holds a version, a picture byte count and the picture bytes, a name as a
 * count of UTF-16 units followed by the units, width and height as 8-byte reals, the code through
 * the sign_number transform, then date, type and enabled. The whole library is written as version,
 * reserved value, count and entries, and loading and saving go through the shared Sign_LoadLibrary
 * and Sign_SaveLibrary.
 */
#include "sign/stamp_library.h"

#include "sign/sign_number.h"

#include "core/config.h"
#include "core/settings_storage.h"

#include "os/file_stream.h"
#include "os/file_system.h"

#include <climits>
#include <cstdint>
#include <cstring>

Stamp_Library Stamp_GlobalLibrary;

namespace {

// A stamp whose Type lies outside 0 to this value is read as damaged.
constexpr int kLargestType = 4;

// The low n bytes of the number, least significant first.
void putLittle(std::ostream& out, std::uint64_t value, int n) {
    // Byte i takes bits 8i to 8i+7, so putInt with 0x01020304 writes 04 03 02 01.
    for (int i = 0; i < n; ++i) out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}
void putInt(std::ostream& out, std::int32_t value) {
    // Going through uint32_t writes a negative value in two's complement: -1 becomes FF FF FF FF.
    putLittle(out, static_cast<std::uint32_t>(value), 4);
}
void putReal(std::ostream& out, double value) {
    std::uint64_t u = 0;
    std::memcpy(&u, &value, sizeof u);
    putLittle(out, u, 8);
}

// The text as UTF-16 code units (a character beyond the Basic Multilingual
// Plane as its surrogate pair).
std::u16string toUnits(const std::wstring& text) {
    std::u16string units;
    for (wchar_t c : text) {
        const auto cp = static_cast<std::uint32_t>(c);
        // U+1F600 minus 0x10000 is 0xF600. Its top bits 0x3D give D83D and its low ten bits 0x200
        // give DE00.
        if (cp > 0xFFFF && cp <= 0x10FFFF) {
            units.push_back(char16_t(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            // A value above 0x10FFFF cannot be encoded and becomes '?'.
            units.push_back(cp > 0xFFFF ? u'?' : char16_t(cp));
        }
    }
    return units;
}

// Code units back to text; a surrogate pair becomes its one character.
std::wstring fromUnits(const std::string& bytes) {
    std::wstring text;
    // An odd trailing byte is dropped.
    const std::size_t n = bytes.size() / 2;
    for (std::size_t i = 0; i < n; ++i) {
        const auto unit = [&](std::size_t k) {
            return std::uint32_t(static_cast<unsigned char>(bytes[2 * k])) |
                   std::uint32_t(static_cast<unsigned char>(bytes[2 * k + 1])) << 8;
        };
        const std::uint32_t u = unit(i);
        // Only a high unit followed by a low unit is joined, so D83D DE00 gives 0x1F600; a lone
        // surrogate stays as it is.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < n && unit(i + 1) >= 0xDC00 && unit(i + 1) < 0xE000) {
            text.push_back(wchar_t(0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00)));
            ++i;
        } else {
            text.push_back(wchar_t(u));
        }
    }
    return text;
}

// A stored name as it will be stored again: unescaped, each null character
// (which would end the name when it is written) as "?", and the other blanks
// a token cannot hold as spaces. Saving then writes back the name read, and
// no name turns into another one on the way.
std::wstring storableName(std::wstring name) {
    for (wchar_t& c : name)
        if (c == L'\0') c = L'?';
    // Escaping and unescaping once more gives the name a later load of the written token would
    // yield.
    Cfg_UnescapeToken(name);
    std::wstring stored = Cfg_EscapeToken(name);
    Cfg_UnescapeToken(stored);
    return stored;
}

} // namespace

// ---- entries ------------------------------------------------------------------

Sign_LoadResult KX_Stamp::Read(Sign_BinaryReader& in) {
    int version = 0, bytes = 0, units = 0;
    if (!in.Int(version) || !in.Count(bytes, 1) || !in.Bytes(Picture, std::size_t(bytes)) ||
        !in.Count(units, 2))
        return Sign_LoadResult::damaged;
    std::string name;
    // Each unit is two bytes.
    if (!in.Bytes(name, 2 * std::size_t(units))) return Sign_LoadResult::damaged;
    Name = storableName(fromUnits(name));
    int stored = 0;
    if (!in.Real(Width) || !in.Real(Height) || !in.Int(stored)) return Sign_LoadResult::damaged;
    // Any result other than read from the code decode is passed on unchanged.
    if (const Sign_LoadResult r = Sign_DecodeCode(stored, Code); r != Sign_LoadResult::read) return r;
    if (!in.Int(Date) || !in.Int(Type) || !in.Int(Enabled) || Type < 0 || Type > kLargestType)
        return Sign_LoadResult::damaged;
    return Sign_LoadResult::read;
}

void KX_Stamp::Write(std::ostream& out) const {
    putInt(out, App_Version);
    putInt(out, ByteCount());
    out.write(Picture.data(), static_cast<std::streamsize>(Picture.size()));
    // The name is escaped before conversion, so the count written is of the escaped text's units,
    // which the reader doubles into bytes.
    const std::u16string units = toUnits(Cfg_EscapeToken(Name));
    putInt(out, static_cast<std::int32_t>(units.size()));
    for (char16_t u : units) putLittle(out, u, 2);
    putReal(out, Width);
    putReal(out, Height);
    // With no key in use, Sign_EncodeNumber writes 0 for any code.
    putInt(out, Sign_EncodeNumber(Code));
    putInt(out, Date);
    putInt(out, Type);
    putInt(out, Enabled);
}

bool KX_Stamp::LoadPicture(const std::wstring& path) {
    // Clearing first means a failed load leaves no picture.
    Picture.clear();
    std::uint64_t size = 0;
    // Sizes above INT_MAX are refused because the byte count is written as a 32-bit integer, and
    // the size is checked again after reading.
    if (os::fileSize(path, size) != os::Status::ok || size == 0 || size > std::uint64_t(INT_MAX))
        return false;
    std::string bytes;
    if (os::readFile(path, bytes) != os::Status::ok || bytes.empty() || bytes.size() > std::size_t(INT_MAX))
        return false;
    Picture = std::move(bytes);
    return true;
}

bool KX_Stamp::SavePicture(const std::wstring& path) const {
    // An empty picture writes no file.
    if (Picture.empty()) return false;
    return os::writeFile(path, Picture) == os::Status::ok;
}

// ---- the library ----------------------------------------------------------------

Sign_LoadResult Stamp_Library::Load(const std::wstring& path, int merge) {
    return Sign_LoadLibrary<Sign_BinaryReader, KX_Stamp>(
        *this, path, merge, L"原印章库信息是否保留 ？",
        [](const KX_Stamp& e) { return e.Name; });
}

void Stamp_Library::Write(std::ostream& out) const {
    putInt(out, App_Version);
    putInt(out, Sign_StoredReserved(*this));
    putInt(out, static_cast<std::int32_t>(Entries.size()));
    for (const auto& entry : Entries) entry->Write(out);
}

bool Stamp_Library::Save(const std::wstring& path) {
    return Sign_SaveLibrary(*this, path);
}

void Stamp_Library::Clear() {
    Entries.clear();
}

KX_Stamp* Stamp_Library::FindByName(const std::wstring& name) const {
    // The first exact, case-sensitive match is returned. The pointer belongs to Entries and holds
    // only while they are unchanged.
    for (const auto& entry : Entries)
        if (entry->Name == name) return entry.get();
    return nullptr;
}
