#include "configjson.h"

#include "codepage.h"
#include "printable.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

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

// nlohmann/json takes no lone surrogate, which is how an export writes a byte kept raw. Before
// parsing, each "\udcXX" that stands alone becomes the escape of U+10FF00 plus the byte, a private
// character of plane 16 that no code page decodes to, and a parsed string turns it back. A document
// that holds such a character itself is parsed as it is, and its lone surrogates refused.
class RawBytes
{
public:
    // The text to parse: `text` itself, or a marked copy held here.
    const std::string& Mark(const std::string& text)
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
        std::string& marked = m_marked;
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
    std::string m_marked;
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

// What a value is to the configuration, from where it stands in the document.
enum class Slot : uint8_t
{
    Document, Format, Version, Groups, Group, Label, Ctrl, Lines, Clip, Outbound, Inbound, Number, Other
};

constexpr unsigned Bit(Slot s)
{
    return 1u << unsigned(s);
}

// A name, escaped as a JSON pointer has it (RFC 6901): "~" and "/" would read as its syntax.
std::string PointerToken(const std::string& name)
{
    std::string token;
    for ( const char c : name )
        token += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return token;
}

// The document, read as nlohmann/json's parser walks it (its SAX interface): each value is checked
// where it stands and only the groups are kept, so that a document costs no tree of its values, and
// every name of the document's object and of each group's is seen, a second one with it.
class Reader
{
public:
    Reader(const std::string& text, const RawBytes& raw, const JsonOptions& options, JsonProblems& problems)
        : m_text(text), m_raw(raw), m_options(options), m_problems(problems)
    {
    }

    GroupList TakeGroups() { return std::move(m_groups); }

    bool null() { return Mismatch(Arrive()); }

    bool boolean(bool value)
    {
        const Slot s = Arrive();
        if ( s != Slot::Clip )
            return Mismatch(s);
        m_group->clip = value;
        return true;
    }

