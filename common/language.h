#ifndef REVIDEVED_APP_LANGUAGE_H
#define REVIDEVED_APP_LANGUAGE_H

#include <wx/intl.h>
#include <wx/string.h>
#include <wx/translation.h>

// The system's language when a folder named after it (its canonical name up to the first '_')
// stands beside the executable, English otherwise. No description of the system's language at all
// (`info` null) also means English.
wxLanguage ChooseLanguage(const wxLanguageInfo* info, const wxString& exeDir);

// Finds a catalog where the program keeps it, `<folder>/<language>/LC_MESSAGES/<domain>.mo`, one
// per language whatever the country or character set asked for, and opens it there. Elsewhere
// than on Windows, a domain that has no catalog there (the toolkit's own) is looked for as the
// toolkit does, in every folder it knows, for each form of the language's name in turn.
class CatalogsBeside : public wxTranslationsLoader
{
public:
    explicit CatalogsBeside(const wxString& folder) : m_folder(folder) {}

    wxMsgCatalog* LoadCatalog(const wxString& domain, const wxString& lang) override;
    wxArrayString GetAvailableTranslations(const wxString& domain) const override;

private:
    // A catalog that is not beside the program: from the system's folders on POSIX (Debian's
    // wxstd-3.2), none on Windows, which has no catalogs of the toolkit's anywhere else.
    wxMsgCatalog* LoadElsewhere(const wxString& domain, const wxString& lang);

    wxString m_folder;
    wxFileTranslationsLoader m_everywhere;
};

#endif
