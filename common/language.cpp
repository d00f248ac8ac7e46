/*
 * Both halves look for a folder named by the bare language code. ChooseLanguage picks the start
 * language by whether that folder exists, and LoadCatalog opens the catalog inside it, handing a
 * domain it does not find there to LoadElsewhere, which each platform defines.
 */
#include "language.h"

#include <wx/filefn.h>
#include <wx/filename.h>

wxLanguage ChooseLanguage(const wxLanguageInfo* info, const wxString& exeDir)
{
    if ( !info )
        return wxLANGUAGE_ENGLISH;
    // "de_AT" gives "de"; a name without '_' is kept whole.
    const wxString folder = info->CanonicalName.BeforeFirst('_');
    return wxDirExists(exeDir + wxFileName::GetPathSeparator() + folder) ? wxLANGUAGE_DEFAULT
                                                                          : wxLANGUAGE_ENGLISH;
}

wxMsgCatalog* CatalogsBeside::LoadCatalog(const wxString& domain, const wxString& lang)
{
    // "de_DE.windows-1252", "de_DE" and "de" all come here: the toolkit tries each in turn.
    const wxString language = lang.BeforeFirst('.').BeforeFirst('@').BeforeFirst('_');
    const wxString sep = wxFileName::GetPathSeparator();
    const wxString path = m_folder + sep + language + sep + "LC_MESSAGES" + sep + domain + ".mo";
    if ( wxFileName::FileExists(path) )
        return wxMsgCatalog::CreateFromFile(path, domain);
    return LoadElsewhere(domain, lang);
}

wxArrayString CatalogsBeside::GetAvailableTranslations(const wxString& domain) const
{
    return m_everywhere.GetAvailableTranslations(domain);
}
