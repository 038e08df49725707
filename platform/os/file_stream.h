#pragma once
// File streams with exact bytes: nothing is translated, a line ends in whatever the
// writer writes ("\r\n" or "\n"). Closing a written file stamps it with the os clock.

#include "os/status.h"

#include <cstdint>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

namespace os {

// 8-bit output file. stream() is valid while the file is open.
class OutFile {
public:
    OutFile();
    ~OutFile(); // closes
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Creates or truncates the file (or appends to it); fails on a read-only file, a file held
    // open by another program, a folder, a missing parent folder or a bad path, and then no
    // file is touched.
    Status open(const std::wstring& path, bool append = false);
    bool isOpen() const;
    std::ostream& stream();
    // Flushes, closes and sets the modification time from the os clock; ioError when a
    // write failed. Closing a closed file is ok.
    Status close();

private:
    std::unique_ptr<std::filebuf> buf_;
    std::unique_ptr<std::ostream> out_;
    std::string linuxPath_;
};

// 8-bit input file. stream() is valid while the file is open.
class InFile {
public:
    InFile();
    ~InFile();
    InFile(const InFile&) = delete;
    InFile& operator=(const InFile&) = delete;

    Status open(const std::wstring& path); // notFound, accessDenied (a folder), invalidPath...
    bool isOpen() const;
    std::istream& stream();
    void close();

private:
    std::unique_ptr<std::filebuf> buf_;
    std::unique_ptr<std::istream> in_;
};

// Reads the next whitespace-delimited token of at most maxBytes bytes (a longer run is
// split; the rest is the next token). False, with token empty, at the end of the stream.
bool readToken(std::istream& in, std::string& token, std::size_t maxBytes = 511);

enum class TextEncoding { ansi, utf8, utf16le };

// Wide-text output file: each piece of text is encoded as it is written.
class WideOutFile {
public:
    // Creates or truncates (or appends to) the file; a byte-order mark is written first when
    // asked for and the encoding has one (UTF-8: EF BB BF, UTF-16LE: FF FE).
    Status open(const std::wstring& path, TextEncoding encoding, bool byteOrderMark, bool append = false);
    bool isOpen() const;
    WideOutFile& operator<<(const std::wstring& text);
    WideOutFile& operator<<(const wchar_t* text);
    WideOutFile& operator<<(wchar_t c);
    WideOutFile& operator<<(long long n);
    WideOutFile& operator<<(int n) { return *this << static_cast<long long>(n); }
    Status close();

private:
    OutFile file_;
    TextEncoding encoding_ = TextEncoding::ansi;
};

// Whole-file read and write (create or truncate) of bytes.
Status readFile(const std::wstring& path, std::string& bytes);
Status writeFile(const std::wstring& path, const std::string& bytes);

// Whole text file: a UTF-8 or UTF-16LE byte-order mark selects that encoding (and is
// dropped), anything else is read as ANSI text.
Status readTextFile(const std::wstring& path, std::wstring& text);
Status writeTextFile(const std::wstring& path, const std::wstring& text, TextEncoding encoding,
                     bool byteOrderMark);

} // namespace os
