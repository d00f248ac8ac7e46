#include "printable.h"

#include "numberstext.h"

#include <cstdint>
#include <cstdio>

namespace
{

bool Acts(uint32_t c)
{
    // Surrogates have to be caught here: AppendUtf8 would turn one into three bytes that are not
    // valid UTF-8.
    return c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || (c >= 0xD800 && c <= 0xDFFF) || c == 0x061C ||
           (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x2069) ||
           c == 0xFEFF;
}

// Looks like a space, or like nothing, where it stands: "11 12" and "11\u00a012" would read the
// same, "030" and "0\u00ad30" too.
bool Unseen(uint32_t c)
{
    return c == 0x00A0 || c == 0x00AD || c == 0x034F || c == 0x115F || c == 0x1160 || c == 0x17B4 || c == 0x17B5 ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x2000 && c <= 0x200A) || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFFA0 ||
           (c >= 0xFFF9 && c <= 0xFFFB) || (c >= 0xE0000 && c <= 0xE0FFF);
}

void Escape(std::string& out, uint32_t c)
{
    char buf[16];
    if ( c < 0x10000 )
        std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
    else
        // As JSON writes it: the two halves of its UTF-16 pair.
        std::snprintf(buf, sizeof buf, "\\u%04x\\u%04x", unsigned(0xD800 + ((c - 0x10000) >> 10)),
                      unsigned(0xDC00 + ((c - 0x10000) & 0x3FF)));
    out += buf;
}

// `backslash`: whether a backslash is doubled here, or was already by what wrote the text.
void Append(std::string& out, uint32_t c, bool backslash = true)
{
    if ( Acts(c) || Unseen(c) )
        Escape(out, c);
    else if ( c == '\\' && backslash )
        out += "\\\\";
    else
        AppendUtf8(out, c);
}

std::string Printable(const wxString& text, bool backslash)
{
    std::string out;
    const wchar_t* units = text.wc_str();
    const size_t len = text.length();
    for ( size_t i = 0; i < len; ++i )
    {
        uint32_t c = static_cast<uint32_t>(units[i]);
        // Where wchar_t is UTF-16 (Windows), a pair is one character; one alone stays a surrogate.
        const uint32_t next = i + 1 < len ? static_cast<uint32_t>(units[i + 1]) : 0;
        // After the last unit `next` is 0, so a high half at the end stays alone. D83D DE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600.
        if ( sizeof(wchar_t) == 2 && c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF )
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        }
        Append(out, c, backslash);
    }
    return out;
}

} // namespace

// The range of `c` is not checked, so the caller keeps it to U+10FFFF and below. U+00E9 becomes C3
// A9.
void AppendUtf8(std::string& out, uint32_t c)
{
    if ( c < 0x80 )
        out += char(c);
    else if ( c < 0x800 )
        out += { char(0xC0 | c >> 6), char(0x80 | (c & 0x3F)) };
    else if ( c < 0x10000 )
        out += { char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F)) };
    else
        out += { char(0xF0 | c >> 18), char(0x80 | (c >> 12 & 0x3F)), char(0x80 | (c >> 6 & 0x3F)),
                 char(0x80 | (c & 0x3F)) };
}

std::string TerminalSafe(const wxString& text)
{
    return Printable(text, true);
}

std::string TerminalSafeNumbers(const wxArrayString& numbers)
{
    return Printable(JoinNumbers(numbers), false);
}

std::string TerminalSafeUtf8(const std::string& utf8)
{
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const size_t size = utf8.size();
    for ( size_t i = 0; i < size; )
    {
        const unsigned b = p[i];
        size_t len = 1;
        uint32_t c = b, low = 0x80, high = 0xBF; // what the second byte may be: no overlong form, no surrogate
        if ( b >= 0xC2 && b <= 0xDF )
        {
            len = 2;
            c = b & 0x1F;
        }
        else if ( b >= 0xE0 && b <= 0xEF )
        {
            len = 3;
            c = b & 0x0F;
            // After E0, a second byte below A0 would spell a character under U+0800 in too many
            // bytes; after ED, one above 9F would spell a surrogate.
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        }
        else if ( b >= 0xF0 && b <= 0xF4 )
        {
            len = 4;
            c = b & 0x07;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        }
        else if ( b >= 0x80 )
            len = 0;
        // The length is tested first, so a character cut off by the end of the text is refused
        // before p[i + 1] is read.
        bool whole = len > 0 && i + len <= size && (len == 1 || (p[i + 1] >= low && p[i + 1] <= high));
        for ( size_t k = 1; whole && k < len; ++k )
        {
            whole = (p[i + k] & 0xC0) == 0x80;
            c = c << 6 | (p[i + k] & 0x3F);
        }
        if ( !whole )
        {
            Append(out, 0xDC00 + b);
            ++i;
            continue;
        }
        Append(out, c);
        i += len;
    }
    return out;
}
