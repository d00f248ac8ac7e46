#include "linegroup.h"

#include <string>

wxString GroupLabel(int64_t first, int64_t lines)
{
    // Built from ASCII digits directly: a formatted wxString costs more than the rest of a group's
    // export, and every row of a large file needs one.
    std::string label = "Ostrel Fax " + std::to_string(first);
    if ( lines != 1 )
        label += " - " + std::to_string(first + lines - 1);
    return wxString(std::wstring(label.begin(), label.end()));
}
