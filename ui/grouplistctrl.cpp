#include "grouplistctrl.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/renderer.h>
#include <wx/settings.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(GroupListCtrl, wxListCtrl)
    EVT_SIZE(GroupListCtrl::OnSize)
wxEND_EVENT_TABLE()

#ifndef __WXMSW__
namespace
{

// The window that the toolkit's own list draws its rows on, and that takes its focus.
wxWindow* RowsOf(const wxListCtrl* list)
{
    const wxWindowList& children = list->GetChildren();
    return children.empty() ? nullptr : children.front();
}

bool IsGroupRows(const wxWindow* win)
{
    const auto* list = win ? dynamic_cast<const GroupListCtrl*>(win->GetParent()) : nullptr;
    return list && RowsOf(list) == win;
}

// The toolkit names the list itself as the focus when its rows have it.
bool RowsHaveFocus(const wxWindow* rows)
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == rows || focus == rows->GetParent());
}

wxColour Mix(const wxColour& a, const wxColour& b, double share)
{
    auto channel = [share](unsigned char x, unsigned char y) {
        return static_cast<unsigned char>(x * share + y * (1 - share) + 0.5);
    };
    return wxColour(channel(a.Red(), b.Red()), channel(a.Green(), b.Green()), channel(a.Blue(), b.Blue()));
}

// The toolkit's list draws its current row with the full highlight and a focus ring whether or not
// it has the focus, and the theme draws focused and unfocused selections alike: the window then
// looks as if the list had the focus while the sheet has it. Unfocused, the row is drawn as list
// views draw it: a quiet tint with the list's ordinary text, and no ring.
class GroupListRenderer : public wxDelegateRendererNative
{
public:
    explicit GroupListRenderer(wxRendererNative& native) : wxDelegateRendererNative(native) {}

    void DrawItemSelectionRect(wxWindow* win, wxDC& dc, const wxRect& rect, int flags) override
    {
        if ( (flags & wxCONTROL_SELECTED) && IsGroupRows(win) && !RowsHaveFocus(win) )
        {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(Mix(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT),
                            wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX), 0.3));
            dc.DrawRectangle(rect);
            // The list has chosen the highlight's text colour already and draws the text next.
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
            return;
        }
        if ( IsGroupRows(win) )
            flags |= wxCONTROL_FOCUSED;
        wxDelegateRendererNative::DrawItemSelectionRect(win, dc, rect, flags);
    }

    void DrawFocusRect(wxWindow* win, wxDC& dc, const wxRect& rect, int flags) override
    {
        if ( IsGroupRows(win) && !RowsHaveFocus(win) )
            return;
        wxDelegateRendererNative::DrawFocusRect(win, dc, rect, flags);
    }
};

} // namespace
#endif

GroupListCtrl::GroupListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style, const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name)
{
    InsertColumn(0, "item", wxLIST_FORMAT_LEFT);
    AdjustColumnWidth();
#ifndef __WXMSW__
    static bool rendererSet = false;
    if ( !rendererSet )
    {
        rendererSet = true;
        // Kept for the process's life, as the toolkit keeps its own.
        wxRendererNative::Set(new GroupListRenderer(wxRendererNative::Get()));
    }
    if ( wxWindow* rows = RowsOf(this) )
    {
        rows->Bind(wxEVT_PAINT, &GroupListCtrl::OnRowsPaint, this);
        // The empty list's picture depends on the focus, which the toolkit redraws only rows for.
        auto redrawEmpty = [this, rows](wxFocusEvent& event) {
            event.Skip();
            if ( GetItemCount() == 0 )
                rows->Refresh();
        };
        rows->Bind(wxEVT_SET_FOCUS, redrawEmpty);
        rows->Bind(wxEVT_KILL_FOCUS, redrawEmpty);
    }
#endif
}

void GroupListCtrl::AdjustColumnWidth()
{
    // Leaves room for a vertical scroll bar, so that a long list never needs a horizontal one.
    int width = GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) - 6;
    if ( width < 0 )
        width = 0;
    SetColumnWidth(0, width);
}

int GroupListCtrl::RowHeight() const
{
    // A list not yet laid out may give its rows any height, none at all too: never less than a
    // line of its text.
    const int least = GetCharHeight() + 4;
    wxRect rect;
    if ( GetItemCount() > 0 && GetItemRect(0, rect) )
        return std::max(least, rect.height);
    return least + 2;
}

void GroupListCtrl::OnSize(wxSizeEvent& event)
{
    AdjustColumnWidth();
    event.Skip();
}

#ifndef __WXMSW__
// The toolkit's list draws nothing at all without rows, so that the focus in it cannot be seen.
void GroupListCtrl::OnRowsPaint(wxPaintEvent& event)
{
    if ( GetItemCount() > 0 )
    {
        event.Skip();
        return;
    }
    wxWindow* rows = RowsOf(this);
    wxPaintDC dc(rows);
    const wxSize size = rows->GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const wxString hint = _(L"Keine Leitungsgruppen.\nEinfg fügt eine hinzu.");
    const wxSize text = dc.GetMultiLineTextExtent(hint);
    const wxRect area(2, 2, std::max(0, size.x - 4), text.y + 6);
    dc.DrawLabel(hint, area.Deflate(4, 3), wxALIGN_LEFT | wxALIGN_TOP);
    if ( RowsHaveFocus(rows) )
        wxRendererNative::Get().DrawFocusRect(rows, dc, area, 0);
}
#endif
