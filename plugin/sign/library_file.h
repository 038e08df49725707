// What the signature library ("Sign.kxlib1", text) and the stamp library
// ("Stamp.kxlib2", binary) files share: reading values with every count
// bounded by what the file still holds, the merge question, the reports of a
// damaged file or of one whose codes cannot be read, and the check before a
// library is written.
//
// A library file is an outside file. A reader never trusts a count or a
// length: one that the rest of the file cannot hold, a value that is not a
// number of its kind (a real that is not finite), or the end of the file
// where a value should stand makes the file damaged at that point, and so
// does anything after the last entry. The entries read whole before it are
// kept and the rest is dropped. A library's own file not read whole
// (damaged, or holding codes while no key is in use) is kept aside whole
// before anything can be saved over it (Cfg_KeepUnreadFile), and the report
// names the copy; an imported file is only read, and one not read whole is
// not taken at all.
#pragma once

#include "sign/sign_number.h"

#include "core/settings_storage.h"

#include "os/file_stream.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

// How the reading of a library file ended.
enum class Sign_LoadResult {
    read,      // every entry read
    notOpened, // the file is missing or cannot be opened: nothing read
    damaged,   // the entries before the damage read, the rest dropped
    needsKey,  // the file holds codes and no key is in use: nothing read
};

// Values of a text library file: tokens separated by any white space.
class Sign_TextReader {
public:
    explicit Sign_TextReader(std::istream& in);

    // False when the next token is missing or is no whole number of the type.
    bool Int(int& value);
    bool Real(double& value); // finite only
    // A count of items of which each takes at least `tokens` tokens: false
    // when negative or larger than the rest of the file can hold.
    bool Count(int& value, int tokens);
    // The next token whole, of which at most its first 511 bytes are kept
    // (never half a double-byte character), converted from the ANSI code page
    // and unescaped (Cfg_UnescapeToken).
    bool Name(std::wstring& value);
    // True when nothing but blanks is left.
    bool AtEnd();

private:
    // The next token; at most `keep` of its bytes are kept, the rest of it
    // is passed over. False at the end of the file.
    bool Token(std::string& token, std::size_t keep);

    std::streambuf* In;
    std::uint64_t Left = 0; // bytes not read yet
};

// Values of a binary library file: little-endian 32-bit integers, IEEE 754
// doubles, bytes.
class Sign_BinaryReader {
public:
    explicit Sign_BinaryReader(std::istream& in);

    bool Int(int& value);
    bool Real(double& value); // finite only
    // A count of items of which each takes at least `bytes` bytes: false when
    // negative or larger than the rest of the file can hold.
    bool Count(int& value, int bytes);
    // Exactly n bytes (n already bounded by Count).
    bool Bytes(std::string& value, std::size_t n);
    // True when no byte is left.
    bool AtEnd() const { return Left == 0; }

private:
    // An unsigned little-endian number of n bytes.
    bool Little(std::uint64_t& value, std::size_t n);

    std::streambuf* In;
    std::uint64_t Left = 0;
};

// The question before a library is merged into one that holds entries
// (Yes and No, question icon, caption "Korvix", owned by the host's main
// window). True when the user keeps the library's entries.
bool Sign_AskKeepEntries(const std::wstring& question);

// Command-line reports of a load that did not read the whole file, naming
// where the file was kept aside (copy; empty when it could not be).
void Sign_ReportLoad(Sign_LoadResult result, const std::wstring& path, int kept, const std::wstring& copy);
// Command-line report of an import not taken (damaged, or holding codes while
// no key is in use): the library stays as it was.
void Sign_ReportImport(Sign_LoadResult result, const std::wstring& path);

// Before a library is written: true when every stored value can be stored
// (a library with codes needs a key); otherwise the user is told why not.
bool Sign_CheckCanStore(bool holdsCodes);

// Whether a stored value other than 0 can be read back: needsKey when no key
// is in use.
Sign_LoadResult Sign_CheckCanRead(int stored);
// An authorisation code as stored: needsKey as above, damaged when it
// decodes outside 0..999999, otherwise read with the code.
Sign_LoadResult Sign_DecodeCode(int stored, int& code);

// The order of library entries by name as the libraries always have: an
// exchange sort on the names compared as UTF-16 code units (case matters).
// For j from the last index down to 1 and k from 0 up to j - 1, entries k and
// j swap when the name at k is greater. Entries of equal names may change
// their order, and files rely on the order this gives. The result, for each
// place, is the index of the entry that comes there; it is found without
// the sort's quadratic work (see the source).
std::vector<std::size_t> Sign_ExchangeSortOrder(const std::vector<const std::wstring*>& names);

