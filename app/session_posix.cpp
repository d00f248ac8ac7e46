// The editor's start on POSIX systems: the rights to save, and the signals that end it.
#include "session.h"

#include "configfile.h"
#include "failure.h"
#include "platform.h"

#include <wx/intl.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace session
{

wxLog* MakeLog()
{
    return new wxLogStderr;
}

SaveRight CheckSaveRight(wxString& why)
{
    int code = 0;
    if ( platform::DirectoryWritable(platform::ConfigDirectory(), &code) )
        return SaveRight::Granted;
    // TRANSLATORS: %s is the file's path, (%s) the system's reason, as "Fehler 30: Read-only file system";
    // followed by a colon and either the advice to start it through pkexec or what that means for the window.
    const wxString cannot = wxString::Format(_("Die Konfigurationsdatei %s kann nicht ersetzt werden (%s)"),
                                             ConfigFilePath(), SystemReason(code));
    // Root could replace it: a user who is not root is told how to start it as root. Anything else
    // (a read-only file system, a folder that is not there) stops root too, and that advice would
    // send them the wrong way.
    const bool askRoot = !platform::IsAdministrator() && (code == EACCES || code == EPERM);
    const wxString line = cannot + ": " +
                          (askRoot ? _(L"starten Sie das Programm mit „pkexec revideved“ oder als root.")
                                   : _(L"Änderungen in diesem Fenster können nicht gespeichert werden."));
    std::fprintf(stderr, "%s\n", static_cast<const char*>(line.mb_str(wxConvWhateverWorks)));
    if ( askRoot )
        return SaveRight::AskRoot;
    why = line;
    return SaveRight::Refused;
}

void EndOnSignals(wxApp& app, void (*end)(int signal))
{
    // The toolkit runs these handlers from its event loop.
    for ( const int signal : { SIGTERM, SIGHUP, SIGINT } )
        app.SetSignalHandler(signal, end);
}

} // namespace session
