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

bool operator==(const LineGroup& a, const LineGroup& b)
{
    // Each setting's compare with its row known at compile time, so that it is the member's own.
    bool same = true;
    ForEachSetting([&](auto i) { same = same && SameSetting(kSettings[i], a, b); });
    return same;
}
