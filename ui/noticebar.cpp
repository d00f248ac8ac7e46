#include "noticebar.h"

#include "icons.h"
#include "port.h"

#include <wx/intl.h>
#include <wx/arrstr.h>

#include <algorithm>

namespace
{

// The text's paragraphs, each broken into lines no wider than `width` as `measure` gives a line's
// width; a word wider than that alone has a line of its own.
wxString BreakLines(const wxString& text, int width, const std::function<int(const wxString&)>& measure)
{
    wxString out;
    const wxArrayString paragraphs = wxSplit(text, '\n', '\0');
    for ( size_t p = 0; p < paragraphs.size(); ++p )
    {
        if ( p > 0 )
            out += '\n';
        wxString line;
        for ( const wxString& word : wxSplit(paragraphs[p], ' ', '\0') )
        {
            const wxString longer = line.empty() ? word : line + ' ' + word;
            if ( !line.empty() && measure(longer) > width )
            {
                out += line + '\n';
                line = word;
            }
            else
                line = longer;
        }
        out += line;
    }
    return out;
}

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
    RoomMayHaveChanged();
}

void NoticeBar::RoomMayHaveChanged()
{
    if ( !IsShown() || m_rewrapPending )
        return;
    // Not from inside the layout that sized the bar. The room for the text is known only once the
    // bar is laid out, which may leave its width as it was. A width below the bar's least is a
    // passing one (a window manager's first answer to the mapped window gives it almost none):
    // broken for it, the text would stand a word to a line, and the window grow to hold that.
    m_rewrapPending = true;
    CallAfter([this] {
        m_rewrapPending = false;
        if ( IsShown() && GetSize().x >= GetMinSize().x &&
             (GetSize().x != m_wrappedFor || port::NoticeTextRoom(this) != m_wrappedRoom) )
        {
            Wrap();
            if ( m_onResized )
                m_onResized();
        }
    });
}

// The bar's text, as the toolkit measures it, would be one line of the whole message: the window
// would grow sideways to show it, and a bar given less room cuts it. Broken into lines that fit
// the room the bar's text has, the bar is as tall as its text. The room is measured once the bar
// is laid out; before, it is reckoned from the bar's width, or the window's.
void NoticeBar::Wrap()
{
    m_wrappedFor = GetSize().x;
    int room = port::NoticeTextRoom(this);
    m_wrappedRoom = room;
    if ( room <= 0 )
    {
        int width = GetSize().x;
        if ( width <= 1 && GetParent() )
            width = GetParent()->GetClientSize().x;
        // What the bar keeps beside its text: its button, its picture, and their margins.
        room = width - GetTextExtent(HideLabel()).x - FromDIP(110);
    }
    m_shown = BreakLines(m_message, std::max(FromDIP(150), room),
                         [this](const wxString& line) { return port::NoticeTextWidth(this, line); });
    // As narrow as its controls could be; as tall as the text is at the width it is given.
    SetMinSize(wxSize(FromDIP(200), -1));
    wxInfoBar::ShowMessage(m_shown, m_flags);
    port::ShowNoticePicture(this, NoticePicture(m_flags));
    InvalidateBestSize();
}
