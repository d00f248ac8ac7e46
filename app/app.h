#ifndef REVIDEVED_APP_APP_H
#define REVIDEVED_APP_APP_H

#include <wx/app.h>
#include <wx/intl.h>

class MainFrame;

class RevIdevedApp : public wxApp
{
public:
    // The exit status of an editor that did not start: a user other than root, whom the system
    // does not let replace the file.
    static constexpr int kExitNotStarted = 2;


    bool OnInit() override;
    // Non-zero also when the window ended without saving what it held.
    int OnRun() override;

private:
    void OnEndSession(wxCloseEvent& event);
    static void OnEndSignal(int signal);
    static bool SaveAtDisplayLoss(bool thorough);
    void CloseForGood();

    wxLocale m_locale;
    // The window until a close has ended it.
    MainFrame* m_frame = nullptr;
    int m_exitStatus = 0;

    wxDECLARE_EVENT_TABLE();
};

#endif
