// The editor's start on POSIX systems: the rights to save, and the signals that end it.
#include "session.h"

#include "configfile.h"
#include "platform.h"

#include <wx/intl.h>

#include <csignal>
#include <cstdio>

namespace session
{

wxLog* MakeLog()
{
    return new wxLogStderr;
}

bool MayEdit()
{
    if ( platform::DirectoryWritable(platform::ConfigDirectory()) )
        return true;
    const wxString line = wxString::Format(
        // TRANSLATORS: %s is the file's path.
        _(L"Die Konfigurationsdatei %s kann nicht ersetzt werden: starten Sie das Programm mit „pkexec revideved“ oder als root."),
        ConfigFilePath());
    std::fprintf(stderr, "%s\n", static_cast<const char*>(line.mb_str(wxConvWhateverWorks)));
    return false;
}

void EndOnSignals(wxApp& app, void (*end)(int signal))
{
    // The toolkit runs these handlers from its event loop.
    for ( const int signal : { SIGTERM, SIGHUP, SIGINT } )
        app.SetSignalHandler(signal, end);
}

} // namespace session