template <class Entries> void Sign_ExchangeSortByName(Entries& entries) {
    std::vector<const std::wstring*> names;
    names.reserve(entries.size());
    for (const auto& entry : entries) names.push_back(&entry->Name);
    const std::vector<std::size_t> order = Sign_ExchangeSortOrder(names);
    Entries sorted;
    sorted.reserve(entries.size());
    for (std::size_t i : order) sorted.push_back(std::move(entries[i]));
    entries = std::move(sorted);
}

// The reserved value of a library as it is stored: the value read from the
// file while the library's reserved value is still what it decodes to (a
// value no key produced would otherwise change with every save), else the
// encoded reserved value.
template <class Library> int Sign_StoredReserved(const Library& library) {
    return Sign_DecodeNumber(library.ReservedStored) == library.Reserved
               ? library.ReservedStored
               : Sign_EncodeNumber(library.Reserved);
}

// Load of either library (Sign_Library::Load, Stamp_Library::Load): the
// library's Reserved, ReservedStored, Entries and Clear; an entry's Read
// (Reader&); `key` gives what makes two entries alike (the signer number, the
// name): an entry like one the library already holds, or one read before it
// from the same file, is dropped. The file is read whole before anything of
// it is taken, so that a file whose codes cannot be read adds nothing. The
// number of entries is not trusted: entries are read one by one until that
// number or the damage, and nothing is made for entries the file does not
// hold.
//
// Merge flag 0 reads the library's own file: the library is emptied first,
// and of a file not read whole the entries before the damage are kept, the
// file being kept aside whole since a save will replace it. Merge flag 1 is
// an import: the user is asked whether the entries held are kept, and they
// go only once the file has been read whole; a file that cannot be opened or
// read whole changes nothing, and is only read (nothing is written beside it).
template <class Reader, class Entry, class Library, class Key>
Sign_LoadResult Sign_LoadLibrary(Library& library, const std::wstring& path, int merge,
                                 const std::wstring& question, Key key) {
    const bool import = merge != 0;
    bool keep = import;
    if (import && !library.Entries.empty()) keep = Sign_AskKeepEntries(question);
    if (!import) library.Clear();

    os::InFile file;
    if (file.open(path) != os::Status::ok) return Sign_LoadResult::notOpened;
    Reader in(file.stream());
    int version = 0, reserved = 0, count = 0;
    const bool header = in.Int(version) && in.Int(reserved) && in.Int(count) && count >= 0;
    Sign_LoadResult result = header ? Sign_CheckCanRead(reserved) : Sign_LoadResult::damaged;
    std::vector<std::unique_ptr<Entry>> read;
    for (int i = 0; i < count && result == Sign_LoadResult::read; ++i) {
        auto entry = std::make_unique<Entry>();
        result = entry->Read(in);
        if (result == Sign_LoadResult::read) read.push_back(std::move(entry));
    }
    if (result == Sign_LoadResult::read && !in.AtEnd()) result = Sign_LoadResult::damaged;
    file.close();
    if (import) {
        if (result != Sign_LoadResult::read) {
            Sign_ReportImport(result, path);
            return result;
        }
        if (!keep) library.Clear();
    } else if (result != Sign_LoadResult::read) {
        Sign_ReportLoad(result, path, static_cast<int>(read.size()), Cfg_KeepUnreadFile(path));
        if (result == Sign_LoadResult::needsKey) return result;
    }

    if (header) {
        library.Reserved = Sign_DecodeNumber(reserved);
        library.ReservedStored = reserved;
    }
    std::unordered_set<std::decay_t<decltype(key(*read.front()))>> held;
    held.reserve(library.Entries.size() + read.size());
    for (const auto& entry : library.Entries) held.insert(key(*entry));
    for (auto& entry : read)
        if (held.insert(key(*entry)).second) library.Entries.push_back(std::move(entry));
    return result;
}

// Save of either library: sorted by name, then written in full beside the
// file, which it replaces only when all of it was written. A library with
// codes and no key in use is not written. True when written; a failure is
// reported.
template <class Library> bool Sign_SaveLibrary(Library& library, const std::wstring& path) {
    Sign_ExchangeSortByName(library.Entries);
    bool codes = library.Reserved != 0 || library.ReservedStored != 0;
    for (const auto& entry : library.Entries) codes = codes || entry->Code != 0;
    if (!Sign_CheckCanStore(codes)) return false;
    Cfg_OutFile file(path);
    library.Write(file.Stream());
    return Cfg_CheckWritten(file, true);
}
