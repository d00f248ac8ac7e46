#ifndef REVIDEVED_APP_SESSION_H
#define REVIDEVED_APP_SESSION_H

// What the editor's start needs of its system: session_posix.cpp and session_win.cpp.

#include <wx/app.h>
#include <wx/log.h>

namespace session
{

// Where the editor's messages go, one line each: standard error. Windows: in UTF-16 through the
// console's wide-character function when standard error is a console, in UTF-8 otherwise (a
// program with windows has no console code page to follow), and to the debugger's output too,
// where a debugger or DebugView shows it, since such a program usually has no standard error.
wxLog* MakeLog();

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
