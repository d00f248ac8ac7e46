#include "noticebar.h"

#include "port.h"

#include <wx/intl.h>
#include <wx/textwrapper.h>

#include <algorithm>

namespace
{

class LineBreaker : public wxTextWrapper
{
public:
    wxString Wrapped(wxWindow* win, const wxString& text, int width)
    {
        m_text.clear();
        Wrap(win, text, width);
        return m_text;
    }

protected:
    void OnOutputLine(const wxString& line) override { m_text += line; }
    void OnNewLine() override { m_text += '\n'; }

private:
    wxString m_text;
};

} // namespace

NoticeBar::NoticeBar(wxWindow* parent, std::function<void()> onResized)
    : wxInfoBar(parent), m_onResized(std::move(onResized))
{
    port::AddHideButton(this);
    Bind(wxEVT_SIZE, &NoticeBar::OnSize, this);
    // The toolkit's own bar hides itself without a word to anyone.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent& event) {
        event.Skip();
        CallAfter([this] {
            if ( m_onResized )
                m_onResized();
        });
    });
}

wxString NoticeBar::HideLabel()
{
    return _("Meldung ausblenden");
}

void NoticeBar::ShowMessage(const wxString& message, int flags)
{
    m_message = message;
    m_flags = flags;
    Wrap();
}

void NoticeBar::Dismiss()
{
    wxInfoBar::Dismiss();
    if ( m_onResized )
        m_onResized();
}

void NoticeBar::OnSize(wxSizeEvent& event)
{
    event.Skip();
    if ( IsShown() && event.GetSize().x != m_wrappedFor )
    {
        // Not from inside the layout that sized the bar.
        CallAfter([this] {
            if ( IsShown() && GetSize().x != m_wrappedFor )
            {
                Wrap();
                if ( m_onResized )
                    m_onResized();
            }
        });
    }
}

// The bar's text, as the toolkit measures it, would be one line of the whole message: the window
// would grow sideways to show it, and a bar given less room cuts it. Broken into lines that fit
// the bar's width, the bar is as tall as its text. The width is the bar's own once it has one,
// the window's before.
void NoticeBar::Wrap()
{
    int width = GetSize().x;
    if ( width <= 1 && GetParent() )
        width = GetParent()->GetClientSize().x;
    m_wrappedFor = GetSize().x;
    // What the bar keeps beside its text: its button, its icon, and their margins.
    const int beside = GetTextExtent(HideLabel()).x + FromDIP(110);
    const wxString text = LineBreaker().Wrapped(this, m_message, std::max(FromDIP(150), width - beside));
    // As narrow as its controls could be; as tall as the text is at the width it is given.
    SetMinSize(wxSize(FromDIP(200), -1));
    wxInfoBar::ShowMessage(text, m_flags);
    InvalidateBestSize();
}
