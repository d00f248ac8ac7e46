#include "configjson.h"

#include "codepage.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <set>

// Fields keep the order in which they are written, so that a person can read the export.
using json = nlohmann::ordered_json;

namespace
{

const char kFormat[] = "revideved";
constexpr int kVersion = 1;

// A string as JSON writes it, ASCII only: a character outside ASCII is its UTF-16 escape, one
// outside the Basic Multilingual Plane a pair of them, and a raw byte's lone surrogate stays alone.
void AppendString(std::string& out, const wxString& s)
{
    const auto escape = [&out](unsigned long unit) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(unit & 0xFFFF));
        out += buf;
    };
    const wchar_t* units = s.wc_str();
    const size_t len = s.length();
    out += '"';
    for ( size_t i = 0; i < len; ++i )
    {
        const unsigned long c = static_cast<unsigned long>(units[i]);
        switch ( c )
        {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if ( c >= 0x20 && c < 0x7F )
                    out += char(c);
                else if ( c > 0xFFFF )
                {
                    escape(0xD800 + ((c - 0x10000) >> 10));
                    escape(0xDC00 + ((c - 0x10000) & 0x3FF));
                }
                else
                    escape(c);
        }
    }
    out += '"';
}

std::string Pointer(size_t group, const char* field = nullptr)
{
    std::string p = "/groups/" + std::to_string(group);
    return field ? p + "/" + field : p;
}

