#ifndef REVIDEVED_CONFIG_LINEGROUP_H
#define REVIDEVED_CONFIG_LINEGROUP_H

#include <wx/arrstr.h>
#include <wx/string.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One line group of the fax provider: one row of the editor's list.
struct LineGroup
{
    int32_t ctrl = 1;
    int32_t lines = 1;
    bool clip = false;
    wxString outbound;
    wxArrayString inbound;
};

using GroupList = std::vector<std::unique_ptr<LineGroup>>;

// The values the editor lets a user choose; the file itself holds any 32-bit value.
struct ValueRange
{
    int32_t min;
    int32_t max;

    // Whether `value` lies within the range; taken wide, so that no long or 64-bit count is cut first.
    constexpr bool Holds(int64_t value) const { return value >= min && value <= max; }
};
constexpr ValueRange kControllerRange{ 1, 32 };
constexpr ValueRange kLinesRange{ 1, 30 };

// Label of a row whose group starts at fax line `first` and has `lines` lines.
// The arithmetic is 64-bit: stored counts may be anything a 32-bit field holds.
wxString GroupLabel(int64_t first, int64_t lines);

// The same label appended to `out`: it is ASCII throughout.
void AppendGroupLabel(std::string& out, int64_t first, int64_t lines);

#endif
