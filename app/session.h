#ifndef REVIDEVED_APP_SESSION_H
#define REVIDEVED_APP_SESSION_H

// What the editor's start needs of its system: session_posix.cpp and session_win.cpp.

#include <wx/app.h>

namespace session
{

// Whether this user's edits can be saved; if not, says why on standard error.
// POSIX: the configuration's folder must be writable, or every change is lost when the window
// closes and the save fails. Windows: always, since the manifest asks for administrator rights.
bool MayEdit();

// Has `end` called from the event loop when the system asks the program to end.
// POSIX: logging out, shutting down, a closed terminal, Ctrl+C (SIGTERM, SIGHUP, SIGINT).
// Windows: nothing; the end of a session comes to the application as an event.
void EndOnSignals(wxApp& app, void (*end)(int signal));

} // namespace session

#endif
