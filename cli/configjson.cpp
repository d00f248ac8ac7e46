#include "configjson.h"

#include "codepage.h"

#include <nlohmann/json.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <set>

// Fields keep the order in which they are written, so that a person can read the export.
using json = nlohmann::ordered_json;

namespace
{

const char kFormat[] = "revideved";
constexpr int kVersion = 1;

// Numbers are characters of the file's 8-bit code page, which JSON carries as Unicode text.
std::string Text(const wxString& s)
{
    return s.utf8_string();
}

json Group(const LineGroup& g, const wxString& label)
{
    json numbers = json::array();
    for ( const wxString& n : g.inbound )
        numbers.push_back(Text(n));
    return json{ { "label", Text(label) }, { "ctrl", g.ctrl }, { "lines", g.lines },
                 { "clip", g.clip }, { "outbound", Text(g.outbound) }, { "inbound", numbers } };
}

std::string Pointer(size_t group, const char* field = nullptr)
{
    std::string p = "/groups/" + std::to_string(group);
    return field ? p + "/" + field : p;
}

class Checker
{
public:
    Checker(std::vector<JsonProblem>& problems, const JsonOptions& options)
        : m_problems(problems), m_options(options)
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
        out = wxString::FromUTF8(value.get_ref<const std::string&>());
        if ( out.length() > kMaxNumberBytes )
            Problem(where, "is " + std::to_string(out.length()) + " characters long; the file holds at most " +
                           std::to_string(kMaxNumberBytes));
        else if ( !NumberFitsFile(out) )
            Problem(where, "holds a character that the file's code page cannot store");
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
    json list = json::array();
    int64_t first = 0;
    for ( const auto& g : groups )
    {
        list.push_back(Group(*g, GroupLabel(first, g->lines)));
        first += g->lines;
    }
    const json doc = { { "format", kFormat }, { "version", kVersion }, { "groups", list } };
    return doc.dump(2) + "\n";
}

bool GroupsFromJson(const std::string& text, GroupList& groups, std::vector<JsonProblem>& problems,
                    const JsonOptions& options)
{
    groups.clear();
    json doc;
    try
    {
        doc = json::parse(text);
    }
    catch ( const json::parse_error& e )
    {
        // The library counts the byte after the one it stopped at.
        const size_t at = e.byte > 0 ? e.byte - 1 : 0;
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

    Checker check(problems, options);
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
