#include "sign/sign_number.h"

#include "core/app_folders.h"
#include "core/file_helpers.h"

#include "cad/command_line.h"

#include "os/file_stream.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>

namespace {

// M, A, B1, B2, B3, D1, D2 in the order the key file holds them.
struct Key {
    std::int32_t M = 0, A = 0, B1 = 0, B2 = 0, B3 = 0, D1 = 0, D2 = 0;
};

std::optional<Key> keyInUse;

// Signed 32-bit sums and products that wrap around as the machine's do, so
// that a stored value that no key produced decodes to some value without
// undefined behaviour.
std::int32_t wrapAdd(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
std::int32_t wrapSub(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
std::int32_t wrapMul(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}

std::int32_t encode(const Key& k, std::int32_t value) {
    return value == 0 ? 0 : wrapAdd(wrapMul(value, k.M), k.A);
}
std::int32_t decode(const Key& k, std::int32_t value) {
    if (value == 0) return 0;
    return wrapSub(wrapAdd(wrapSub(value, k.B1) / k.D1, k.B2) / k.D2, k.B3);
}

// A key is usable when its numbers are positive, D1 x D2 = M, no code's
// stored value leaves the signed 32-bit range, and every code comes back.
bool usable(const Key& k) {
    for (std::int32_t n : {k.M, k.A, k.B1, k.B2, k.B3, k.D1, k.D2})
        if (n <= 0) return false;
    if (std::int64_t(k.D1) * k.D2 != k.M) return false;
    if (std::int64_t(Sign_LargestCode) * k.M + k.A > INT32_MAX) return false;
    for (std::int32_t c = 1; c <= Sign_LargestCode; ++c)
        if (decode(k, encode(k, c)) != c) return false;
    return true;
}

// The seven numbers and nothing else; none may be longer than a 32-bit
// number's text.
std::optional<Key> readKey(const std::wstring& path) {
    os::InFile file;
    if (file.open(path) != os::Status::ok) return std::nullopt;
    constexpr std::size_t kMaxBytes = 16;
    std::array<std::int32_t, 7> n{};
    std::string token;
    for (std::int32_t& value : n) {
        if (!os::readToken(file.stream(), token, kMaxBytes) || token.size() >= kMaxBytes) return std::nullopt;
        const char* end = token.data() + token.size();
        const auto [at, error] = std::from_chars(token.data(), end, value);
        if (error != std::errc() || at != end) return std::nullopt;
    }
    if (os::readToken(file.stream(), token, kMaxBytes)) return std::nullopt;
    Key k{n[0], n[1], n[2], n[3], n[4], n[5], n[6]};
    if (!usable(k)) return std::nullopt;
    return k;
}

// A missing key file is reported by File_CheckExists; one that exists but
// was refused on the command line (its numbers are never shown).
void reportKeyFile(const std::wstring& path) {
    if (File_CheckExists(path, true))
        cad::printMessage(L"\n文件 < " + path + L" > 有误，签名库和印章库的授权码无法读写。\n");
}

} // namespace

std::wstring Sign_KeyFilePath() {
    return App_PluginFolder + L"\\Korvix.key";
}

void Sign_ReportNoKey() {
    reportKeyFile(Sign_KeyFilePath());
}

bool Sign_LoadKey(const std::wstring& path, bool report) {
    keyInUse = readKey(path);
    if (!keyInUse && report) reportKeyFile(path);
    return keyInUse.has_value();
}

bool Sign_HasKey() {
    return keyInUse.has_value();
}

bool Sign_CanStoreNumber(int value) {
    return value == 0 || keyInUse.has_value();
}

int Sign_EncodeNumber(int value) {
    return keyInUse ? encode(*keyInUse, value) : 0;
}

int Sign_DecodeNumber(int value) {
    return keyInUse ? decode(*keyInUse, value) : 0;
}
