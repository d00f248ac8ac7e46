#ifndef REVIDEVED_CONFIG_CODEPAGE_H
#define REVIDEVED_CONFIG_CODEPAGE_H

#include <wx/string.h>

#include <cstddef>
#include <string>

// A number's characters are stored in the system's code page: the ANSI code page on Windows, one
// or two bytes a character on the double-byte ones, ISO-8859-1 elsewhere. Every stored byte reads
// back unchanged: on Windows a byte that the code page has no character for is kept as it is and
// written back the same.

// Limits of the file format: a number's length and the count of incoming numbers are one byte each,
// so a number holds at most kMaxNumberBytes bytes, whatever characters they make.
constexpr size_t kMaxNumberBytes = 255;
constexpr size_t kMaxInboundNumbers = 255;

struct EncodeResult
{
    bool truncated = false;    // stopped at maxBytes
    bool substituted = false;  // a character the code page cannot store became '?'
};

// Appends the stored form of `number` to `out`: at most `maxBytes` bytes, never half a character.
EncodeResult EncodeNumber(const wxString& number, size_t maxBytes, std::string& out);

wxString DecodeNumber(const unsigned char* bytes, size_t count);

// True when the number is stored exactly as shown, as typed: every character in the code page, in
// at most kMaxNumberBytes bytes.
bool NumberFitsFileAsTyped(const wxString& number);

// Why a number is not stored exactly as shown, if it is not: more bytes than the limit, or (given
// in `character`, when asked for) the first character that the code page has no bytes for. The
// import's rule too (EncodeNumberAsRead): the editor takes whatever the tool takes.
enum class NumberMisfit { None, TooLong, NotStorable };
NumberMisfit CheckNumberForFile(const wxString& number, wxString* character = nullptr);

// Whether a character of the code page may take more than one byte, so that the limit of a number
// is not one of characters: for the words that state it.
bool MultiByteCodePage();

// Appends the stored form of a number's characters (`len` units) to `out` when every one of them
// is stored as itself, a double-byte one too, and a byte kept raw as that byte; returns false,
// with `out` as it was, when one is not. What a number read from a file gives back. The caller
// compares the bytes added with the limit. It takes the units rather than a wxString: the import
// has them before any string is made of them, and checks and writes a number in one step.
bool EncodeNumberAsRead(const wchar_t* units, size_t len, std::string& out);

#ifdef __WINDOWS__
// The code page in use: the ANSI one (GetACP) unless a test has set another; 0 sets the ANSI one.
unsigned StorageCodePage();
void SetStorageCodePage(unsigned codePage);
#endif

#endif
