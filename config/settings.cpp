#include "settings.h"

const Setting* FindSetting(const wxString& name)
{
    for ( const Setting& s : kSettings )
        if ( name == s.name )
            return &s;
    return nullptr;
}

bool IsSetting(const wxString& name, SettingKind kind)
{
    const Setting* s = FindSetting(name);
    return s && s->kind == kind;
}

wxString SettingLabel(const Setting& s)
{
    return wxGetTranslation(wxString::FromUTF8(s.label));
}

bool SameSetting(const Setting& s, const LineGroup& a, const LineGroup& b)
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

bool operator==(const LineGroup& a, const LineGroup& b)
{
    bool same = true;
    ForEachSetting([&](auto i) {
        constexpr const Setting& s = kSettings[i];
        if constexpr ( s.kind == SettingKind::Count )
            same = same && a.*s.count == b.*s.count;
        else if constexpr ( s.kind == SettingKind::Flag )
            same = same && a.*s.flag == b.*s.flag;
        else if constexpr ( s.kind == SettingKind::Number )
            same = same && a.*s.number == b.*s.number;
        else
            same = same && a.*s.numbers == b.*s.numbers;
    });
    return same;
}
