// The Windows side of port.h.
#include "port.h"

#include <wx/listbox.h>
#include <wx/msw/wrapwin.h>

namespace port
{

// The list is the system's list view: it draws the focus, and an empty list, as Windows does.
void DrawGroupList(GroupListCtrl*) {}

// The bar's own button is a picture of a cross, with no word that could be read as closing the
// window.
void AddHideButton(NoticeBar*) {}

int ListBoxRowHeight(wxListBox* list)
{
    return int(::SendMessage(static_cast<HWND>(list->GetHWND()), LB_GETITEMHEIGHT, 0, 0));
}

} // namespace port
