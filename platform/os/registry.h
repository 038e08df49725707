#pragma once
// The registry: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER, each kept as a text file under
// <root>/registry and written through on every change, so that a later process (or the
// next open in this one) sees it. Key and value names match without case and keep the
// spelling they were created with. Subkeys enumerate in name order (without case).

#include "os/status.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace os {

enum class RegRoot { localMachine, currentUser };
enum class RegAccess { read, write }; // write allows reading too
// The 32-bit view sees "SOFTWARE\X" of the local machine as "SOFTWARE\Wow6432Node\X", as a
// 32-bit program does; the native (64-bit) view sees both paths as they are.
enum class RegView { native, wow32 };
enum class RegType { none, sz, expandSz, dword };
// How a string value's size is counted against a buffer: UTF-16 units of 2 bytes (the wide
// calls) or bytes of the ANSI code page (the 8-bit calls); the terminating NUL counts.
enum class RegChars { wide, ansi };

// An open key: a root and a path below it. Copyable; "closing" is letting it go.
class RegKey {
public:
    RegKey() = default;
    bool isOpen() const { return open_; }
    RegRoot root() const { return root_; }
    const std::wstring& path() const { return path_; } // "" for the root itself
    bool writable() const { return access_ == RegAccess::write; }
    void close() { open_ = false; }

private:
    friend struct RegistryAccess;
    bool open_ = false;
    RegRoot root_ = RegRoot::localMachine;
    std::wstring path_;
    RegAccess access_ = RegAccess::read;
};

// Opens the root key itself.
RegKey regRootKey(RegRoot root, RegAccess access = RegAccess::write);

// Opens an existing key below parent ("" opens parent again); notFound when missing.
Status regOpenKey(const RegKey& parent, const std::wstring& subKey, RegAccess access, RegKey& key,
                  RegView view = RegView::native);
Status regOpenKey(RegRoot root, const std::wstring& path, RegAccess access, RegKey& key,
                  RegView view = RegView::native);

// Creates a key with every missing level and opens it for writing; opens it when it exists.
// The parent need not be writable (as on Windows, creating needs rights on the new key).
Status regCreateKey(const RegKey& parent, const std::wstring& subKey, RegKey& key,
                    RegView view = RegView::native);
Status regCreateKey(RegRoot root, const std::wstring& path, RegKey& key, RegView view = RegView::native);

// Deletes a key with its values; notEmpty when it still has subkeys, notFound when missing.
Status regDeleteKey(const RegKey& parent, const std::wstring& subKey, RegView view = RegView::native);

// Number of direct subkeys.
Status regSubKeyCount(const RegKey& key, std::uint32_t& count);

// Name of the index-th subkey; noMoreItems past the end; moreData when the name has
// maxChars characters or more (maxChars counts the terminating NUL, as the Windows call does).
Status regEnumSubKey(const RegKey& key, std::uint32_t index, std::wstring& name, std::size_t maxChars = 256);

struct RegValue {
    RegType type = RegType::none;
    std::wstring text;        // sz, expandSz (not expanded)
    std::uint32_t number = 0; // dword
};

// Reads a value. bufferBytes is the caller's buffer (SIZE_MAX: unlimited); when the data
// does not fit, moreData and value unchanged. neededBytes (optional) receives the data size:
// 4 for a dword, (characters + 1) x 2 or the ANSI bytes + 1 for a string.
Status regQueryValue(const RegKey& key, const std::wstring& name, RegValue& value,
                     std::size_t bufferBytes = SIZE_MAX, RegChars chars = RegChars::wide,
                     std::size_t* neededBytes = nullptr);

// Writes a string (sz or expandSz) or a dword value; accessDenied on a key opened for reading.
Status regSetString(const RegKey& key, const std::wstring& name, const std::wstring& text,
                    RegType type = RegType::sz);
Status regSetDword(const RegKey& key, const std::wstring& name, std::uint32_t number);

} // namespace os
