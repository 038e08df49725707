// The reversible number transform of the signature and stamp libraries.
//
// Authorisation codes (0 to 999999) and the libraries' reserved values never
// stand in a library file as themselves: a value c other than 0 is stored as
// c x M + A, and a stored value v other than 0 is read back as
// ((v - B1) / D1 + B2) / D2 - B3 (signed 32-bit arithmetic, divisions
// truncating toward zero, D1 x D2 = M). 0 is stored as 0.
//
// The seven numbers are the key of the stored codes. The program holds none
// of them: they are read at start-up from the key file that is installed
// beside the module, and they are never written to a message or a log.
// Without a key only 0 can be stored or read back, so a library that holds
// codes is neither read nor written, and nothing is ever stored with another
// key.
#pragma once

#include <string>

// The largest authorisation code; codes are 0 (none needed) to this.
inline constexpr int Sign_LargestCode = 999999;

// Path of the key file: "Korvix.key" in the plug-in folder.
std::wstring Sign_KeyFilePath();

// Reads the key from the file and makes it the key in use. A file that is
// missing, damaged or holds numbers that do not give every code from 0 to
// 999999 back exactly leaves no key in use; with report the user is told:
// a missing file by File_CheckExists, a refused one on the command line.
// True when a key is in use afterwards.
bool Sign_LoadKey(const std::wstring& path, bool report);

// Whether a key is in use.
bool Sign_HasKey();

// Tells the user that the libraries' codes cannot be stored or read because
// no key is in use (the messages of Sign_LoadKey for the key file).
void Sign_ReportNoKey();

// Whether a value can be stored: 0 always, any other value only with a key.
bool Sign_CanStoreNumber(int value);

// The transform. Without a key both give 0 for every value; callers ask
// Sign_CanStoreNumber (or Sign_HasKey) first.
int Sign_EncodeNumber(int value);
int Sign_DecodeNumber(int value);
