#ifndef REVIDEVED_UI_NOTICEBAR_H
#define REVIDEVED_UI_NOTICEBAR_H

#include <wx/infobar.h>

#include <functional>

// The bar above the window's controls that says, without a dialog, why a close did not go ahead.
// It keeps its text, which the native bar does not give back. Its text wraps to the window's
// width and the bar is as tall as the text: the window never grows sideways for it.
class NoticeBar : public wxInfoBar
{
public:
    // `onResized` is told when the bar wants another height, or has gone.
    NoticeBar(wxWindow* parent, std::function<void()> onResized);

    void ShowMessage(const wxString& message, int flags = wxICON_INFORMATION) override;
    void Dismiss() override;

    const wxString& GetMessage() const { return m_message; }
    // The message as the bar shows it: broken into lines that fit its width.
    const wxString& GetShownText() const { return m_shown; }

    // Breaks the text anew, once the events now waiting are handled, if the room for it has
    // changed since.
    void RoomMayHaveChanged();

    // The words of the bar's own button, which hides the message; the same name for screen readers.
    static wxString HideLabel();

private:
    void OnSize(wxSizeEvent& event);
    void Wrap();

    wxString m_message;
    wxString m_shown;
    int m_flags = wxICON_INFORMATION;
    int m_wrappedFor = -1;
    int m_wrappedRoom = -1;
    bool m_rewrapPending = false;
    std::function<void()> m_onResized;
};

#endif
