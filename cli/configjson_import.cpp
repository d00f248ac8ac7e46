#include "configjson.h"
#include "configjson_quickparse.h"
#include "configjson_text.h"

#include "codepage.h"
#include "configformat.h"
#include "printable.h"
#include "settings.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

// Fields keep the order in which they are written, so that a person can read the export.
using json = nlohmann::ordered_json;

using namespace configjson;

namespace
{

// What a value is to the configuration, from where it stands in the document: the settings of a
// group are the first, each Slot(i) for kSettings[i]; Number is one of a list of numbers.
enum class Slot : uint8_t
{
    Document = uint8_t(kSettingCount), Format, Version, Groups, Group, Label, Number, Other
};

constexpr unsigned Bit(Slot s)
{
    return 1u << unsigned(s);
}

// Whether the value is a setting of that kind.
constexpr bool Is(Slot s, SettingKind kind)
{
    return size_t(s) < kSettingCount && kSettings[size_t(s)].kind == kind;
}

constexpr const Setting& SettingOf(Slot s)
{
    return kSettings[size_t(s)];
}

constexpr const char kLabel[] = "label";

// The settings' names, their lengths known.
constexpr std::array<std::string_view, kSettingCount> SettingNames()
{
    std::array<std::string_view, kSettingCount> names{};
    for ( size_t i = 0; i < kSettingCount; ++i )
        names[i] = kSettings[i].name;
    return names;
}
constexpr std::array<std::string_view, kSettingCount> kSettingNames = SettingNames();

// The document, read as nlohmann/json's parser walks it (its SAX interface): each value is checked
// where it stands and only the groups are kept, so that a document costs no tree of its values, and
// every name of the document's object and of each group's is seen, a second one with it. The groups
// are kept as the file's bytes, which is what an import writes: a LineGroup of each, with a string
// for every number, cost more to make and free than the rest of an import; they are made as well
// only when asked for (a dry run compares them).
class Reader
{
public:
    Reader(const std::string& text, const RawBytes& raw, const JsonOptions& options, JsonProblems& problems,
           GroupList* groups)
        : m_text(text), m_raw(raw), m_options(options), m_problems(problems), m_keep(groups)
    {
        StartFile(m_file);
    }

    // The file's bytes, and how many groups they hold; the groups were appended to those asked for.
    std::string TakeFile(size_t& count)
    {
        count = m_count;
        FinishFile(m_file, m_count);
        return std::move(m_file);
    }

    bool null() { return Mismatch(Arrive()); }

    bool boolean(bool value)
    {
        const Slot s = Arrive();
        if ( !Is(s, SettingKind::Flag) )
            return Mismatch(s);
        m_record.fixed.*SettingOf(s).flag = value;
        return true;
    }

    bool number_integer(json::number_integer_t value) { return Number(Arrive(), json(value)); }
    bool number_float(json::number_float_t value, const std::string&) { return Number(Arrive(), json(value)); }

    bool number_unsigned(json::number_unsigned_t value)
    {
        const Slot s = Arrive();
        // The usual one, a count that the field takes, is kept without a json value made of it.
        if ( Is(s, SettingKind::Count) && value <= uint64_t(INT32_MAX) )
        {
            const int32_t v = static_cast<int32_t>(value);
            if ( SettingOf(s).range.Holds(v) || m_options.keepOutOfRange )
            {
                m_record.fixed.*SettingOf(s).count = v;
                return true;
            }
        }
        return Number(s, json(value));
    }

    // The library's calls give strings, the quick walk's views.
    bool string(std::string& value) { return string(std::string_view(value)); }
    bool key(std::string& name) { return key(std::string_view(name)); }

