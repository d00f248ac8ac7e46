#ifndef REVIDEVED_UI_GROUPLISTCTRL_H
#define REVIDEVED_UI_GROUPLISTCTRL_H

#include <wx/listctrl.h>

// The list of line groups: one headerless column that always fills the control's width. Where the
// toolkit draws the list itself, the current row looks focused only while the list has the focus,
// and an empty list says so, and shows the focus too.
class GroupListCtrl : public wxListCtrl
{
public:
    GroupListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                  long style, const wxValidator& validator, const wxString& name);

    void AdjustColumnWidth();

    // What an empty list says in its place.
    static wxString EmptyHint();

    // The height of one row, also before there is any.
    int RowHeight() const;

private:
    void OnSize(wxSizeEvent& event);

    wxDECLARE_EVENT_TABLE();
};

#endif
