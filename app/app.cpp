#include "app.h"

#include "configfile.h"
#include "language.h"
#include "mainframe.h"
#include "platform.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <cstdio>

bool RevIdevedApp::OnInit()
{
    // First of all: the toolkit's own target would show a message box for every message. Not in a
    // constructor: the toolkit replaces any target set there once the application is initialised.
    delete wxLog::SetActiveTarget(new wxLogStderr);

    // The base class's OnInit is not called: the program takes no command-line arguments.
    const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
    const wxLanguage language = ChooseLanguage(wxLocale::GetLanguageInfo(wxLANGUAGE_DEFAULT), exeDir);

    wxLocale::AddCatalogLookupPathPrefix(exeDir);
    m_locale.Init(language, 0); // loads no catalog of its own; a failure is logged and start-up goes on
    m_locale.AddCatalog("revideved", wxLANGUAGE_GERMAN, "CP1252");
    // Debian names the toolkit's catalog wxstd-3.2, which only this call finds.
    if ( wxTranslations* translations = wxTranslations::Get() )
        translations->AddStdCatalog();

#ifndef __WINDOWS__
    // Windows asks for administrator rights through the manifest. Elsewhere a user without them
    // would edit for nothing: every change is lost when the window closes and the save fails.
    if ( !platform::DirectoryWritable(platform::ConfigDirectory()) )
    {
        const wxString line = wxString::Format(
            _(L"Die Konfigurationsdatei %s kann nicht ersetzt werden: starten Sie das Programm mit „pkexec revideved“ oder als root."),
            ConfigFilePath());
        std::fprintf(stderr, "%s\n", static_cast<const char*>(line.mb_str(wxConvWhateverWorks)));
        return false;
    }
#endif

    SetTopWindow(new MainFrame);
    return true;
}