    bool string(std::string_view value)
    {
        const Slot s = Arrive();
        if ( s == Slot::Format && value == kFormat )
            return true;
        if ( s == Slot::Label )
            return true;
        const bool outbound = Is(s, SettingKind::Number);
        if ( !outbound && s != Slot::Number )
            return Mismatch(s);
        // Written into its place in the record, an incoming number after its length; one beyond
        // the file's count is checked all the same, and kept nowhere.
        const bool kept = outbound || m_open.back().count <= kMaxInboundNumbers;
        std::string& place = outbound ? m_record.outbound : kept ? m_record.inbound : m_encoded;
        if ( outbound || !kept )
            place.clear();
        else
            place.push_back('\0');
        const size_t start = place.size();
        if ( !PhoneNumber(value, place) )
        {
            place.resize(s == Slot::Number && kept ? start - 1 : start);
            return true;
        }
        if ( !kept )
            return true;
        if ( s == Slot::Number )
        {
            place[start - 1] = static_cast<char>(place.size() - start);
            ++m_record.inCount;
        }
        if ( m_group )
        {
            const wxString number(m_units.data(), m_units.size());
            if ( outbound )
                m_group.get()->*SettingOf(s).number = number;
            else
            {
                wxArrayString& list = m_group.get()->*SettingOf(m_open.back().slot).numbers;
                // The list's own first growth makes room for 16 numbers; most groups have a few.
                if ( list.empty() )
                    list.reserve(4);
                list.Add(number);
            }
        }
        return true;
    }

    bool binary(json::binary_t&) { return Mismatch(Arrive()); } // never in JSON text

    bool start_object(size_t)
    {
        if ( m_open.size() >= kMaxDepth )
            return Deeper();
        const Slot s = Arrive();
        if ( s == Slot::Group )
        {
            // Its strings keep their room from the group before: no group allocates for them.
            ForEachSetting([this](auto i) {
                constexpr const Setting& setting = kSettings[i];
                if constexpr ( setting.kind == SettingKind::Count )
                    m_record.fixed.*setting.count = 0;
                else if constexpr ( setting.kind == SettingKind::Flag )
                    m_record.fixed.*setting.flag = false;
            });
            m_record.outbound.clear();
            m_record.inbound.clear();
            m_record.inCount = 0;
            if ( m_keep )
                m_group = std::make_unique<LineGroup>();
        }
        else if ( s != Slot::Document )
            Mismatch(s);
        Push(s == Slot::Document || s == Slot::Group ? s : Slot::Other, true);
        return true;
    }

    bool start_array(size_t)
    {
        if ( m_open.size() >= kMaxDepth )
            return Deeper();
        const Slot s = Arrive();
        const bool list = s == Slot::Groups || Is(s, SettingKind::Numbers);
        if ( !list )
            Mismatch(s);
        Push(list ? s : Slot::Other, false);
        return true;
    }

