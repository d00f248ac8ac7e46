#include "codepage.h"

#include <wx/strconv.h>

#ifdef __WINDOWS__

// The C library's conversion follows the ANSI code page of the locale that start-up set.
static size_t EncodeChar(wchar_t ch, char* buf, size_t bufSize)
{
    if ( ch >= 0xD800 && ch <= 0xDFFF )
        return 0; // half of a surrogate pair: no ANSI code page holds it
    const size_t n = wxConvLibc.FromWChar(buf, bufSize, &ch, 1);
    return n == wxCONV_FAILED ? 0 : n;
}

wxString DecodeNumber(const unsigned char* bytes, size_t count)
{
    const char* p = reinterpret_cast<const char*>(bytes);
    wxString s(p, wxConvLibc, count);
    if ( s.empty() && count != 0 )
        s = wxString(p, wxConvISO8859_1, count); // invalid for the code page: keep the bytes visible
    return s;
}

#else

static size_t EncodeChar(wchar_t ch, char* buf, size_t)
{
    if ( static_cast<unsigned long>(ch) > 0xFF )
        return 0;
    buf[0] = static_cast<char>(ch);
    return 1;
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

#endif

EncodeResult EncodeNumber(const wxString& number, size_t maxBytes, std::string& out)
{
    EncodeResult result;
    size_t used = 0;
    char buf[16];
    const wchar_t* chars = number.wc_str();
    for ( size_t i = 0, len = number.length(); i < len; ++i )
    {
        size_t n = EncodeChar(chars[i], buf, sizeof buf);
        if ( n == 0 )
        {
            buf[0] = '?';
            n = 1;
            result.substituted = true;
        }
        if ( used + n > maxBytes )
        {
            result.truncated = true;
            break;
        }
        out.append(buf, n);
        used += n;
    }
    return result;
}

bool NumberFitsFile(const wxString& number)
{
    if ( number.length() > kMaxNumberBytes )
        return false;
    char buf[16];
    const wchar_t* chars = number.wc_str();
    for ( size_t i = 0, len = number.length(); i < len; ++i )
        if ( EncodeChar(chars[i], buf, sizeof buf) != 1 )
            return false;
    return true;
}
