// The code page on Windows: the ANSI one, through the system's conversions.
#include "codepage.h"
#include "codepage_platform.h"

#include <windows.h>

#include <cwchar>

namespace
{

unsigned g_codePage = 0; // 0: the ANSI code page

UINT CodePage()
{
    return g_codePage ? g_codePage : GetACP();
}

// A stored byte that the code page gives no character for (half of a double-byte character, a hole
// in the table) is held as a lone low surrogate, U+DC00 plus the byte: no code page decodes to one,
// nobody types one, and writing it gives back the byte, so a file nobody edited is written back as
// it was read.
constexpr wchar_t kRawByte = 0xDC00;

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool IsRawByte(wchar_t c)
{
    return c >= kRawByte && c <= kRawByte + 0xFF;
}

// The bytes of one character (one UTF-16 unit or a pair), or 0 when the code page cannot store it
// exactly: no best fit ("\u0100" must not become "A"), and it must read back as itself, since some
// code pages give two byte sequences the same character and write only one of them.
size_t EncodeUnits(UINT cp, const wchar_t* units, int count, char* buf, size_t bufSize)
{
    // These code pages take neither the flag nor the question whether the default was used.
    const bool plain = cp == CP_UTF8 || cp == CP_UTF7 || cp == 54936;
    BOOL usedDefault = FALSE;
    const int n = WideCharToMultiByte(cp, plain ? 0 : WC_NO_BEST_FIT_CHARS, units, count, buf,
                                      int(bufSize), nullptr, plain ? nullptr : &usedDefault);
    if ( n <= 0 || usedDefault )
        return 0;
    wchar_t back[4];
    const int m = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, buf, n, back, 4);
    if ( m != count || std::wmemcmp(back, units, size_t(count)) != 0 )
        return 0;
    return size_t(n);
}

// Encodes the character that starts at units[i]; `taken` is how many units it has.
size_t EncodeAt(UINT cp, const wchar_t* units, size_t len, size_t i, size_t& taken, char* buf,
                size_t bufSize)
{
    taken = 1;
    const wchar_t c = units[i];
    if ( IsHighSurrogate(c) && i + 1 < len && IsLowSurrogate(units[i + 1]) )
    {
        taken = 2;
        return EncodeUnits(cp, units + i, 2, buf, bufSize);
    }
    if ( IsRawByte(c) )
    {
        buf[0] = static_cast<char>(c - kRawByte);
        return 1;
    }
    if ( IsHighSurrogate(c) || IsLowSurrogate(c) )
        return 0; // half of a pair: no code page holds it
    return EncodeUnits(cp, units + i, 1, buf, bufSize);
}

} // namespace

unsigned StorageCodePage()
{
    return CodePage();
}

void SetStorageCodePage(unsigned codePage)
{
    g_codePage = codePage;
}

bool MultiByteCodePage()
{
    CPINFO info;
    return !GetCPInfo(CodePage(), &info) || info.MaxCharSize > 1;
}

wxString DecodeNumber(const unsigned char* bytes, size_t count)
{
    const char* p = reinterpret_cast<const char*>(bytes);
    std::wstring out(count, L'\0');
    bool ascii = true;
    for ( size_t i = 0; i < count && ascii; ++i )
    {
        ascii = bytes[i] < 0x80;
        out[i] = bytes[i];
    }
    if ( ascii || count == 0 )
        return wxString(out.data(), count); // every ANSI code page agrees with ASCII

    // The whole number at once, taken when it writes back to the same bytes.
    const UINT cp = CodePage();
    const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, p, int(count), &out[0], int(count));
    if ( n > 0 )
    {
        out.resize(size_t(n));
        std::string back;
        const EncodeResult r = EncodeNumber(wxString(out.data(), out.size()), count, back);
        if ( !r.substituted && !r.truncated && back.size() == count && back.compare(0, count, p, count) == 0 )
            return wxString(out.data(), out.size());
    }

    // Character by character: the shortest run of bytes that reads as characters and writes back
    // the same; a byte that starts none is kept raw.
    CPINFO info;
    const size_t maxLen = GetCPInfo(cp, &info) ? size_t(info.MaxCharSize) : 2;
    out.clear();
    for ( size_t i = 0; i < count; )
    {
        size_t took = 0;
        for ( size_t len = 1; len <= maxLen && i + len <= count && took == 0; ++len )
        {
            wchar_t w[4];
            const int m = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, p + i, int(len), w, 4);
            if ( m <= 0 )
                continue;
            char buf[16];
            std::string back;
            for ( size_t j = 0, step = 0; j < size_t(m); j += step )
            {
                const size_t b = EncodeAt(cp, w, size_t(m), j, step, buf, sizeof buf);
                if ( b == 0 )
                {
                    back.clear();
                    break;
                }
                back.append(buf, b);
            }
            if ( back.size() == len && back.compare(0, len, p + i, len) == 0 )
            {
                out.append(w, size_t(m));
                took = len;
            }
        }
        if ( took == 0 )
        {
            out.push_back(wchar_t(kRawByte + bytes[i]));
            took = 1;
        }
        i += took;
    }
    return wxString(out.data(), out.size());
}

size_t EncodeCharAt(const wchar_t* units, size_t len, size_t i, size_t& taken, char* buf, size_t bufSize)
{
    return EncodeAt(CodePage(), units, len, i, taken, buf, bufSize);
}

bool EncodeNumberAsRead(const wchar_t* units, size_t len, std::string& out)
{
    const UINT cp = CodePage();
    const size_t start = out.size();
    char buf[16];
    for ( size_t i = 0, taken = 0; i < len; i += taken )
    {
        const size_t n = EncodeAt(cp, units, len, i, taken, buf, sizeof buf);
        if ( n == 0 )
        {
            out.resize(start);
            return false;
        }
        out.append(buf, n);
    }
    return true;
}