    bool key(std::string_view name)
    {
        Open& o = m_open.back();
        // A value that has no place in the configuration is an error already, and not read.
        if ( o.slot == Slot::Other )
            return true;
        o.next = Slot::Other;
        const Slot field = Field(o.slot, name);
        // A field's name is given twice when its bit is set already; only another name is looked
        // for among the other names before it, which an object of fields alone does not have.
        bool twice = false;
        if ( field != Slot::Other )
            twice = (o.seen & Bit(field)) != 0;
        else
        {
            twice = Named(o, name);
            m_names.emplace_back(name);
            if ( !m_indexes.empty() && m_indexes.back().first == m_open.size() )
                m_indexes.back().second.insert(m_names.back());
        }
        // Where a pointer finds it: a field by its own name, any other by a copy, since a view of
        // the walk's lasts only until its next string with an escape, and the library's strings
        // until its next call.
        o.named = field;
        if ( field == Slot::Other )
            o.name.assign(name.data(), name.size());
        if ( twice )
        {
            // Its value is not read: which one the writer meant is not for the tool to guess.
            Problem(m_open.size(), nullptr, "the name \"" + Quoted(Name(o)) + "\" is given twice");
            return true;
        }
        if ( field != Slot::Other )
        {
            o.next = field;
            o.seen |= Bit(field);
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
            for ( const Slot field : { Slot::Format, Slot::Version, Slot::Groups } )
                if ( !(o.seen & Bit(field)) )
                    Mismatch(field, here, FieldName(field));
        }
        else if ( o.slot == Slot::Group )
        {
            for ( size_t i = 0; i < kSettingCount; ++i )
                if ( !(o.seen & Bit(Slot(i))) )
                    Problem(here, kSettings[i].name, "is missing");
            // Once anything is wrong nothing is written, and no group is worth its memory.
            if ( m_problems.listed.empty() )
            {
                AppendRecord(m_file, m_record.fixed, m_record.outbound, m_record.inbound, m_record.inCount);
                ++m_count;
                if ( m_group )
                {
                    ForEachSetting([this](auto i) {
                        constexpr const Setting& setting = kSettings[i];
                        if constexpr ( setting.kind == SettingKind::Count )
                            m_group.get()->*setting.count = m_record.fixed.*setting.count;
                        else if constexpr ( setting.kind == SettingKind::Flag )
                            m_group.get()->*setting.flag = m_record.fixed.*setting.flag;
                    });
                    m_keep->push_back(std::move(m_group));
                }
            }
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
        if ( Is(o.slot, SettingKind::Numbers) && o.count > kMaxInboundNumbers )
            Problem(m_open.size() - 1, nullptr, "has " + std::to_string(o.count) + " numbers; the file holds at most " +
                                                    std::to_string(kMaxInboundNumbers));
        m_open.pop_back();
        return true;
    }

    // Text that is not JSON is all that is said of the document then: the rest has no meaning.
    bool parse_error(size_t position, const std::string& token, const json::exception& e)
    {
        std::string what = e.what();
        const size_t at = ParseErrorAt(position, token, e.id, what);
        m_problems.listed.assign(1, { LineAndColumn(m_text, m_raw.Original(at)), TerminalSafeUtf8(what) });
        m_problems.unlisted = 0;
        Discard();
        return false;
    }

    // Whether a list or an object nested deeper than kMaxDepth stopped the walk.
    bool TooDeep() const { return m_tooDeep; }

private:
    // A list or an object that the reader is inside: kMaxDepth of them at most, since each takes
    // some 60 bytes here, where its text takes one.
    struct Open
    {
        Slot slot;       // what it is to the configuration
        Slot next;       // object: what the value being read is to the configuration
        bool object;
        uint16_t seen;   // object: the Bit of every field named so far
        uint64_t count;  // list: how many elements so far, the one being read among them; object:
                         // where its names that are no field begin in m_names
        Slot named;       // object: the field that the value being read is named for, or Other
        std::string name; // object: its name when it is no field's
    };
    static_assert(Slot::Other < Slot(16), "a Bit for every field");

    // An object of more names than a look through them all can afford has an index of them.
    static constexpr size_t kUnindexedNames = 16;

    void Push(Slot slot, bool object)
    {
        m_open.push_back({ slot, Slot::Other, object, 0, object ? uint64_t(m_names.size()) : 0, Slot::Other,
                           std::string() });
    }

    // What a field is called in the document; nullptr for no field.
    static constexpr const char* FieldName(Slot s)
    {
        if ( size_t(s) < kSettingCount )
            return SettingOf(s).name;
        switch ( s )
        {
            case Slot::Format: return "format";
            case Slot::Version: return "version";
            case Slot::Groups: return "groups";
            case Slot::Label: return kLabel;
            default: return nullptr;
        }
    }

    // The field that a name in an object of `in` is, or Other.
    static Slot Field(Slot in, std::string_view name)
    {
        if ( in == Slot::Group )
        {
            // By its length first, known for each field, as a switch on it would: a field of that
            // length is then told apart by a compare of a known size, which takes no call.
            const size_t size = name.size();
            if ( size == sizeof kLabel - 1 && std::memcmp(name.data(), kLabel, sizeof kLabel - 1) == 0 )
                return Slot::Label;
            Slot field = Slot::Other;
            ForEachSetting([&](auto i) {
                constexpr std::string_view named = kSettingNames[i];
                if ( field == Slot::Other && size == named.size() && std::memcmp(name.data(), named.data(), named.size()) == 0 )
                    field = Slot(size_t(i));
            });
            return field;
        }
        if ( in == Slot::Document )
            return SameName(name, "format")    ? Slot::Format
                   : SameName(name, "groups")  ? Slot::Groups
                   : SameName(name, "version") ? Slot::Version
                                               : Slot::Other;
        return Slot::Other;
    }

    // The name of the value being read in an object.
    static std::string Name(const Open& o)
    {
        return o.named == Slot::Other ? o.name : FieldName(o.named);
    }

    // Whether two names are the same: a group's are few, short, and of a few lengths, so most
    // differ in their length or their first byte, which are seen before the bytes are compared.
    static bool SameName(std::string_view a, std::string_view b)
    {
        return a.size() == b.size() && (a.empty() || (a[0] == b[0] && a == b));
    }

    // Whether the object has the name, no field's, already.
    bool Named(const Open& o, std::string_view name)
    {
        const size_t first = size_t(o.count), given = m_names.size() - first;
        if ( given < kUnindexedNames )
            return std::any_of(m_names.begin() + ptrdiff_t(first), m_names.end(),
                               [&name](const std::string& n) { return SameName(n, name); });
        if ( m_indexes.empty() || m_indexes.back().first != m_open.size() )
        {
            // Views of the names where they stay: a deque moves none of them when it grows.
            m_indexes.emplace_back(m_open.size(), std::unordered_set<std::string_view>());
            for ( size_t i = first; i < m_names.size(); ++i )
                m_indexes.back().second.insert(m_names[i]);
        }
        return m_indexes.back().second.count(name) != 0;
    }

    // The walk stops at once, and the place is found in the text afterwards: neither parser gives it.
    bool Deeper()
    {
        m_tooDeep = true;
        Discard();
        return false;
    }

    // Nothing is written once anything is wrong: what was read of the groups goes.
    void Discard()
    {
        if ( m_keep )
            m_keep->clear();
        if ( m_count > 0 )
        {
            // Its memory goes; the room for the count stays, as an empty file has it.
            std::string().swap(m_file);
            StartFile(m_file);
            m_count = 0;
        }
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
        return o.slot == Slot::Groups ? Slot::Group : Is(o.slot, SettingKind::Numbers) ? Slot::Number : Slot::Other;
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
            p += "/" + TerminalSafe(m_raw.Text(PointerToken(Name(m_open[i]))));
        }
        return p;
    }

