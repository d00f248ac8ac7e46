#ifndef REVIDEVED_CLI_CONFIGJSON_TEXT_H
#define REVIDEVED_CLI_CONFIGJSON_TEXT_H

// What the export and the import share of the document's text: its format's name and version, and
// how a byte kept raw passes the JSON parser.

#include <wx/string.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace configjson
{

extern const char kFormat[];
constexpr int kVersion = 1;

// nlohmann/json takes no lone surrogate, which is how an export writes a byte kept raw. Before
// parsing, each "\udcXX" that stands alone becomes the escape of U+10FF00 plus the byte, a private
// character of plane 16 that no code page decodes to, and a parsed string turns it back. A document
// that holds such a character itself is parsed as it is, and its lone surrogates refused.
class RawBytes
{
public:
    // The text to parse: `text` itself, or a marked copy held here.
    const std::string& Mark(const std::string& text);

    // Where an offset in the text parsed was in the document.
    size_t Original(size_t offset) const;

    // A parsed string, its marked bytes as the editor keeps them.
    wxString Text(const std::string& utf8) const;

    // The same as the units of a wxString, into `units`: a number's text is checked and written
    // from them, and reusing one buffer makes no string for each.
    void Units(std::string_view utf8, std::wstring& units) const;

private:
    static constexpr size_t kGrowth = 6; // "\udbff\udfXX" for "\udcXX"

    std::vector<size_t> m_at; // where each mark starts in the text parsed
    std::string m_marked;
};

// The value of a hexadecimal digit, or -1 for a character that is none.
inline int HexDigit(char d)
{
    return d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
}

// The value of hexadecimal digits, as an escape's "\uXXXX" has them; false when one is none.
inline bool Hex(std::string_view digits, unsigned& value)
{
    value = 0;
    for ( const char d : digits )
    {
        const int v = HexDigit(d);
        if ( v < 0 )
            return false;
        value = value << 4 | unsigned(v);
    }
    return true;
}

// The UTF-8 sequence that a byte begins: how many bytes it takes (1 for ASCII, 0 for a byte that
// begins none), and the range its second byte must fall in, so that no overlong form, no surrogate
// and nothing past U+10FFFF passes.
struct Utf8Sequence
{
    size_t length;
    unsigned low, high;
};

inline Utf8Sequence Utf8SequenceOf(unsigned lead)
{
    if ( lead < 0x80 )
        return { 1, 0x80, 0xBF };
    if ( lead >= 0xC2 && lead <= 0xDF )
        return { 2, 0x80, 0xBF };
    if ( lead >= 0xE0 && lead <= 0xEF )
        return { 3, lead == 0xE0 ? 0xA0u : 0x80u, lead == 0xED ? 0x9Fu : 0xBFu };
    if ( lead >= 0xF0 && lead <= 0xF4 )
        return { 4, lead == 0xF0 ? 0x90u : 0x80u, lead == 0xF4 ? 0x8Fu : 0xBFu };
    return { 0, 0, 0 };
}

// Whether the `available` bytes at `p` hold the whole sequence `s` that p[0] begins.
inline bool Utf8Whole(const unsigned char* p, size_t available, const Utf8Sequence& s)
{
    bool whole = s.length > 0 && s.length <= available && (s.length == 1 || (p[1] >= s.low && p[1] <= s.high));
    for ( size_t k = 2; whole && k < s.length; ++k )
        whole = (p[k] & 0xC0) == 0x80;
    return whole;
}

// Whether the text is ASCII, as a number's nearly always is: its bytes gathered eight a step, and
// their high bits looked at once. Inline: the import asks it of every number.
inline bool IsAscii(std::string_view text)
{
    uint64_t all = 0;
    size_t i = 0;
    for ( ; text.size() - i >= 8; i += 8 )
    {
        uint64_t eight = 0;
        std::memcpy(&eight, text.data() + i, 8);
        all |= eight;
    }
    for ( ; i < text.size(); ++i )
        all |= static_cast<unsigned char>(text[i]);
    return (all & 0x8080808080808080ull) == 0;
}

// How deep lists and objects may nest. A configuration nests four deep (the document, its groups,
// a group, its incoming numbers); a value deeper than four is wrong wherever it stands, and its
// message names only where it begins, so a bound well above four refuses no document that a
// person could mean, and keeps what the readers hold for the open ones small: each level cost
// them some 60 bytes, so that 20 MB of "[" took 1.2 GB.
constexpr size_t kMaxDepth = 64;

// What is said, at the place of the first list or object too deep.
extern const char kTooDeep[];

// Where the first list or object nested deeper than kMaxDepth begins in JSON text that is valid up
// to it; std::string::npos for none.
size_t TooDeepAt(const std::string& text);

// Where nlohmann/json's parser stopped in the text it read, from what it gives its reader's
// parse_error; `what` becomes its message without the library's own prefix.
size_t ParseErrorAt(size_t position, const std::string& token, int id, std::string& what);

// Where a byte offset lies in the text, as an editor counts: lines and columns from 1.
std::string LineAndColumn(const std::string& text, size_t offset);

// A name, escaped as a JSON pointer has it (RFC 6901): "~" and "/" would read as its syntax.
std::string PointerToken(const std::string& name);

} // namespace configjson

#endif