    bool number_integer(json::number_integer_t value) { return Number(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return Number(json(value)); }
    bool number_float(json::number_float_t value, const std::string&) { return Number(json(value)); }

    bool string(std::string& value)
    {
        const Slot s = Arrive();
        if ( s == Slot::Format && value == kFormat )
            return true;
        if ( s == Slot::Label )
            return true;
        if ( s != Slot::Outbound && s != Slot::Number )
            return Mismatch(s);
        wxString number;
        PhoneNumber(value, number);
        if ( s == Slot::Outbound )
            m_group->outbound = number;
        else if ( m_open.back().count <= kMaxInboundNumbers )
            m_group->inbound.Add(number);
        return true;
    }

    bool binary(json::binary_t&) { return Mismatch(Arrive()); } // never in JSON text

    bool start_object(size_t)
    {
        const Slot s = Arrive();
        if ( s == Slot::Group )
            m_group = std::make_unique<LineGroup>();
        else if ( s != Slot::Document )
            Mismatch(s);
        Push(s == Slot::Document || s == Slot::Group ? s : Slot::Other, true);
        return true;
    }

    bool start_array(size_t)
    {
        const Slot s = Arrive();
        if ( s != Slot::Groups && s != Slot::Inbound )
            Mismatch(s);
        Push(s == Slot::Groups || s == Slot::Inbound ? s : Slot::Other, false);
        return true;
    }

    bool key(std::string& name)
    {
        Open& o = m_open.back();
        // A value that has no place in the configuration is an error already, and not read.
        if ( o.slot == Slot::Other )
            return true;
        o.next = Slot::Other;
        const bool twice = Named(o, name);
        // The name being read is the last of its object's: a pointer finds it there.
        m_names.push_back(std::move(name));
        if ( !m_indexes.empty() && m_indexes.back().first == m_open.size() )
            m_indexes.back().second.insert(m_names.back());
        if ( twice )
        {
            // Its value is not read: which one the writer meant is not for the tool to guess.
            Problem(m_open.size(), nullptr, "the name \"" + Quoted(m_names.back()) + "\" is given twice");
            return true;
        }
        static const struct { Slot in; const char* name; Slot slot; } fields[] = {
            { Slot::Document, "format", Slot::Format }, { Slot::Document, "version", Slot::Version },
            { Slot::Document, "groups", Slot::Groups }, { Slot::Group, "label", Slot::Label },
            { Slot::Group, "ctrl", Slot::Ctrl }, { Slot::Group, "lines", Slot::Lines },
            { Slot::Group, "clip", Slot::Clip }, { Slot::Group, "outbound", Slot::Outbound },
            { Slot::Group, "inbound", Slot::Inbound },
        };
        for ( const auto& f : fields )
            if ( f.in == o.slot && m_names.back() == f.name )
            {
                o.next = f.slot;
                o.seen |= Bit(f.slot);
                return true;
            }
        Problem(m_open.size(), nullptr, o.slot == Slot::Document ? "is not a field of a configuration"
                                                                 : "is not a field of a line group");
        return true;
    }

    bool end_object()
    {
        const Open& o = m_open.back();
        const size_t here = m_open.size() - 1;
        if ( o.slot == Slot::Document )
        {
            if ( !(o.seen & Bit(Slot::Format)) )
                Mismatch(Slot::Format, here, "format");
            if ( !(o.seen & Bit(Slot::Version)) )
                Mismatch(Slot::Version, here, "version");
            if ( !(o.seen & Bit(Slot::Groups)) )
                Mismatch(Slot::Groups, here, "groups");
        }
        else if ( o.slot == Slot::Group )
        {
            static const struct { Slot slot; const char* name; } required[] = {
                { Slot::Ctrl, "ctrl" }, { Slot::Lines, "lines" }, { Slot::Clip, "clip" },
                { Slot::Outbound, "outbound" }, { Slot::Inbound, "inbound" },
            };
            for ( const auto& r : required )
                if ( !(o.seen & Bit(r.slot)) )
                    Problem(here, r.name, "is missing");
            // Once anything is wrong nothing is written, and no group is worth its memory.
            if ( m_problems.listed.empty() )
                m_groups.push_back(std::move(m_group));
            m_group.reset();
        }
        if ( !m_indexes.empty() && m_indexes.back().first == m_open.size() )
            m_indexes.pop_back();
        m_names.resize(o.count);
        m_open.pop_back();
        return true;
    }

    bool end_array()
    {
        const Open& o = m_open.back();
        if ( o.slot == Slot::Inbound && o.count > kMaxInboundNumbers )
            Problem(m_open.size() - 1, nullptr, "has " + std::to_string(o.count) + " numbers; the file holds at most " +
                                                    std::to_string(kMaxInboundNumbers));
        m_open.pop_back();
        return true;
    }

    // Text that is not JSON is all that is said of the document then: the rest has no meaning.
    bool parse_error(size_t position, const std::string& token, const json::exception& e)
    {
        std::string what = e.what();
        size_t at = 0;
        if ( e.id == kNumberOverflow )
        {
            // It is named when read whole, which the library does not place: it begins where its
            // text does.
            at = position >= token.size() ? position - token.size() : 0;
            what = what.substr(what.find("] ") + 2);
        }
        else
        {
            // The library counts the byte after the one it stopped at.
            at = position > 0 ? position - 1 : 0;
            const size_t cut = what.find("syntax error");
            if ( cut != std::string::npos )
                what = what.substr(cut);
        }
        m_problems.listed.assign(1, { LineAndColumn(m_text, m_raw.Original(at)), PrintableUtf8(what) });
        m_problems.unlisted = 0;
        m_groups.clear();
        return false;
    }

private:
    static constexpr int kNumberOverflow = 406;

    // A list or an object that the reader is inside. A document nested millions deep is read,
    // so it takes no more than its text.
    struct Open
    {
        Slot slot;       // what it is to the configuration
        Slot next;       // object: what the value being read is to the configuration
        bool object;
        uint16_t seen;   // object: the Bit of every field named so far
        uint64_t count;  // list: how many elements so far, the one being read among them; object:
                         // where its names begin in m_names
    };
    static_assert(Slot::Other < Slot(16), "a Bit for every field");

    // An object of more names than a look through them all can afford has an index of them.
    static constexpr size_t kUnindexedNames = 16;

    void Push(Slot slot, bool object)
    {
        m_open.push_back({ slot, Slot::Other, object, 0, object ? uint64_t(m_names.size()) : 0 });
    }

    // Whether the object has the name already.
    bool Named(const Open& o, const std::string& name)
    {
        const size_t first = size_t(o.count), given = m_names.size() - first;
        if ( given < kUnindexedNames )
            return std::find(m_names.begin() + ptrdiff_t(first), m_names.end(), name) != m_names.end();
        if ( m_indexes.empty() || m_indexes.back().first != m_open.size() )
        {
            // Views of the names where they stay: a deque moves none of them when it grows.
            m_indexes.emplace_back(m_open.size(), std::unordered_set<std::string_view>());
            for ( size_t i = first; i < m_names.size(); ++i )
                m_indexes.back().second.insert(m_names[i]);
        }
        return m_indexes.back().second.count(name) != 0;
    }

    // What the value that begins now is to the configuration.
    Slot Arrive()
    {
        if ( m_open.empty() )
            return Slot::Document;
        Open& o = m_open.back();
        if ( o.object )
            return o.next;
        ++o.count;
        return o.slot == Slot::Groups ? Slot::Group : o.slot == Slot::Inbound ? Slot::Number : Slot::Other;
    }

    // The pointer of the value being read in the first `open` lists and objects.
    std::string Pointer(size_t open) const
    {
        std::string p;
        for ( size_t i = 0; i < open; ++i )
        {
            if ( !m_open[i].object )
            {
                p += "/" + std::to_string(m_open[i].count - 1);
                continue;
            }
            // Its name is the last before the next object's first.
            size_t end = m_names.size();
            for ( size_t k = i + 1; k < m_open.size(); ++k )
                if ( m_open[k].object )
                {
                    end = size_t(m_open[k].count);
                    break;
                }
            p += "/" + Printable(m_raw.Text(PointerToken(m_names[end - 1])));
        }
        return p;
    }

    // A name as a message quotes it.
    std::string Quoted(const std::string& name) const
    {
        std::string quoted;
        for ( const char c : Printable(m_raw.Text(name)) )
            quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
        return quoted;
    }

    // A problem with the value being read in the first `open` lists and objects, or with its field.
    template <typename Text>
    void Problem(size_t open, const char* field, const Text& what)
    {
        if ( m_problems.listed.size() >= kListedProblems )
        {
            ++m_problems.unlisted;
            return;
        }
        m_groups.clear();
        std::string where = Pointer(open);
        if ( field )
            where += std::string("/") + field;
        m_problems.listed.push_back({ where, what });
    }

    // A value of a kind that has no place where it stands: what belongs there.
    bool Mismatch(Slot s, size_t open = SIZE_MAX, const char* field = nullptr)
    {
        if ( open == SIZE_MAX )
            open = m_open.size();
        switch ( s )
        {
            case Slot::Document:
                Problem(open, field, "must be an object with \"format\", \"version\" and \"groups\"");
                break;
            case Slot::Format: Problem(open, field, std::string("must be \"") + kFormat + "\""); break;
            case Slot::Version: Problem(open, field, "must be " + std::to_string(kVersion)); break;
            case Slot::Groups: Problem(open, field, "must be a list of line groups"); break;
            case Slot::Group: Problem(open, field, "must be an object"); break;
            case Slot::Label:
            case Slot::Outbound:
            case Slot::Number: Problem(open, field, "must be a string"); break;
            case Slot::Ctrl:
            case Slot::Lines: Problem(open, field, "must be a whole number"); break;
            case Slot::Clip: Problem(open, field, "must be true or false"); break;
            case Slot::Inbound: Problem(open, field, "must be a list of strings"); break;
            case Slot::Other: break;
        }
        return true;
    }

    bool Number(const json& value)
    {
        const Slot s = Arrive();
        if ( s == Slot::Version && value == kVersion )
            return true;
        if ( s == Slot::Ctrl )
            Integer(value, kControllerRange, m_group->ctrl);
        else if ( s == Slot::Lines )
            Integer(value, kLinesRange, m_group->lines);
        else
            Mismatch(s);
        return true;
    }

    void Integer(const json& value, const ValueRange& range, int32_t& out)
    {
        // JSON has one kind of number: 4.0 and 4e0 are 4, and a whole number too large for any
        // integer type arrives as a floating-point one, which is still out of range, not a fraction.
        const size_t here = m_open.size();
        if ( value.is_number_float() && std::trunc(value.get<double>()) != value.get<double>() )
            return Problem(here, nullptr, "must be a whole number");
        const double asDouble = value.get<double>();
        const bool fitsFile = value.is_number_unsigned()
            ? value.get<uint64_t>() <= uint64_t(INT32_MAX)
            : value.is_number_integer() ? value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX
                                        : asDouble >= INT32_MIN && asDouble <= INT32_MAX;
        if ( !fitsFile )
            return Problem(here, nullptr, value.dump() + " is outside " + std::to_string(range.min) + "-" +
                                              std::to_string(range.max) + ", and beyond what the file can hold");
        const int32_t v = value.is_number_float() ? int32_t(asDouble) : int32_t(value.get<int64_t>());
        if ( (v < range.min || v > range.max) && !m_options.keepOutOfRange )
            return Problem(here, nullptr, std::to_string(v) + " is outside " + std::to_string(range.min) + "-" +
                                              std::to_string(range.max) + " (--keep-out-of-range takes it as it is)");
        out = v;
    }

    // A number's text, when it is one the file can hold as it stands.
    void PhoneNumber(const std::string& value, wxString& out)
    {
        const size_t here = m_open.size();
        out = m_raw.Text(value);
        // What an export of any file gives back: a double-byte character or a byte kept raw too.
        size_t bytes = 0;
        if ( out.length() > kMaxNumberBytes )
            Problem(here, nullptr, "is " + std::to_string(out.length()) + " characters long; the file holds at most " +
                                       std::to_string(kMaxNumberBytes));
        else if ( !NumberStoresExactly(out, bytes) )
            Problem(here, nullptr, "holds a character that the file's code page cannot store");
        else if ( bytes > kMaxNumberBytes )
            Problem(here, nullptr, "takes " + std::to_string(bytes) + " bytes in the file's code page; the file holds "
                                       "at most " + std::to_string(kMaxNumberBytes));
    }

    const std::string& m_text;
    const RawBytes& m_raw;
    const JsonOptions& m_options;
    JsonProblems& m_problems;
    std::deque<Open> m_open;
    std::deque<std::string> m_names; // the names of every open object, in the document's order
    // The index of each open object with many names, by its place in m_open plus one, innermost last.
    std::vector<std::pair<size_t, std::unordered_set<std::string_view>>> m_indexes;
    std::unique_ptr<LineGroup> m_group; // the group being read
    GroupList m_groups;
};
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

bool GroupsFromJson(const std::string& text, GroupList& groups, JsonProblems& problems,
                    const JsonOptions& options)
{
    groups.clear();
    problems = JsonProblems();
    RawBytes raw;
    const std::string& marked = raw.Mark(text);
    Reader reader(text, raw, options, problems);
    json::sax_parse(marked, &reader);
    if ( !problems.listed.empty() )
        return false;
    groups = reader.TakeGroups();
    return true;
}
