#ifndef REVIDEVED_UI_NOTICEBAR_H
#define REVIDEVED_UI_NOTICEBAR_H

#include <wx/infobar.h>

// The bar above the window's controls that says, without a dialog, why a close did not go ahead.
// It keeps its text, which the native bar does not give back.
class NoticeBar : public wxInfoBar
{
public:
    explicit NoticeBar(wxWindow* parent) : wxInfoBar(parent) {}

    void ShowMessage(const wxString& message, int flags = wxICON_INFORMATION) override
    {
        m_message = message;
        wxInfoBar::ShowMessage(message, flags);
    }

    const wxString& GetMessage() const { return m_message; }

private:
    wxString m_message;
};

#endif
