#include "language.h"

#include <wx/filefn.h>
#include <wx/filename.h>

wxLanguage ChooseLanguage(const wxLanguageInfo* info, const wxString& exeDir)
{
    if ( !info )
        return wxLANGUAGE_ENGLISH;
    // For "de_DE" the folder looked for is "de"; a name without '_' is taken whole.
    const wxString folder = info->CanonicalName.BeforeFirst('_');
    // wxLANGUAGE_DEFAULT, not the language's own number, leaves the locale to the system's
    // settings, country included.
    return wxDirExists(exeDir + wxFileName::GetPathSeparator() + folder) ? wxLANGUAGE_DEFAULT
                                                                          : wxLANGUAGE_ENGLISH;
}