    // A name as a message quotes it.
    std::string Quoted(const std::string& name) const
    {
        std::string quoted;
        for ( const char c : TerminalSafe(m_raw.Text(name)) )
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
        Discard();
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
        if ( size_t(s) < kSettingCount )
        {
            switch ( SettingOf(s).kind )
            {
                case SettingKind::Count: Problem(open, field, "must be a whole number"); break;
                case SettingKind::Flag: Problem(open, field, "must be true or false"); break;
                case SettingKind::Number: Problem(open, field, "must be a string"); break;
                case SettingKind::Numbers: Problem(open, field, "must be a list of strings"); break;
            }
            return true;
        }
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
            case Slot::Number: Problem(open, field, "must be a string"); break;
            default: break;
        }
        return true;
    }

    bool Number(Slot s, const json& value)
    {
        if ( s == Slot::Version && value == kVersion )
            return true;
        if ( Is(s, SettingKind::Count) )
            Integer(value, SettingOf(s).range, m_record.fixed.*SettingOf(s).count);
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
        // The file's fields are signed 32-bit.
        const bool fitsInt32 = value.is_number_unsigned()
            ? value.get<uint64_t>() <= uint64_t(INT32_MAX)
            : value.is_number_integer() ? value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX
                                        : asDouble >= INT32_MIN && asDouble <= INT32_MAX;
        if ( !fitsInt32 )
            return Problem(here, nullptr, value.dump() + " is outside " + std::to_string(range.min) + "-" +
                                              std::to_string(range.max) + ", and beyond what the file can hold");
        const int32_t v = value.is_number_float() ? int32_t(asDouble) : int32_t(value.get<int64_t>());
        if ( !range.Holds(v) && !m_options.keepOutOfRange )
            return Problem(here, nullptr, std::to_string(v) + " is outside " + std::to_string(range.min) + "-" +
                                              std::to_string(range.max) + " (--keep-out-of-range takes it as it is)");
        out = v;
    }

