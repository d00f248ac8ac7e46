#include "grouplistctrl.h"

#include "port.h"

#include <wx/intl.h>
#include <wx/settings.h>

#include <algorithm>

wxBEGIN_EVENT_TABLE(GroupListCtrl, wxListCtrl)
    EVT_SIZE(GroupListCtrl::OnSize)
wxEND_EVENT_TABLE()

GroupListCtrl::GroupListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                             long style, const wxValidator& validator, const wxString& name)
    : wxListCtrl(parent, id, pos, size, style, validator, name)
{
    InsertColumn(0, "item", wxLIST_FORMAT_LEFT);
    AdjustColumnWidth();
    port::DrawGroupList(this);
}

void GroupListCtrl::AdjustColumnWidth()
{
    // Leaves room for a vertical scroll bar, so that a long list never needs a horizontal one.
    int width = GetClientSize().x - wxSystemSettings::GetMetric(wxSYS_VSCROLL_X) - FromDIP(6);
    if ( width < 0 )
        width = 0;
    SetColumnWidth(0, width);
}

wxString GroupListCtrl::EmptyHint()
{
    return _(L"Keine Leitungsgruppen.\nEinfg fügt eine hinzu.");
}

int GroupListCtrl::RowHeight() const
{
    // A list not yet laid out may give its rows any height, none at all too: never less than a
    // line of its text.
    const int least = GetCharHeight() + FromDIP(4);
    wxRect rect;
    if ( GetItemCount() > 0 && GetItemRect(0, rect) )
        return std::max(least, rect.height);
    return least + FromDIP(2);
}

void GroupListCtrl::OnSize(wxSizeEvent& event)
{
    AdjustColumnWidth();
    event.Skip();
}
