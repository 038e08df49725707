#pragma once
// A reader of PDF files laid out with one classic cross-reference table (the layout of the PDFs
// the plot writes): where each object lies, the data of each stream and the trailer. The plot's
// pass over cairo's files and the turning of plotted pages both read through it. It reads the
// bytes it is given and nothing else; damaged files are refused with the reason.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cad::pdf {

// An object of the file: "N G obj" ... "endobj".
struct Object {
    std::size_t number = 0, generation = 0;
    std::size_t begin = 0; // its "N G obj"
    std::size_t body = 0;  // what follows "obj"
    std::size_t end = 0;   // past its "endobj" and the line end after it
    // A stream: the dictionary ends where its "stream" keyword begins; the data and its length.
    bool stream = false;
    std::size_t keyword = 0, data = 0, size = 0;
    std::size_t lengthObject = 0; // the object that holds the length, 0 when it is in the dictionary
};

// An entry of the cross-reference table that names an object in use: at is where its 20 bytes
// begin in the file.
struct Entry {
    std::size_t number = 0, offset = 0, at = 0;
};

struct File {
    std::vector<Object> objects; // in the order of the file
    std::vector<Entry> entries;  // of the objects in use
    std::size_t table = 0;       // the table's "xref"
    std::size_t trailer = 0, trailerEnd = 0; // the trailer's dictionary, "<<" to past ">>"
    std::size_t startxref = 0;   // the number after "startxref", and its end
    std::size_t startxrefEnd = 0;
    std::size_t size = 0;        // the trailer's /Size
};

enum class Refusal { none, noTable, other };

// Reads a file. Refused, with the reason in words: a file without "startxref" (noTable), and
// one whose cross-reference information is not one classic table whose entries lead to the
// objects (a cross-reference stream, an update chain, a damaged table or object) (other).
Refusal read(const std::string& bytes, File& file, std::string& why);

// The value of key in the dictionary that begins at text[at] ("<<"): where it begins and ends,
// past blanks, and where the key itself begins (keyAt). False when the dictionary has no such key at
// its top level.
bool valueOf(const std::string& text, std::size_t at, std::string_view key, std::size_t& begin, std::size_t& end,
             std::size_t* keyAt = nullptr);

// A whole number at text[at, end) after blanks; false when there is none. at moves past it.
bool wholeNumber(const std::string& text, std::size_t& at, std::size_t end, std::size_t& value);

// A whole number with an optional sign that makes up text[begin, end) with blanks around it;
// false for anything else.
bool integer(const std::string& text, std::size_t begin, std::size_t end, long long& value);

// A reference "N G R" that makes up text[begin, end); false for anything else.
bool reference(const std::string& text, std::size_t begin, std::size_t end, std::size_t& number);

} // namespace cad::pdf
