#pragma once
// The groups of a drawing file, read object by object straight from the
// file's bytes: ASCII files (group code and value on two lines) and binary
// files (codes of one or two bytes, numbers in binary, strings ending in a
// zero byte). Only the bytes of the object being read are held when the
// file comes from a stream. Numbers are parsed once, here.

#include "cad/dxf.h"

#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cad::dxf {

struct Pair {
    int code = 0;
    // The value as the file writes it (trimmed for codes 0 and 9: types and
    // header variables; names, group 2 among them, keep their blanks); binary
    // numbers are given as text. Valid until the next object is read.
    std::string_view value;
    double real = 0;       // the value of a real or point group
    long long integer = 0; // the value of an integer or boolean group
};

// Quotes at most about 80 characters of a file's text for a message, with
// control and other non-printable bytes as escapes.
std::wstring quoteForMessage(std::string_view text);

class ObjectReader {
public:
    // Reads from bytes held by the caller, which must outlive the reader.
    explicit ObjectReader(std::string_view bytes);
    // Reads from a stream, taking it in pieces.
    explicit ObjectReader(std::istream& in);
    ~ObjectReader();
    ObjectReader(const ObjectReader&) = delete;
    ObjectReader& operator=(const ObjectReader&) = delete;

    // The next object: its group 0 first, then its groups up to the next
    // group 0. invalidDxf when the file is damaged: every code must be an
    // integer, every number of a numeric group a finite number, sections
    // must be closed and the file must end with "0 EOF"; the error names the
    // line (in a binary file, the byte). After the object "EOF", done().
    Status next(std::span<const Pair>& object, DxfError* err);
    bool done() const { return done_; }
    // The size of the file in bytes when known (0 otherwise).
    std::size_t sizeHint() const { return sizeHint_; }
    bool binary() const { return binary_; }
    // Where the last object begins: its line (ASCII) or byte offset (binary).
    long long objectPlace() const { return objectPlace_; }
    // "line N" or "byte N" for a place of this file.
    std::wstring where(long long place) const;

private:
    bool readPair(Pair& p, DxfError* err);
    bool readAsciiPair(Pair& p, DxfError* err);
    bool readBinaryPair(Pair& p, DxfError* err);
    bool nextLine(std::string_view& line);
    bool ensure(std::size_t bytes);
    bool refill();
    bool fail(DxfError* err, long long place, const std::wstring& what);
    bool checkStructure(const Pair& p, long long place, DxfError* err);
    std::string_view keepText(std::string_view text);

    std::istream* in_ = nullptr;
    std::unique_ptr<char[]> buf_; // the stream's bytes from the current object on
    std::size_t cap_ = 0;
    const char* data_ = nullptr; // the bytes at hand
    std::size_t size_ = 0;
    std::size_t pos_ = 0;  // next byte to read
    std::size_t keep_ = 0; // first byte of the current object
    std::size_t sizeHint_ = 0;
    bool eof_ = true;        // no more bytes beyond size_
    long long consumed_ = 0; // bytes dropped before data_
    bool binary_ = false;
    bool wideCodes_ = true; // binary: two-byte group codes
    char lineEnd_ = '\n';
    long long line_ = 0; // ASCII: lines read
    long long objectPlace_ = 0;

    std::vector<Pair> pairs_;
    Pair ahead_; // the group 0 of the next object, read already
    std::size_t aheadStart_ = 0;
    long long aheadPlace_ = 0;
    bool haveAhead_ = false;
    bool done_ = false;
    bool failed_ = false;
    bool started_ = false;
    // Section structure.
    int depth_ = 0;
    long long sectionPlace_ = 0;
    bool expectSectionName_ = false;
    // Text made for binary numbers of the current object (blocks that never move).
    std::vector<std::unique_ptr<char[]>> texts_;
    std::size_t textBlock_ = 0, textUsed_ = 0;
};

} // namespace cad::dxf
