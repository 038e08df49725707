// Storage of the configuration records: the token form of strings, the
// 8-bit text files of the data folder ("ZUzuz_Cfg.cfg" and "Korvix.Ini") and
// their safe writer. The records' own Load/Save/ReadText/WriteText and
// LoadFromDrawing/SaveToDrawing are declared with the records (config.h).
//
// Text files are in the system's ANSI code page, one value a line, each line
// ending in CR LF; readers take their values with Cfg_ValueReader, and a
// value that cannot be read, or lies outside its field's range, leaves that
// field as it was while reading goes on with the next value.
#pragma once

#include "os/file_stream.h"

#include <climits>
#include <cstddef>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

// Line end of the plug-in's 8-bit text files.
inline constexpr const char* Cfg_Eol = "\r\n";

// One token without blanks: every space becomes "*?*" and the empty text
// "<><". Tabs, line breaks and the other characters a token reader takes as
// blanks are stored as spaces (and so escaped too), so that a stored text
// never splits into two tokens. A null character ends the text.
std::wstring Cfg_EscapeToken(const std::wstring& text);
// Every "*?*" back to a space, then a text equal to "<><" becomes empty.
void Cfg_UnescapeToken(std::wstring& text);

// Reads the next whitespace-delimited token, keeps at most its first 511
// bytes (never half a double-byte character) and stores it, converted from
// the ANSI code page, in target; a null character ends the text, as it ends
// the text written. The whole token is consumed, so a longer token does not
// shift the values after it. At the end of the stream the target keeps its
// value.
void Cfg_ReadToken(std::istream& in, std::wstring& target);
// The same for a token already read: nothing when it is empty.
void Cfg_TokenToText(const std::string& token, std::wstring& target);

// The values of one of the plug-in's 8-bit text files, in order. The writers
// put one value on a line, so a file laid out that way (one token on most of
// its lines) is read line by line: a line that holds no token or several is
// one unreadable value, and a damaged line costs only its own value. A file
// laid out otherwise is read token by token, as whitespace-separated tokens.
// At most Cfg_MaxFileBytes of a file are read.
class Cfg_ValueReader {
public:
    explicit Cfg_ValueReader(std::istream& in);
    explicit Cfg_ValueReader(std::string text);

    // The next value; an unreadable value gives an empty token. False, with
    // an empty token, at the end.
    bool Next(std::string& token);
    // The value `ahead` places after the next one, without moving on ("" when
    // unreadable or beyond the end).
    std::string Peek(std::size_t ahead) const;
    // Number of values not read yet.
    std::size_t Remaining() const { return Values.size() - NextValue; }
    // True when the file held more than Cfg_MaxFileBytes: the rest was not read.
    bool Cut() const { return WasCut; }

private:
    struct Span {
        std::size_t Begin = 0;
        std::size_t Length = 0; // 0: an unreadable value
    };
    std::string Text;
    std::vector<Span> Values;
    std::size_t NextValue = 0;
    bool WasCut = false;
};

inline constexpr std::size_t Cfg_MaxFileBytes = std::size_t(4) << 20;

// Parsers of one value: true when the whole token is a number of the type
// within the range (reals finite, and above 0 with positive), and then out
// holds it; otherwise out is left as it was.
bool Cfg_ParseInt(const std::string& token, int& out, int lo = INT_MIN, int hi = INT_MAX);
bool Cfg_ParseReal(const std::string& token, double& out, bool positive = false);

// Writes the text converted to the ANSI code page, without a line end.
void Cfg_WriteString(std::ostream& out, const std::wstring& text);

// Writer of one 8-bit text file. The content goes to a temporary file in the
// same folder; Cfg_CheckWritten puts it in place of the file only when all
// of it was written, so a failed write never leaves a cut file behind.
struct Cfg_OutFile {
    std::wstring Path;     // the file to write
    std::wstring TempPath; // where the content is written first
    os::OutFile File;
    bool Failed = false; // the temporary file could not be opened

    // Opens the temporary file; a failure is kept and reported by Cfg_CheckWritten.
    explicit Cfg_OutFile(const std::wstring& path);
    ~Cfg_OutFile();
    Cfg_OutFile(const Cfg_OutFile&) = delete;
    Cfg_OutFile& operator=(const Cfg_OutFile&) = delete;

    // The stream to write to (a stream that discards everything when the
    // temporary file could not be opened).
    std::ostream& Stream();
};

// Closes the file and replaces the stored file with what was written. True
// when every write, the close and the replacement succeeded. Otherwise the
// stored file is left as it was, and with report set a message box says so.
// A file that was not read whole and could not be kept aside is never
// replaced (Cfg_KeepUnreadFile).
bool Cfg_CheckWritten(Cfg_OutFile& file, bool report);

// A stored file that its reader could not read whole (damaged, cut short, or
// holding what cannot be read here) is never replaced by the part that was
// read. The reader keeps it aside whole before anything can be saved over it:
// as "<path>.damaged", or, when that name already holds other bytes, as the
// first free of "<path>.damaged2" ... "<path>.damaged9". A copy is made once
// and never overwritten; a file whose bytes are already kept is not copied
// again. Returns the copy's path. Empty when no copy could be made: the file
// is then never replaced by Cfg_CheckWritten while the module stays loaded.
std::wstring Cfg_KeepUnreadFile(const std::wstring& path);
// Forgets the files that could not be kept aside (at the module's start).
void Cfg_ForgetUnreadFiles();
// The sentence that tells the user where a file not read whole was kept:
// "原文件已另存为 < copy >。", or without a copy "原文件无法另存，不会被覆盖。".
std::wstring Cfg_KeptAsideText(const std::wstring& copy);
// The command-line report of a damaged file of which `kept` items were read:
// "\n文件 < path > 已损坏，只读入了损坏处之前的 n 项。" and the sentence above;
// for a file of settings (kept below 0) "已损坏，有的值未能读入。" in place of
// the count.
void Cfg_ReportDamagedFile(const std::wstring& path, int kept, const std::wstring& copy);

// The text of the failed-write message for a path.
std::wstring Cfg_WriteFailureText(const std::wstring& path);

// Path of the configuration file and of the flags file in the data folder.
std::wstring Cfg_ConfigPath();
std::wstring Cfg_IniPath();

// The three flags of "Korvix.Ini". Built on the stack, loaded, and written
// back by the destructor on every way out of the user.
struct Ini_Flags {
    int FirstStartDone = 0;
    int ScaleAdjustedOne = 0;
    int ScaleAdjustedMost = 0;

    Ini_Flags() = default;
    ~Ini_Flags() { Save(); }
    Ini_Flags(const Ini_Flags&) = delete;
    Ini_Flags& operator=(const Ini_Flags&) = delete;

    // Reads the flags; a missing file leaves them as they are.
    void Load();
    // Writes the version and the three flags; the result is not checked.
    void Save() const;
    // True when FirstStartDone is already set; otherwise sets it and returns false.
    bool TestAndSetFirstRun();
};
