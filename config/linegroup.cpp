#include "linegroup.h"

#include <string>

wxString GroupLabel(int64_t first, int64_t lines)
{
    // Built from ASCII digits directly: a formatted wxString costs more than the rest of a group's
    // export, and every row of a large file needs one.
    std::string label;
    AppendGroupLabel(label, first, lines);
    return wxString(std::wstring(label.begin(), label.end()));
}

void AppendGroupLabel(std::string& out, int64_t first, int64_t lines)
{
    out += "Ostrel Fax ";
    out += std::to_string(first);
    if ( lines != 1 )
    {
        out += " - ";
        out += std::to_string(first + lines - 1);
    }
}
