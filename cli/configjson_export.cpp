#include "configjson.h"
#include "configjson_text.h"

#include "settings.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

using namespace configjson;

namespace
{

// A string as JSON writes it, ASCII only: a character outside ASCII is its UTF-16 escape, one
// outside the Basic Multilingual Plane a pair of them, and a raw byte's lone surrogate stays alone.
void AppendString(std::string& out, const wxString& s)
{
    const wchar_t* units = s.wc_str();
    const size_t len = s.length();
    const auto plain = [](unsigned long c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; };
    // Most are digits, which stand as they are: written through a pointer into room for all of
    // them, not a character at a time.
    const size_t start = out.size();
    out.resize(start + len + 2);
    char* p = &out[start];
    *p++ = '"';
    size_t i = 0;
    for ( ; i < len; ++i )
    {
        const unsigned long c = static_cast<unsigned long>(units[i]);
        if ( !plain(c) )
            break;
        *p++ = char(c);
    }
    if ( i == len )
    {
        *p = '"';
        return;
    }
    out.resize(size_t(p - out.data()));

    const auto escape = [&out](unsigned long unit) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(unit & 0xFFFF));
        out += buf;
    };
    for ( ; i < len; ++i )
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
                if ( plain(c) )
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

// What comes before the value of setting I in a group: its name on a line of its own, in one piece.
template <size_t I>
constexpr auto FieldHead()
{
    constexpr std::string_view before = ",\n      \"", name = kSettings[I].name, after = "\": ";
    std::array<char, before.size() + name.size() + after.size()> head{};
    size_t at = 0;
    for ( const std::string_view part : { before, name, after } )
        for ( const char c : part )
            head[at++] = c;
    return head;
}

void AppendInt(std::string& out, int64_t value)
{
    char buf[24];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, size_t(r.ptr - buf));
}

} // namespace

std::string GroupsToJson(const GroupList& groups)
{
    // As nlohmann/json's dump(2) lays it out, so that a person can read it. Its pieces are
    // appended where they go (a string built for each field and joined was most of an export),
    // into room made at once for the least that a group takes, never more than the document needs.
    std::string out;
    out.reserve(64 + groups.size() * 141);
    out += "{\n  \"format\": ";
    AppendString(out, kFormat);
    out += ",\n  \"version\": ";
    AppendInt(out, kVersion);
    out += ",\n  \"groups\": [";
    int64_t first = 0;
    for ( size_t i = 0; i < groups.size(); ++i )
    {
        const LineGroup& g = *groups[i];
        out += i ? ",\n    {\n      \"label\": \"" : "\n    {\n      \"label\": \"";
        // ASCII letters and digits: nothing in it is escaped.
        AppendGroupLabel(out, first, g.lines);
        out += '"';
        ForEachSetting([&out, &g](auto i) {
            constexpr const Setting& s = kSettings[i];
            static constexpr auto head = FieldHead<i>();
            out.append(head.data(), head.size());
            if constexpr ( s.kind == SettingKind::Count )
                AppendInt(out, g.*s.count);
            else if constexpr ( s.kind == SettingKind::Flag )
                out += g.*s.flag ? "true" : "false";
            else if constexpr ( s.kind == SettingKind::Number )
                AppendString(out, g.*s.number);
            else
            {
                const wxArrayString& numbers = g.*s.numbers;
                out += '[';
                for ( size_t k = 0; k < numbers.size(); ++k )
                {
                    out += k ? ",\n        " : "\n        ";
                    AppendString(out, numbers[k]);
                }
                out += numbers.empty() ? "]" : "\n      ]";
            }
        });
        out += "\n    }";
        first += g.lines;
    }
    out += groups.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
