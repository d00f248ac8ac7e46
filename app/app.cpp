#include "app.h"

#include "displayloss.h"
#include "language.h"
#include "mainframe.h"
#include "session.h"

#include <wx/dialog.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

wxBEGIN_EVENT_TABLE(RevIdevedApp, wxApp)
    EVT_END_SESSION(RevIdevedApp::OnEndSession)
wxEND_EVENT_TABLE()

bool RevIdevedApp::OnInit()
{
    // First of all: the toolkit's own target would show a message box for every message. Not in a
    // constructor: the toolkit replaces any target set there once the application is initialised.
    // Standard error, and on Windows the debugger's output as well (session.h).
    delete wxLog::SetActiveTarget(session::MakeLog());

    // The base class's OnInit is not called: the program takes no command-line arguments.
    const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
    const wxLanguage language = ChooseLanguage(wxLocale::GetLanguageInfo(wxLANGUAGE_DEFAULT), exeDir);

    m_locale.Init(language, 0); // loads no catalog of its own; a failure is logged and start-up goes on
    if ( wxTranslations* translations = wxTranslations::Get() )
    {
        // Looking in every folder the toolkit knows, for every form of the language's name, costs
        // a Windows start some milliseconds for each catalog.
        translations->SetLoader(new CatalogsBeside(exeDir));
        translations->AddCatalog("revideved", wxLANGUAGE_GERMAN);
        // Debian names the toolkit's catalog wxstd-3.2, which only this call finds.
        translations->AddStdCatalog();
    }

    // A user without the rights to save would edit for nothing; root would not, so someone else
    // is told how to start the editor as root. What stops root too is said in the window, which
    // someone who started the editor from the desktop's menu sees, with no terminal to read.
    wxString refused;
    const session::SaveRight right = session::CheckSaveRight(refused);
    if ( right == session::SaveRight::AskRoot )
    {
        m_exitStatus = kExitNotStarted;
        return true; // and OnRun ends at once, with that status: a failed start would give 255
    }

    // Logging out, shutting down, a closed terminal, Ctrl+C: each ends the editor as its window's
    // close does, saving first.
    session::EndOnSignals(*this, &RevIdevedApp::OnEndSignal);

    m_frame = new MainFrame([this](bool saved) {
        if ( !saved )
            m_exitStatus = 1;
        m_frame = nullptr;
    });
    SetTopWindow(m_frame);
    if ( right == session::SaveRight::Refused )
        m_frame->CannotSave(refused);

    // A logout takes the X server away, and the toolkit would then end the program at once: it
    // saves first. After the toolkit's start, whose handler for a lost display this replaces.
    EndOnDisplayLoss(&RevIdevedApp::SaveAtDisplayLoss);
    return true;
}

int RevIdevedApp::OnRun()
{
    if ( !m_frame && m_exitStatus == kExitNotStarted )
        return m_exitStatus;
    const int status = wxApp::OnRun();
    return status != 0 ? status : m_exitStatus;
}

// A close that cannot be refused: the window saves what it holds and goes. A modal dialog still
// open (the sheet's list editor) is cancelled first, or its loop would keep the process alive.
void RevIdevedApp::CloseForGood()
{
    for ( wxWindow* window : wxTopLevelWindows )
        if ( auto* dialog = dynamic_cast<wxDialog*>(window) )
            if ( dialog->IsModal() )
                dialog->EndModal(wxID_CANCEL);
    if ( wxWindow* top = GetTopWindow() )
        top->Close(true);
    // The window is deleted when the loop next goes idle, and a signal's handler runs from a
    // source that does not make it do so.
    wxWakeUpIdle();
}

void RevIdevedApp::OnEndSignal(int)
{
    if ( auto* app = dynamic_cast<RevIdevedApp*>(wxTheApp) )
        app->CloseForGood();
}

// The display is gone, and the process ends when this returns: the window saves what it holds,
// with the value still being typed when `thorough`. After a close, the close has saved, or said
// why not.
bool RevIdevedApp::SaveAtDisplayLoss(bool thorough)
{
    auto* app = dynamic_cast<RevIdevedApp*>(wxTheApp);
    if ( !app )
        return false;
    if ( !app->m_frame )
        return app->m_exitStatus == 0;
    return app->m_frame->SaveWithoutClosing(thorough);
}

// Windows ends the session by deleting the windows without a close event, and then the process:
// the window is closed here first, so that it saves.
void RevIdevedApp::OnEndSession(wxCloseEvent& event)
{
    CloseForGood();
    event.Skip();
}