    // A number's text into m_units, and its bytes in the file appended to `bytes`; whether the file
    // can hold it as it stands.
    bool PhoneNumber(std::string_view value, std::string& bytes)
    {
        // Digits nearly always: ASCII is one byte of itself in every code page (as the file's reader
        // has it too), so such a number is written as it stands, not widened and encoded first. A
        // raw byte's mark is never ASCII.
        if ( value.size() <= kMaxNumberBytes && IsAscii(value) )
        {
            bytes.append(value.data(), value.size());
            if ( m_group )
                m_units.assign(value.begin(), value.end());
            return true;
        }
        const size_t here = m_open.size();
        m_raw.Units(value, m_units);
        const size_t start = bytes.size();
        // What an export of any file gives back: a double-byte character or a byte kept raw too.
        // Where a character may take two bytes, the limit is said to be one of bytes, as it is.
        if ( m_units.size() > kMaxNumberBytes )
            Problem(here, nullptr, "is " + std::to_string(m_units.size()) + " characters long" +
                                       (MultiByteCodePage() ? ", at least as many bytes in the file's code page" : "") +
                                       "; the file holds at most " + std::to_string(kMaxNumberBytes));
        else if ( !EncodeNumberAsRead(m_units.data(), m_units.size(), bytes) )
            Problem(here, nullptr, "holds a character that the file's code page cannot store");
        else if ( bytes.size() - start > kMaxNumberBytes )
            Problem(here, nullptr, "takes " + std::to_string(bytes.size() - start) + " bytes in the file's code page; "
                                       "the file holds at most " + std::to_string(kMaxNumberBytes));
        else
            return true;
        return false;
    }

    const std::string& m_text;
    const RawBytes& m_raw;
    const JsonOptions& m_options;
    JsonProblems& m_problems;
    std::deque<Open> m_open;
    // The names that are no field of every open object, in the document's order: only they need a
    // look through those before them for a second one.
    std::deque<std::string> m_names;
    // The index of each open object with many names, by its place in m_open plus one, innermost last.
    std::vector<std::pair<size_t, std::unordered_set<std::string_view>>> m_indexes;
    GroupList* const m_keep;            // the groups, when they are asked for
    std::unique_ptr<LineGroup> m_group; // the group being read, when they are
    // The group being read as its record has it: its numbers in the file's bytes.
    struct
    {
        LineGroup fixed;               // its whole numbers and flags; no number of it is kept here
        std::string outbound, inbound; // inbound: each number's bytes after their count
        size_t inCount;
    } m_record{};
    // The number being read, as the units of a wxString: one buffer for all of them.
    std::wstring m_units;
    std::string m_encoded; // the bytes of one beyond the file's count, which are not kept
    std::string m_file;    // the records of the groups read so far, after room for their count
    size_t m_count = 0;
    bool m_tooDeep = false;
};

} // namespace

bool FileFromJson(const std::string& text, std::string& bytes, size_t& count, JsonProblems& problems,
                  const JsonOptions& options, GroupList* groups)
{
    bytes.clear();
    count = 0;
    if ( groups )
        groups->clear();
    problems = JsonProblems();
    RawBytes raw;
    const std::string& marked = raw.Mark(text);
    // As text that is not JSON, all that is said of the document.
    const auto tooDeep = [&] {
        problems.listed.assign(1, { LineAndColumn(text, raw.Original(TooDeepAt(marked))), kTooDeep });
        problems.unlisted = 0;
        return false;
    };
    {
        Reader reader(text, raw, options, problems, groups);
        if ( QuickParse<Reader>(marked, reader).Run() )
        {
            if ( reader.TooDeep() )
                return tooDeep();
            if ( !problems.listed.empty() )
                return false;
            bytes = reader.TakeFile(count);
            return true;
        }
    }
    problems = JsonProblems();
    if ( groups )
        groups->clear();
    Reader reader(text, raw, options, problems, groups);
    json::sax_parse(marked, &reader);
    if ( reader.TooDeep() )
        return tooDeep();
    if ( !problems.listed.empty() )
        return false;
    bytes = reader.TakeFile(count);
    return true;
}

bool GroupsFromJson(const std::string& text, GroupList& groups, JsonProblems& problems,
                    const JsonOptions& options)
{
    std::string bytes;
    size_t count = 0;
    return FileFromJson(text, bytes, count, problems, options, &groups);
}
