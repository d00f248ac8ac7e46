#ifndef REVIDEVED_APP_SESSION_H
#define REVIDEVED_APP_SESSION_H

// What the editor's start needs of its system: session_posix.cpp and session_win.cpp.

#include <wx/app.h>
#include <wx/log.h>
#include <wx/string.h>

namespace session
{

// Where the editor's messages go, one line each: standard error. Windows: in UTF-16 through the
// console's wide-character function when standard error is a console, in UTF-8 otherwise (a
// program with windows has no console code page to follow), and to the debugger's output too,
// where a debugger or DebugView shows it, since such a program usually has no standard error.
wxLog* MakeLog();

// Whether this user's edits can be saved.
enum class SaveRight
{
    Granted,
    // A user other than root whom the system does not let replace the file: root could, so the
    // editor does not start, and standard error says how to start it.
    AskRoot,
    // Nobody could replace it now (a read-only file system, a folder that is not there), root
    // neither: the window opens on what it could read, and says why its edits cannot be saved.
    Refused,
};

// POSIX: the configuration's folder must be writable, or every change is lost when the window
// closes and the save fails; if it is not, standard error says why in one line, and for Refused
// `why` receives the same sentence, for the window's bar. Windows: always Granted, since the
// manifest asks for administrator rights.
SaveRight CheckSaveRight(wxString& why);

// Has `end` called from the event loop when the system asks the program to end.
// POSIX: logging out, shutting down, a closed terminal, Ctrl+C (SIGTERM, SIGHUP, SIGINT).
// Windows: nothing; the end of a session comes to the application as an event.
void EndOnSignals(wxApp& app, void (*end)(int signal));

} // namespace session

#endif
