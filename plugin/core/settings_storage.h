// Storage of the configuration records: the token form of strings, the
// 8-bit text files of the data folder ("ZUzuz_Cfg.cfg" and "Korvix.Ini") and
// their safe writer. The records' own Load/Save/ReadText/WriteText and
// LoadFromDrawing/SaveToDrawing are declared with the records (config.h).
//
// Text files are in the system's ANSI code page, one value a line, each line
// ending in CR LF; readers read whitespace-separated tokens.
#pragma once

#include "os/file_stream.h"

#include <istream>
#include <ostream>
#include <string>

// Line end of the plug-in's 8-bit text files.
inline constexpr const char* Cfg_Eol = "\r\n";

// One token without blanks: every space becomes "*?*" and the empty text
// "<><". Tabs, line breaks and the other characters a token reader takes as
// blanks are stored as spaces (and so escaped too), so that a stored text
// never splits into two tokens.
std::wstring Cfg_EscapeToken(const std::wstring& text);
// Every "*?*" back to a space, then a text equal to "<><" becomes empty.
void Cfg_UnescapeToken(std::wstring& text);

// Reads the next whitespace-delimited token, keeps at most its first 511
// bytes (never half a double-byte character) and stores it, converted from
// the ANSI code page, in target. The whole token is consumed, so a longer
// token does not shift the values after it. At the end of the stream the
// target keeps its value.
void Cfg_ReadToken(std::istream& in, std::wstring& target);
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
bool Cfg_CheckWritten(Cfg_OutFile& file, bool report);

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
