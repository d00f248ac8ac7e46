// The code page on POSIX systems: ISO-8859-1, one byte a code point.
#include "codepage.h"
#include "codepage_platform.h"

#include <wx/strconv.h>

size_t EncodeCharAt(const wchar_t* units, size_t, size_t i, size_t& taken, char* buf, size_t)
{
    taken = 1;
    if ( static_cast<unsigned long>(units[i]) > 0xFF )
        return 0;
    buf[0] = static_cast<char>(units[i]);
    return 1;
}

bool MultiByteCodePage()
{
    return false;
}

// Here rather than through EncodeCharAt: a call for each character of each number was most of
// what an import spends on them. One look at all of them, then the copy, each a loop that the
// compiler does several characters a step.
bool EncodeNumberAsRead(const wchar_t* units, size_t len, std::string& out)
{
    unsigned long all = 0;
    for ( size_t i = 0; i < len; ++i )
        all |= static_cast<unsigned long>(units[i]);
    if ( all > 0xFF )
        return false;
    const size_t start = out.size();
    out.resize(start + len);
    char* const bytes = &out[start];
    for ( size_t i = 0; i < len; ++i )
        bytes[i] = static_cast<char>(units[i]);
    return true;
}

wxString DecodeNumber(const unsigned char* bytes, size_t count)
{
    // ISO-8859-1 bytes are the first 256 code points: widened directly, without the general
    // conversion machinery, which costs more than the rest of reading a record. A stored number
    // has at most 255 bytes.
    wchar_t wide[kMaxNumberBytes];
    if ( count > kMaxNumberBytes )
        return wxString(reinterpret_cast<const char*>(bytes), wxConvISO8859_1, count);
    for ( size_t i = 0; i < count; ++i )
        wide[i] = bytes[i];
    return wxString(wide, count);
}
