// Systems whose toolkit port describes its controls to screen readers itself, or is yet to be
// served here: nothing to add.
#include "access.h"

namespace screenreader
{

void NameFromTooltip(wxWindow*) {}
void ExposeList(wxListCtrl*, const wxString&) {}
void ExposeSheet(wxPropertyGrid*, const wxString&, const wxString&) {}
void ExposeNotice(wxWindow*, const wxString&) {}
void ListChanged(wxListCtrl*) {}
void RowSelected(wxListCtrl*, long) {}
void SheetChanged(wxPropertyGrid*) {}
void ValueRefused(wxWindow*) {}
void NoticeShown(wxWindow*, const wxString&) {}

} // namespace screenreader
