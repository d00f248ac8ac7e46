#ifndef REVIDEVED_UI_GROUPLISTCTRL_H
#define REVIDEVED_UI_GROUPLISTCTRL_H

#include <wx/listctrl.h>

// The list of line groups: one headerless column that always fills the control's width.
class GroupListCtrl : public wxListCtrl
{
public:
    GroupListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                  long style, const wxValidator& validator, const wxString& name);

    void AdjustColumnWidth();

private:
    void OnSize(wxSizeEvent& event);

    wxDECLARE_EVENT_TABLE();
};

#endif
