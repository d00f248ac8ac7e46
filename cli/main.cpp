// revideved-cli: the configuration file without a window, for servers reached over SSH and for
// scripts.
#include "cli.h"
#include "console.h"
#include "language.h"

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <iostream>
#include <string>
#include <vector>

// Where the installed tool finds the catalogs, from its own folder: they are the editor's, in its
// private folder. A tool run where it was built has them beside it.
#ifndef REVIDEVED_CLI_TO_CATALOGS
#define REVIDEVED_CLI_TO_CATALOGS "."
#endif

namespace
{

// The library's own messages (a damaged file kept as .bak, a save that failed), one line each,
// named as the tool's own like everything else it says.
class CliLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // The toolkit's notes for its developers (a system call that failed, which it copes with)
        // are not for the tool's users, nor for the scripts that read its lines.
        if ( level > wxLOG_Info )
            return;
        std::cerr << "revideved-cli: ";
        if ( level == wxLOG_Warning )
            // TRANSLATORS: the command-line tool: before a warning of the library's, such as "die Datei „…“
            // konnte ihren Eigentümer … nicht behalten".
            std::cerr << _("Warnung: ").utf8_string();
        std::cerr << msg.utf8_string() << "\n";
    }
};

// The editor's language: the system's where a folder named after it stands beside the tool or in
// the installation's catalog folder, English otherwise. The library's messages come in it.
void UseLanguage(wxLocale& locale)
{
    const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
    wxFileName installed = wxFileName::DirName(exeDir + wxFileName::GetPathSeparator() + REVIDEVED_CLI_TO_CATALOGS);
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    const wxString installedDir = installed.GetPath(wxPATH_GET_VOLUME);

    const wxLanguageInfo* system = wxLocale::GetLanguageInfo(wxLANGUAGE_DEFAULT);
    const bool systemLanguage = ChooseLanguage(system, exeDir) == wxLANGUAGE_DEFAULT ||
                                ChooseLanguage(system, installedDir) == wxLANGUAGE_DEFAULT;
    wxLocale::AddCatalogLookupPathPrefix(exeDir);
    wxLocale::AddCatalogLookupPathPrefix(installedDir);
    const wxLanguage language = systemLanguage ? wxLANGUAGE_DEFAULT : wxLANGUAGE_ENGLISH;
    {
        // A system whose own locale is not installed (a language forwarded over SSH) is common
        // for a tool: the messages still come from the catalog, and a line about it on every run
        // would only be in the way of scripts.
        wxLogNull quiet;
        locale.Init(language, 0); // loads no catalog of its own
    }
    locale.AddCatalog("revideved", wxLANGUAGE_GERMAN, "CP1252");
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    if ( !wx.IsOk() )
        return kExitFile;
    const console::Streams streams;
    delete wxLog::SetActiveTarget(new CliLog);
    wxLocale locale;
    UseLanguage(locale);
    const std::vector<std::string> args = console::Arguments(argc, argv);
    std::vector<const char*> pointers;
    for ( const std::string& a : args )
        pointers.push_back(a.c_str());
    return RunCli(int(pointers.size()), pointers.data(), std::cin, std::cout, std::cerr);
}
