// A quick reader of the JSON that an export and a person write, for the import's checks.
#pragma once

#include "configjson_text.h"
#include "printable.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace configjson
{

// The document read by a walk of its own that knows the JSON that an export and a person write:
// whole numbers of up to 18 digits, strings with JSON's escapes, true, false and null. It makes the
// same calls of its reader (nlohmann/json's SAX interface) as nlohmann/json's parser, in the same
// order, at a fraction of its cost (which was most of an import's); names and strings are given as
// views, of the text itself where they have no escape, so that the reader takes a std::string_view
// where the library gives a std::string, valid until the next call. On anything else (text that is not JSON, a fraction or an
// exponent, a longer number, a lone surrogate) it gives up, and the library's parser reads the
// document from its start, with its own words for what is wrong.
template <class Sax>
class QuickParse
{
public:
    QuickParse(const std::string& text, Sax& reader)
        : m_p(text.data()), m_end(text.data() + text.size()), m_reader(reader)
    {
    }

    // Whether it read the whole document, or its reader stopped it.
    bool Run()
    {
        std::vector<char> open; // '{' or '[' of each list and object being read
        if ( !Value(open) )
            return m_stopped;
        for ( ;; )
        {
            Skip();
            if ( open.empty() )
                return m_p == m_end;
            if ( m_p == m_end )
                return false;
            const char c = *m_p++;
            const bool object = open.back() == '{';
            if ( c == ',' )
            {
                if ( (object && !Key()) || !Value(open) )
                    return m_stopped;
            }
            else if ( c == (object ? '}' : ']') )
            {
                object ? m_reader.end_object() : m_reader.end_array();
                open.pop_back();
            }
            else
                return false;
        }
    }

private:
    void Skip()
    {
        // Through a copy of the place, which stays in a register, and one test of a bit for the
        // four bytes of white space; after a line break, four spaces a step, as an export indents:
        // its indentation is a third of it.
        constexpr uint64_t space = 1ull << ' ' | 1ull << '\n' | 1ull << '\r' | 1ull << '\t';
        const char* p = m_p;
        while ( p < m_end && static_cast<unsigned char>(*p) <= ' ' && (space >> static_cast<unsigned char>(*p) & 1) )
        {
            if ( *p++ == '\n' )
                while ( m_end - p >= 4 && std::memcmp(p, "    ", 4) == 0 )
                    p += 4;
        }
        m_p = p;
    }

    // The bytes of eight, read from memory in order, that end a run of a string's own text: its
    // closing quotation mark, an escape, or a control character, which JSON has escaped. Each test
    // sets the high bit of a byte that is zero, or below 0x20, and of the first one exactly (a
    // borrow marks only bytes after it); a byte of UTF-8 is neither.
    static uint64_t Stops(uint64_t v)
    {
        constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
        const uint64_t quote = v ^ (ones * '"'), backslash = v ^ (ones * '\\');
        return (((quote - ones) & ~quote) | ((backslash - ones) & ~backslash) | ((v - ones * 0x20) & ~v)) & highs;
    }

    static bool Digit(char c) { return c >= '0' && c <= '9'; }

    // A name and its colon.
    bool Key()
    {
        Skip();
        std::string_view name;
        if ( m_p == m_end || *m_p != '"' || !String(name) )
            return false;
        m_reader.key(name);
        Skip();
        if ( m_p == m_end || *m_p != ':' )
            return false;
        ++m_p;
        return true;
    }

    // A value, or the first name and the start of the first value of a list or an object, which
    // Run reads on: a document nested deep takes no stack.
    bool Value(std::vector<char>& open)
    {
        for ( ;; )
        {
            Skip();
            if ( m_p == m_end )
                return false;
            const char c = *m_p;
            if ( c != '{' && c != '[' )
                return Scalar();
            ++m_p;
            const bool object = c == '{';
            // The reader stops the walk at a list or an object deeper than it takes.
            if ( !(object ? m_reader.start_object(size_t(-1)) : m_reader.start_array(size_t(-1))) )
            {
                m_stopped = true;
                return false;
            }
            Skip();
            if ( m_p < m_end && *m_p == (object ? '}' : ']') )
            {
                ++m_p;
                object ? m_reader.end_object() : m_reader.end_array();
                return true;
            }
            open.push_back(c);
            if ( object && !Key() )
                return false;
        }
    }

    bool Literal(const char* word, size_t length)
    {
        if ( size_t(m_end - m_p) < length || std::memcmp(m_p, word, length) != 0 )
            return false;
        m_p += length;
        return true;
    }

    bool Scalar()
    {
        switch ( *m_p )
        {
            case '"':
            {
                std::string_view value;
                if ( !String(value) )
                    return false;
                m_reader.string(value);
            }
                return true;
            case 't':
                return Literal("true", 4) && m_reader.boolean(true);
            case 'f':
                return Literal("false", 5) && m_reader.boolean(false);
            case 'n':
                return Literal("null", 4) && m_reader.null();
            default:
                return Number();
        }
    }

    bool Number()
    {
        const bool negative = *m_p == '-';
        const char* const digits = m_p + (negative ? 1 : 0);
        m_p = digits;
        if ( m_p == m_end || !Digit(*m_p) )
            return false;
        if ( *m_p == '0' )
            ++m_p;
        else
            while ( m_p < m_end && Digit(*m_p) )
                ++m_p;
        if ( m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E' || Digit(*m_p)) )
            return false; // a fraction, an exponent, or a zero before other digits
        if ( m_p - digits > 18 )
            return false;
        uint64_t value = 0;
        for ( const char* d = digits; d < m_p; ++d )
            value = value * 10 + uint64_t(*d - '0');
        // As the library has it: a number with a minus sign is signed, any other unsigned.
        return negative ? m_reader.number_integer(-int64_t(value)) : m_reader.number_unsigned(value);
    }

    bool Hex4(uint32_t& unit)
    {
        if ( m_end - m_p < 4 )
            return false;
        unit = 0;
        for ( int k = 0; k < 4; ++k )
        {
            const int v = HexDigit(*m_p++);
            if ( v < 0 )
                return false;
            unit = unit << 4 | uint32_t(v);
        }
        return true;
    }

    // A string from its opening quotation mark; the text was found to be UTF-8 before. Most have no
    // escape and are given as they stand in the text; the others as m_string, their escapes read.
    bool String(std::string_view& text)
    {
        ++m_p;
        bool escaped = false;
        for ( ;; )
        {
            const char* run = m_p;
            // Eight bytes a step while none ends the run: most of a document is in strings. Where
            // the first byte of eight is the lowest, the lowest mark is where the run ends; elsewhere
            // the bytes after the step are looked at one by one.
            while ( m_end - m_p >= 8 )
            {
                uint64_t eight = 0;
                std::memcpy(&eight, m_p, 8);
                if ( const uint64_t stops = Stops(eight) )
                {
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
                    m_p += __builtin_ctzll(stops) / 8;
#endif
                    break;
                }
                m_p += 8;
            }
            while ( m_p < m_end && *m_p != '"' && *m_p != '\\' && static_cast<unsigned char>(*m_p) >= 0x20 )
                ++m_p;
            if ( m_p == m_end || static_cast<unsigned char>(*m_p) < 0x20 )
                return false;
            if ( !escaped && *m_p == '"' )
            {
                text = std::string_view(run, size_t(m_p++ - run));
                return true;
            }
            if ( !escaped )
                m_string.clear();
            escaped = true;
            std::string& out = m_string;
            out.append(run, size_t(m_p - run));
            if ( *m_p++ == '"' )
            {
                text = m_string;
                return true;
            }
            if ( m_p == m_end )
                return false;
            const char e = *m_p++;
            static const char plain[] = "\"\\/bfnrt", meant[] = "\"\\/\b\f\n\r\t";
            if ( const char* found = e != '\0' ? std::strchr(plain, e) : nullptr )
            {
                out += meant[found - plain];
                continue;
            }
            uint32_t unit = 0;
            if ( e != 'u' || !Hex4(unit) || (unit >= 0xDC00 && unit <= 0xDFFF) )
                return false;
            if ( unit >= 0xD800 && unit <= 0xDBFF )
            {
                uint32_t low = 0;
                if ( m_end - m_p < 2 || m_p[0] != '\\' || m_p[1] != 'u' )
                    return false;
                m_p += 2;
                if ( !Hex4(low) || low < 0xDC00 || low > 0xDFFF )
                    return false;
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
            }
            AppendUtf8(out, unit);
        }
    }

    const char* m_p;
    const char* const m_end;
    Sax& m_reader;
    std::string m_string;
    bool m_stopped = false;
};

} // namespace configjson
