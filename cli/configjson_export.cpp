#include "configjson.h"
#include "configjson_text.h"

#include <cstdio>
#include <string>

using namespace configjson;

namespace
{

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
