// The Windows side of port.h.
#include "port.h"

#include "grouplistctrl.h"
#include "noticebar.h"

#include <wx/bmpbndl.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/msw/wrapwin.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

namespace
{

// The system's list view draws nothing at all without rows: no word of what to do, and no sign of
// the focus. This lies over its top rows while it has none, and says what the list on GTK says,
// with the focus drawn around it while the list has it. Its window text is the hint, which screen
// readers read. It never takes the focus itself: a click on it goes to the list.
class EmptyListHint : public wxWindow
{
public:
    explicit EmptyListHint(GroupListCtrl* list)
        : wxWindow(list, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE,
                   "emptyListHint"),
          m_list(list)
    {
        SetLabel(GroupListCtrl::EmptyHint());
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &EmptyListHint::OnPaint, this);
        Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { m_list->SetFocus(); });
        Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent& event) {
            m_list->SetFocus();
            event.Skip();
        });
        Show(list->GetItemCount() == 0);
    }

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // As wide as the list's rows, as tall as the hint's lines.
    void Place()
    {
        wxClientDC dc(this);
        dc.SetFont(m_list->GetFont());
        const wxSize text = dc.GetMultiLineTextExtent(GroupListCtrl::EmptyHint());
        const int margin = FromDIP(2);
        const int width = std::max(0, m_list->GetClientSize().x - 2 * margin);
        SetSize(margin, margin, width, text.y + FromDIP(6));
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)));
        dc.Clear();
        dc.SetFont(m_list->GetFont());
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        const wxRect area(GetClientSize());
        dc.DrawLabel(GroupListCtrl::EmptyHint(), wxRect(area).Deflate(FromDIP(4), FromDIP(3)),
                     wxALIGN_LEFT | wxALIGN_TOP);
        if ( wxWindow::FindFocus() == m_list )
            wxRendererNative::Get().DrawFocusRect(this, dc, area, 0);
    }

    GroupListCtrl* m_list;
};

} // namespace

namespace port
{

// The list is the system's list view: it draws its rows and the focus on them as Windows does; an
// empty list gets its hint and its focus from the window above.
void DrawGroupList(GroupListCtrl* list)
{
    auto* hint = new EmptyListHint(list);
    hint->Place();
    list->Bind(wxEVT_SIZE, [hint](wxSizeEvent& event) {
        event.Skip();
        hint->Place();
    });
    // Rows come and go through the list's own calls, which tell nobody: the hint looks again once
    // the events are handled.
    list->Bind(wxEVT_IDLE, [list, hint](wxIdleEvent& event) {
        event.Skip();
        const bool empty = list->GetItemCount() == 0;
        if ( hint->IsShown() != empty )
            hint->Show(empty);
    });
    auto redraw = [hint](wxFocusEvent& event) {
        event.Skip();
        if ( hint->IsShown() )
            hint->Refresh();
    };
    list->Bind(wxEVT_SET_FOCUS, redraw);
    list->Bind(wxEVT_KILL_FOCUS, redraw);
}

// The bar's own button is a picture of a cross, with no word that could be read as closing the
// window.
void AddHideButton(NoticeBar*) {}

int ListBoxRowHeight(wxListBox* list)
{
    return int(::SendMessage(static_cast<HWND>(list->GetHWND()), LB_GETITEMHEIGHT, 0, 0));
}

// The toolkit's bar here is drawn by the toolkit itself: a picture from the system, which Wine
// draws as a page, and a text that it breaks again for the bar's whole width, its picture's and
// button's share too, and for whatever width the bar has before it is laid out. The picture is
// replaced, and the text is given back its lines, as broken for the room it has, and their size,
// which the bar's height then follows.
void ShowNoticePicture(NoticeBar* bar, const wxBitmapBundle& picture)
{
    for ( wxWindow* child : bar->GetChildren() )
    {
        if ( auto* icon = dynamic_cast<wxStaticBitmap*>(child) )
        {
            icon->SetBitmap(picture);
            icon->Show();
        }
        else if ( auto* text = dynamic_cast<wxStaticText*>(child) )
        {
            text->SetWindowStyleFlag(text->GetWindowStyleFlag() & ~wxST_ELLIPSIZE_MASK);
            text->SetLabelText(bar->GetShownText());
            wxClientDC dc(text);
            dc.SetFont(text->GetFont());
            text->SetMinSize(dc.GetMultiLineTextExtent(bar->GetShownText()));
            text->InvalidateBestSize();
        }
    }
    bar->InvalidateBestSize();
    bar->Layout();
}

// The toolkit's bar lays out, with the same margin around each, its picture, its text and its
// button: what the text has is what the other two leave.
int NoticeTextRoom(NoticeBar* bar)
{
    const int width = bar->GetClientSize().x;
    if ( width <= 1 )
        return 0;
    int room = width;
    for ( wxWindow* child : bar->GetChildren() )
        if ( child->IsShown() && !dynamic_cast<wxStaticText*>(child) )
            room -= child->GetSize().x + 2 * wxSizerFlags::GetDefaultBorder();
    return std::max(0, room);
}

int NoticeTextWidth(NoticeBar* bar, const wxString& line)
{
    for ( wxWindow* child : bar->GetChildren() )
        if ( dynamic_cast<wxStaticText*>(child) )
            return child->GetTextExtent(line).x;
    return bar->GetTextExtent(line).x;
}

// Windows places a window that has its size already.
void PrepareFirstShow(wxTopLevelWindow*) {}

} // namespace port
