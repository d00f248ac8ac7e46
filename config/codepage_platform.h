#ifndef REVIDEVED_CONFIG_CODEPAGE_PLATFORM_H
#define REVIDEVED_CONFIG_CODEPAGE_PLATFORM_H

// The system's side of the code page, one file per system (codepage_posix.cpp, codepage_win.cpp);
// codepage.cpp builds the numbers' checks on it.

#include <cstddef>

// The bytes of the character that starts at units[i] (`taken` is how many units it has), or 0 when
// the code page cannot store it.
size_t EncodeCharAt(const wchar_t* units, size_t len, size_t i, size_t& taken, char* buf, size_t bufSize);

#endif
