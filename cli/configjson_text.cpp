/*
 * Turns a document's bytes into UTF-8 that the JSON parser accepts, and turns what the parser
 * gives back into the document's own characters and places. DocumentAsUtf8 settles the encoding of
 * a whole text, and RawBytes::Mark then rewrites lone low surrogates that stand for raw bytes.
 * Mark leaves the position of each rewrite in the object, and Original, Text and Units rely on it,
 * so they belong to the same object after Mark has run. The remaining functions find nesting that
 * is too deep and word places, parser errors and pointer tokens for messages.
 */
#include "configjson.h"
#include "configjson_text.h"

#include "printable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace configjson
{

const char kFormat[] = "revideved";

// The result refers either to `text` or to m_marked, so both the argument and this object must
// outlive its use. One object serves one document, since m_at and m_marked are appended to and not
// cleared here. Wherever `text` itself is returned, m_at gains nothing.
const std::string& RawBytes::Mark(const std::string& text)
{
    // Most documents hold no escape of a low surrogate at all (an export of digits holds no
    // backslash): a look at each backslash settles that before the walk through every byte.
    bool escapes = false;
    const char* const end = text.data() + text.size();
    for ( const char* q = text.data(); !escapes && (q = static_cast<const char*>(std::memchr(q, '\\', size_t(end - q)))); ++q )
        escapes = end - q >= 6 && q[1] == 'u' && (q[2] == 'd' || q[2] == 'D');
    if ( !escapes )
        return text;
    std::vector<size_t> found;
    bool inString = false, afterHigh = false;
    for ( size_t i = 0; i < text.size(); ++i )
    {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Such a character would look the same as a mark once parsed, so Text could not tell which
        // of the two to turn back.
        if ( c == 0xF4 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x8F &&
             static_cast<unsigned char>(text[i + 2]) >= 0xBC )
            return text; // U+10FF00 to U+10FFFF as they are
        if ( !inString || c != '\\' )
        {
            if ( c == '"' )
                inString = !inString;
            afterHigh = false;
            continue;
        }
        unsigned unit = 0;
        if ( i + 5 < text.size() && text[i + 1] == 'u' && Hex(std::string_view(text).substr(i + 2, 4), unit) )
        {
            if ( unit == 0xDBFF )
                return text; // as an escape
            // A low surrogate right after a high one completes a pair, which the parser takes as
            // it is.
            if ( unit >= 0xDC00 && unit <= 0xDCFF && !afterHigh )
                found.push_back(i);
            afterHigh = unit >= 0xD800 && unit <= 0xDBFF;
            i += 5;
        }
        else
        {
            afterHigh = false;
            ++i;
        }
    }
    if ( found.empty() )
        return text;
    std::string& marked = m_marked;
    marked.reserve(text.size() + found.size() * kGrowth);
    size_t from = 0;
    for ( const size_t at : found )
    {
        // Positions are those in the marked text, in ascending order: escapes at 10 and 20 in the
        // document give 10 and 26, the second moved by the first one's growth.
        m_at.push_back(marked.size() + (at - from));
        marked.append(text, from, at - from);
        marked += "\\udbff\\udf";
        marked.append(text, at + 4, 2);
        from = at + 6;
    }
    marked.append(text, from, std::string::npos);
    return marked;
}

size_t RawBytes::Original(size_t offset) const
{
    // Counts the marks that begin before the offset. With marks at 10 and 26, offset 40 lies after
    // both and gives 40 - 12 = 28, while offset 30 is inside the second and gives that escape's
    // start, 26 - 6 = 20.
    size_t before = 0;
    while ( before < m_at.size() && m_at[before] < offset )
        ++before;
    return before > 0 && offset < m_at[before - 1] + 6 + kGrowth ? m_at[before - 1] - (before - 1) * kGrowth
                                                                 : offset - before * kGrowth;
}

wxString RawBytes::Text(const std::string& utf8) const
{
    // Numbers are digits nearly always: ASCII is widened as it is, without the general UTF-8
    // conversion, which costs more than the rest of reading a number.
    if ( IsAscii(utf8) )
    {
        wchar_t wide[256];
        if ( utf8.size() > sizeof wide / sizeof wide[0] )
            return wxString(std::wstring(utf8.begin(), utf8.end()));
        std::copy(utf8.begin(), utf8.end(), wide);
        return wxString(wide, utf8.size());
    }
    const wxString s = wxString::FromUTF8(utf8);
    // Without marks, a character in the private range is the document's own and stays.
    if ( m_at.empty() )
        return s;
    std::wstring out;
    const wchar_t* units = s.wc_str();
    const size_t len = s.length();
    for ( size_t i = 0; i < len; ++i )
    {
        // A mark is two units where wchar_t has 16 bits and one where it has 32; either way
        // U+10FF80 becomes the single unit 0xDC80.
        const unsigned long c = static_cast<unsigned long>(units[i]);
        if ( sizeof(wchar_t) == 2 && c == 0xDBFF && i + 1 < len && static_cast<unsigned long>(units[i + 1]) >= 0xDF00 )
            out += wchar_t(0xDC00 + static_cast<unsigned long>(units[++i]) - 0xDF00);
        else if ( sizeof(wchar_t) == 4 && c >= 0x10FF00 && c <= 0x10FFFF )
            out += wchar_t(0xDC00 + c - 0x10FF00);
        else
            out += units[i];
    }
    return wxString(out.data(), out.size());
}

void RawBytes::Units(std::string_view utf8, std::wstring& units) const
{
    // Digits nearly always, widened as they are, as Text does, into the room the last number left.
    if ( IsAscii(utf8) )
    {
        // Not assign(begin, end), which builds a string of its own from iterators of another type.
        units.resize(utf8.size());
        std::copy(utf8.begin(), utf8.end(), units.begin());
        return;
    }
    const wxString s = Text(std::string(utf8));
    units.assign(s.wc_str(), s.length());
}

// Columns count bytes, so a two-byte UTF-8 character advances the column by two. An offset past
// the end gives the place of the end.
std::string LineAndColumn(const std::string& text, size_t offset)
{
    size_t line = 1, column = 1;
    for ( size_t i = 0; i < offset && i < text.size(); ++i )
    {
        if ( text[i] == '\n' )
        {
            ++line;
            column = 1;
        }
        else
            ++column;
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

const char kTooDeep[] = "lists and objects are nested more than 64 deep here, where a configuration's are 4 deep";
static_assert(kMaxDepth == 64, "kTooDeep names the bound");

// Brackets inside strings do not count. Because the text is valid up to the place sought, a
// closing bracket has an open one to match and the depth cannot fall below zero.
size_t TooDeepAt(const std::string& text)
{
    size_t depth = 0;
    bool inString = false;
    for ( size_t i = 0; i < text.size(); ++i )
    {
        const char c = text[i];
        if ( inString )
        {
            if ( c == '\\' )
                ++i;
            else if ( c == '"' )
                inString = false;
        }
        else if ( c == '"' )
            inString = true;
        else if ( c == '[' || c == '{' )
        {
            if ( ++depth > kMaxDepth )
                return i;
        }
        else if ( c == ']' || c == '}' )
            --depth;
    }
    return std::string::npos;
}

size_t ParseErrorAt(size_t position, const std::string& token, int id, std::string& what)
{
    constexpr int numberOverflow = 406;
    if ( id == numberOverflow )
    {
        // It is named when read whole, which the library does not place: it begins where its
        // text does.
        what = what.substr(what.find("] ") + 2);
        // `position` is just past the number: at 410, with a token of 400 characters, the number
        // begins at 10.
        return position >= token.size() ? position - token.size() : 0;
    }
    const size_t cut = what.find("syntax error");
    if ( cut != std::string::npos )
        what = what.substr(cut);
    // The library counts the byte after the one it stopped at.
    return position > 0 ? position - 1 : 0;
}

// Each character is replaced on its own, so the "~" written for "/" is not escaped again: "a/b~c"
// becomes "a~1b~0c".
std::string PointerToken(const std::string& name)
{
    std::string token;
    for ( const char c : name )
        token += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return token;
}

} // namespace configjson

const char kDocumentEncodings[] =
    "import takes UTF-8, with or without a byte order mark, or UTF-16 (LE or BE) with one";

// Returns an empty string on success, with `text` now UTF-8 without its byte order mark; otherwise
// the reason, with `text` left unchanged.
std::string DocumentAsUtf8(std::string& text)
{
    const auto startsWith = [&text](const char* prefix, size_t n) { return text.compare(0, n, prefix, n) == 0; };
    // Must come before the UTF-16 test, as UTF-32's little-endian mark begins with the same FF FE.
    if ( startsWith("\xFF\xFE\0\0", 4) || startsWith("\0\0\xFE\xFF", 4) )
        return "its byte order mark is UTF-32's";
    const bool le = startsWith("\xFF\xFE", 2);
    if ( le || startsWith("\xFE\xFF", 2) )
    {
        if ( text.size() % 2 != 0 )
            return "it begins as UTF-16 but has an odd number of bytes";
        const auto unit = [&text, le](size_t at) {
            const uint32_t a = static_cast<unsigned char>(text[at]), b = static_cast<unsigned char>(text[at + 1]);
            return le ? a | b << 8 : a << 8 | b;
        };
        std::string out;
        out.reserve(text.size());
        for ( size_t i = 2; i < text.size(); i += 2 )
        {
            uint32_t c = unit(i);
            if ( c >= 0xD800 && c <= 0xDBFF && i + 2 < text.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF )
            {
                // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            }
            else if ( c >= 0xD800 && c <= 0xDFFF )
                return "bytes " + std::to_string(i) + "-" + std::to_string(i + 1) +
                       " are half of a UTF-16 surrogate pair";
            AppendUtf8(out, c);
        }
        text.swap(out);
        return std::string();
    }

    const size_t start = startsWith("\xEF\xBB\xBF", 3) ? 3 : 0;
    // No JSON text holds a NUL byte; UTF-16 and UTF-32 without a byte order mark are full of them.
    if ( text.find('\0', start) != std::string::npos )
        return "it holds NUL bytes, as UTF-16 or UTF-32 without a byte order mark does";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    for ( size_t i = start; i < text.size(); )
    {
        // ASCII, all of an export, eight bytes a step.
        uint64_t eight = 0;
        while ( i + 8 <= text.size() && (std::memcpy(&eight, p + i, 8), (eight & 0x8080808080808080ull) == 0) )
            i += 8;
        // The steps of eight may end exactly at the end, where there is no byte left to begin a
        // sequence.
        if ( i == text.size() )
            break;
        const configjson::Utf8Sequence sequence = configjson::Utf8SequenceOf(p[i]);
        if ( !configjson::Utf8Whole(p + i, text.size() - i, sequence) )
            return "byte " + std::to_string(i) + " is not UTF-8";
        const size_t len = sequence.length;
        i += len;
    }
    // Removed last, so that the byte numbers in the messages count from the start of the document,
    // mark included.
    text.erase(0, start);
    return std::string();
}
