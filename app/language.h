#ifndef REVIDEVED_APP_LANGUAGE_H
#define REVIDEVED_APP_LANGUAGE_H

#include <wx/intl.h>
#include <wx/string.h>

// The system's language when a folder named after it (its canonical name up to the first '_')
// stands beside the executable, English otherwise. No description of the system's language at all
// (`info` null) also means English.
wxLanguage ChooseLanguage(const wxLanguageInfo* info, const wxString& exeDir);

#endif
