#ifndef REVIDEVED_CONFIG_SETTINGS_H
#define REVIDEVED_CONFIG_SETTINGS_H

// A line group's settings, each described once: the sheet, the file, the command-line tool and
// its documents all take them from this table, in its order.

#include "linegroup.h"

#include <wx/translation.h>

#include <cstddef>
#include <type_traits>
#include <utility>

// What a setting holds, which says how each place shows, checks, reads and writes it.
enum class SettingKind : unsigned char
{
    Count,  // a whole number, which the editor keeps within `range`: a word of the file's record
    Flag,   // yes or no: a word of the record, 0 or 1
    Number, // a number's text: in the record after its length byte
    Numbers // a list of numbers' texts: in the record after their count, each after its length byte
};

struct Setting
{
    const char* name;   // the sheet's property, the document's field, the dry run's word for it
    const char* label;  // the sheet's label, in German: translated where it is shown
    const char* column; // the heading of its column in `show`
    SettingKind kind;
    ValueRange range;   // Count: what the editor takes
    // Where a LineGroup holds it: the one of its kind.
    int32_t LineGroup::*count;
    bool LineGroup::*flag;
    wxString LineGroup::*number;
    wxArrayString LineGroup::*numbers;
};

namespace setting
{

constexpr Setting Count(const char* name, const char* label, const char* column, ValueRange range,
                        int32_t LineGroup::*member)
{
    return { name, label, column, SettingKind::Count, range, member, nullptr, nullptr, nullptr };
}

constexpr Setting Flag(const char* name, const char* label, const char* column, bool LineGroup::*member)
{
    return { name, label, column, SettingKind::Flag, { 0, 1 }, nullptr, member, nullptr, nullptr };
}

constexpr Setting Number(const char* name, const char* label, const char* column, wxString LineGroup::*member)
{
    return { name, label, column, SettingKind::Number, { 0, 0 }, nullptr, nullptr, member, nullptr };
}

constexpr Setting Numbers(const char* name, const char* label, const char* column,
                          wxArrayString LineGroup::*member)
{
    return { name, label, column, SettingKind::Numbers, { 0, 0 }, nullptr, nullptr, nullptr, member };
}

} // namespace setting

// In the order of the sheet's rows, the document's fields and show's columns; the record holds the
// whole numbers and flags in this order, then the numbers (see configformat.cpp). The labels are
// extracted for the catalog from this header.
inline constexpr Setting kSettings[] = {
    setting::Count("ctrl", wxTRANSLATE("Controller"), "Controller", kControllerRange, &LineGroup::ctrl),
    setting::Count("lines", wxTRANSLATE("Leitungen"), "Lines", kLinesRange, &LineGroup::lines),
    setting::Flag("clip", wxTRANSLATE("CLIP"), "CLIP", &LineGroup::clip),
    setting::Number("outbound", wxTRANSLATE("Abgehende Rufnummer"), "Outgoing", &LineGroup::outbound),
    setting::Numbers("inbound", wxTRANSLATE("Eingehende Rufnummern"), "Incoming", &LineGroup::inbound),
};
constexpr size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

// Calls `visit` with each setting's place in the table, in order, as a constant: a visit can take
// `constexpr const Setting& s = kSettings[i]` and decide on its kind with `if constexpr`, so that
// a group's hot paths (the file's, the export's, the import's) spend no time on the table.
template <typename Visit, size_t... I>
constexpr void ForEachSettingAt(Visit&& visit, std::index_sequence<I...>)
{
    (visit(std::integral_constant<size_t, I>()), ...);
}

template <typename Visit>
constexpr void ForEachSetting(Visit&& visit)
{
    ForEachSettingAt(visit, std::make_index_sequence<kSettingCount>());
}

// The setting of that name, or nullptr.
const Setting* FindSetting(const wxString& name);

// Whether `name` is a setting of that kind.
bool IsSetting(const wxString& name, SettingKind kind);

// Its label, in the program's language.
wxString SettingLabel(const Setting& s);

// Whether the two hold the same value of this setting.
inline bool SameSetting(const Setting& s, const LineGroup& a, const LineGroup& b)
{
    switch ( s.kind )
    {
        case SettingKind::Count: return a.*s.count == b.*s.count;
        case SettingKind::Flag: return a.*s.flag == b.*s.flag;
        case SettingKind::Number: return a.*s.number == b.*s.number;
        case SettingKind::Numbers: return a.*s.numbers == b.*s.numbers;
    }
    return true;
}

// Whether two groups hold the same value of every setting.
bool operator==(const LineGroup& a, const LineGroup& b);
inline bool operator!=(const LineGroup& a, const LineGroup& b)
{
    return !(a == b);
}

#endif