// nlohmann/json takes no lone surrogate, which is how an export writes a byte kept raw. Before
// parsing, each "\udcXX" that stands alone becomes the escape of U+10FF00 plus the byte, a private
// character of plane 16 that no code page decodes to, and a parsed string turns it back. A document
// that holds such a character itself is parsed as it is, and its lone surrogates refused.
class RawBytes
{
public:
    // The text to parse.
    std::string Mark(const std::string& text)
    {
        std::vector<size_t> found;
        bool inString = false, afterHigh = false;
        for ( size_t i = 0; i < text.size(); ++i )
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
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
            if ( i + 5 < text.size() && text[i + 1] == 'u' && Hex(text.substr(i + 2, 4), unit) )
            {
                if ( unit == 0xDBFF )
                    return text; // as an escape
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
        std::string marked;
        marked.reserve(text.size() + found.size() * kGrowth);
        size_t from = 0;
        for ( const size_t at : found )
        {
            m_at.push_back(marked.size() + (at - from));
            marked.append(text, from, at - from);
            marked += "\\udbff\\udf";
            marked.append(text, at + 4, 2);
            from = at + 6;
        }
        marked.append(text, from, std::string::npos);
        return marked;
    }

    // Where an offset in the text parsed was in the document.
    size_t Original(size_t offset) const
    {
        size_t before = 0;
        while ( before < m_at.size() && m_at[before] < offset )
            ++before;
        return before > 0 && offset < m_at[before - 1] + 6 + kGrowth ? m_at[before - 1] - (before - 1) * kGrowth
                                                                     : offset - before * kGrowth;
    }

    // A parsed string, its marked bytes as the editor keeps them.
    wxString Text(const std::string& utf8) const
    {
        const wxString s = wxString::FromUTF8(utf8);
        if ( m_at.empty() )
            return s;
        std::wstring out;
        const wchar_t* units = s.wc_str();
        const size_t len = s.length();
        for ( size_t i = 0; i < len; ++i )
        {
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

private:
    static constexpr size_t kGrowth = 6; // "\udbff\udfXX" for "\udcXX"

    static bool Hex(const std::string& digits, unsigned& value)
    {
        value = 0;
        for ( const char d : digits )
        {
            const int v = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10
                        : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
            if ( v < 0 )
                return false;
            value = value * 16 + unsigned(v);
        }
        return true;
    }

    std::vector<size_t> m_at; // where each mark starts in the text parsed
};

class Checker
{
public:
    Checker(std::vector<JsonProblem>& problems, const JsonOptions& options, const RawBytes& raw)
        : m_problems(problems), m_options(options), m_raw(raw)
    {
    }

    void Problem(const std::string& where, const std::string& what)
    {
        m_problems.push_back({ where, what });
    }

    // A number's text, when it is a string the file can hold as it stands.
    void Number(const json& value, const std::string& where, wxString& out)
    {
        if ( !value.is_string() )
            return Problem(where, "must be a string");
        out = m_raw.Text(value.get_ref<const std::string&>());
        // What an export of any file gives back: a double-byte character or a byte kept raw too.
        size_t bytes = 0;
        if ( out.length() > kMaxNumberBytes )
            Problem(where, "is " + std::to_string(out.length()) + " characters long; the file holds at most " +
                           std::to_string(kMaxNumberBytes));
        else if ( !NumberStoresExactly(out, bytes) )
            Problem(where, "holds a character that the file's code page cannot store");
        else if ( bytes > kMaxNumberBytes )
            Problem(where, "takes " + std::to_string(bytes) + " bytes in the file's code page; the file holds at most " +
                           std::to_string(kMaxNumberBytes));
    }

    void Integer(const json& value, const std::string& where, const ValueRange& range, int32_t& out)
    {
        // JSON has one kind of number: 4.0 and 4e0 are 4, and a whole number too large for any
        // integer type arrives as a floating-point one, which is still out of range, not a fraction.
        if ( !value.is_number() || (value.is_number_float() && std::trunc(value.get<double>()) != value.get<double>()) )
            return Problem(where, "must be a whole number");
        const double asDouble = value.get<double>();
        const bool fitsFile = value.is_number_unsigned()
            ? value.get<uint64_t>() <= uint64_t(INT32_MAX)
            : value.is_number_integer() ? value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX
                                        : asDouble >= INT32_MIN && asDouble <= INT32_MAX;
        if ( !fitsFile )
            return Problem(where, value.dump() + " is outside " + std::to_string(range.min) + "-" +
                                  std::to_string(range.max) + ", and beyond what the file can hold");
        const int32_t v = value.is_number_float() ? int32_t(asDouble) : int32_t(value.get<int64_t>());
        if ( (v < range.min || v > range.max) && !m_options.keepOutOfRange )
            return Problem(where, std::to_string(v) + " is outside " + std::to_string(range.min) + "-" +
                                  std::to_string(range.max) + " (--keep-out-of-range takes it as it is)");
        out = v;
    }

    void Group(const json& g, size_t i, LineGroup& group)
    {
        if ( !g.is_object() )
            return Problem(Pointer(i), "must be an object");
        static const std::set<std::string> known = { "label", "ctrl", "lines", "clip", "outbound", "inbound" };
        for ( const auto& item : g.items() )
            if ( !known.count(item.key()) )
                Problem(Pointer(i, item.key().c_str()), "is not a field of a line group");
        for ( const char* required : { "ctrl", "lines", "clip", "outbound", "inbound" } )
            if ( !g.contains(required) )
                Problem(Pointer(i, required), "is missing");
        if ( g.contains("label") && !g["label"].is_string() )
            Problem(Pointer(i, "label"), "must be a string");
        if ( g.contains("ctrl") )
            Integer(g["ctrl"], Pointer(i, "ctrl"), kControllerRange, group.ctrl);
        if ( g.contains("lines") )
            Integer(g["lines"], Pointer(i, "lines"), kLinesRange, group.lines);
        if ( g.contains("clip") )
        {
            if ( g["clip"].is_boolean() )
                group.clip = g["clip"].get<bool>();
            else
                Problem(Pointer(i, "clip"), "must be true or false");
        }
        if ( g.contains("outbound") )
            Number(g["outbound"], Pointer(i, "outbound"), group.outbound);
        if ( g.contains("inbound") )
        {
            const json& in = g["inbound"];
            if ( !in.is_array() )
                return Problem(Pointer(i, "inbound"), "must be a list of strings");
            if ( in.size() > kMaxInboundNumbers )
                Problem(Pointer(i, "inbound"), "has " + std::to_string(in.size()) +
                                                   " numbers; the file holds at most " +
                                                   std::to_string(kMaxInboundNumbers));
            for ( size_t k = 0; k < in.size(); ++k )
            {
                wxString number;
                Number(in[k], Pointer(i, "inbound") + "/" + std::to_string(k), number);
                group.inbound.Add(number);
            }
        }
    }

private:
    std::vector<JsonProblem>& m_problems;
    const JsonOptions& m_options;
    const RawBytes& m_raw;
};

// Where a byte offset lies in the text, as an editor counts: lines and columns from 1.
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

} // namespace

std::string GroupsToJson(const GroupList& groups)
{
    // As nlohmann/json's dump(2) lays it out, so that a person can read it.
    std::string out = "{\n  \"format\": ";
    AppendString(out, kFormat);
    out += ",\n  \"version\": " + std::to_string(kVersion) + ",\n  \"groups\": [";
    int64_t first = 0;
    for ( size_t i = 0; i < groups.size(); ++i )
    {
        const LineGroup& g = *groups[i];
        out += i ? ",\n    {\n      \"label\": " : "\n    {\n      \"label\": ";
        AppendString(out, GroupLabel(first, g.lines));
        out += ",\n      \"ctrl\": " + std::to_string(g.ctrl) + ",\n      \"lines\": " + std::to_string(g.lines) +
               ",\n      \"clip\": " + (g.clip ? "true" : "false") + ",\n      \"outbound\": ";
        AppendString(out, g.outbound);
        out += ",\n      \"inbound\": [";
        for ( size_t k = 0; k < g.inbound.size(); ++k )
        {
            out += k ? ",\n        " : "\n        ";
            AppendString(out, g.inbound[k]);
        }
        out += g.inbound.empty() ? "]\n    }" : "\n      ]\n    }";
        first += g.lines;
    }
    out += groups.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

const char kDocumentEncodings[] =
    "import takes UTF-8, with or without a byte order mark, or UTF-16 (LE or BE) with one";

std::string DocumentAsUtf8(std::string& text)
{
    const auto startsWith = [&text](const char* prefix, size_t n) { return text.compare(0, n, prefix, n) == 0; };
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
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            }
            else if ( c >= 0xD800 && c <= 0xDFFF )
                return "bytes " + std::to_string(i) + "-" + std::to_string(i + 1) +
                       " are half of a UTF-16 surrogate pair";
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
        const unsigned c = p[i];
        size_t len = 1;
        unsigned low = 0x80, high = 0xBF; // what the second byte may be: no overlong form, no surrogate
        if ( c >= 0xC2 && c <= 0xDF )
            len = 2;
        else if ( c >= 0xE0 && c <= 0xEF )
        {
            len = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        }
        else if ( c >= 0xF0 && c <= 0xF4 )
        {
            len = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        else if ( c >= 0x80 )
            return "byte " + std::to_string(i) + " is not UTF-8";
        if ( len > 1 )
        {
            bool whole = i + len <= text.size() && p[i + 1] >= low && p[i + 1] <= high;
            for ( size_t k = 2; whole && k < len; ++k )
                whole = (p[i + k] & 0xC0) == 0x80;
            if ( !whole )
                return "byte " + std::to_string(i) + " is not UTF-8";
        }
        i += len;
    }
    text.erase(0, start);
    return std::string();
}

bool GroupsFromJson(const std::string& text, GroupList& groups, std::vector<JsonProblem>& problems,
                    const JsonOptions& options)
{
    groups.clear();
    RawBytes raw;
    json doc;
    try
    {
        doc = json::parse(raw.Mark(text));
    }
    catch ( const json::parse_error& e )
    {
        // The library counts the byte after the one it stopped at.
        const size_t at = raw.Original(e.byte > 0 ? e.byte - 1 : 0);
        std::string what = e.what();
        const size_t cut = what.find("syntax error");
        problems.push_back({ LineAndColumn(text, at), cut == std::string::npos ? what : what.substr(cut) });
        return false;
    }
    catch ( const json::exception& e )
    {
        // A number beyond any floating-point one (1e400): the library names it, not its place.
        std::string what = e.what();
        const size_t cut = what.find("] ");
        problems.push_back({ std::string(), cut == std::string::npos ? what : what.substr(cut + 2) });
        return false;
    }

    Checker check(problems, options, raw);
    const size_t before = problems.size();
    if ( !doc.is_object() )
    {
        check.Problem("", "must be an object with \"format\", \"version\" and \"groups\"");
        return false;
    }
    for ( const auto& item : doc.items() )
        if ( item.key() != "format" && item.key() != "version" && item.key() != "groups" )
            check.Problem("/" + item.key(), "is not a field of a configuration");
    if ( !doc.contains("format") || doc["format"] != kFormat )
        check.Problem("/format", std::string("must be \"") + kFormat + "\"");
    if ( !doc.contains("version") || doc["version"] != kVersion )
        check.Problem("/version", "must be " + std::to_string(kVersion));
    if ( !doc.contains("groups") || !doc["groups"].is_array() )
    {
        check.Problem("/groups", "must be a list of line groups");
        return false;
    }
    GroupList taken;
    const json& list = doc["groups"];
    for ( size_t i = 0; i < list.size(); ++i )
    {
        auto group = std::make_unique<LineGroup>();
        check.Group(list[i], i, *group);
        taken.push_back(std::move(group));
    }
    if ( problems.size() != before )
        return false;
    groups = std::move(taken);
    return true;
}
