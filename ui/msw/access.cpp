// What a screen reader learns about the window on Windows, through MSAA: the names of the controls
// that Windows' own objects name wrongly, what the window says, and what the list does not tell.
// The sheet is in access_sheet.cpp.
#include "access.h"

#include <wx/access.h>
#include <wx/button.h>
#include <wx/infobar.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

namespace
{

// A control that Windows' own object names wrongly or not at all: a button that shows only a
// picture, or the numbers dialog's list and entry, whose role Wine's own object gives only as
// "client". Its name is the one given, or the text its tooltip shows; everything else comes from
// Windows' own object for the control.
class NamedAccessible : public wxAccessible
{
public:
    NamedAccessible(wxWindow* control, const wxString& name, wxAccRole role)
        : wxAccessible(control), m_name(name), m_role(role)
    {
    }

    wxAccStatus GetName(int childId, wxString* name) override
    {
        if ( childId != wxACC_SELF )
            return wxACC_NOT_IMPLEMENTED;
        *name = m_name.empty() ? GetWindow()->GetToolTipText() : m_name;
        return wxACC_OK;
    }

    wxAccStatus GetRole(int childId, wxAccRole* role) override
    {
        if ( childId != wxACC_SELF || m_role == wxROLE_NONE )
            return wxACC_NOT_IMPLEMENTED;
        *role = m_role;
        return wxACC_OK;
    }

private:
    wxString m_name;
    wxAccRole m_role;
};

// What the window says of a command: an alert of no size, which readers speak when it is raised.
class SayingAccessible : public wxAccessible
{
public:
    explicit SayingAccessible(wxWindow* window) : wxAccessible(window) {}

    void SetText(const wxString& text) { m_text = text; }

    wxAccStatus GetName(int childId, wxString* name) override
    {
        if ( childId != wxACC_SELF )
            return wxACC_NOT_IMPLEMENTED;
        *name = m_text;
        return wxACC_OK;
    }

    wxAccStatus GetRole(int childId, wxAccRole* role) override
    {
        if ( childId != wxACC_SELF )
            return wxACC_NOT_IMPLEMENTED;
        *role = wxROLE_SYSTEM_ALERT;
        return wxACC_OK;
    }

    wxAccStatus GetChildCount(int* count) override
    {
        *count = 0;
        return wxACC_OK;
    }

private:
    wxString m_text;
};

// The list whose rows from an insertion or deletion on hold other groups than before: Windows'
// list view says nothing when the current row keeps its index.
wxWeakRef<wxWindow> g_renewedList;
// Counts what was said: a row's label waits for its new text, and gives way to anything said since
// (an undo's words, which name the row too).
unsigned g_said = 0;

// The bar's own close button, a picture of a cross.
wxWindow* CloseButtonOf(wxInfoBar* bar)
{
    for ( wxWindow* child : bar->GetChildren() )
        if ( dynamic_cast<wxButton*>(child) )
            return child;
    return nullptr;
}

} // namespace

namespace screenreader
{

void NameButton(wxWindow* button, const wxString& name)
{
    button->SetAccessible(new NamedAccessible(button, name, wxROLE_SYSTEM_PUSHBUTTON));
}

// Windows' own object calls a dialog that is not made from a dialog template a window.
void NameDialog(wxWindow* dialog)
{
    dialog->SetAccessible(new NamedAccessible(dialog, dialog->GetLabel(), wxROLE_SYSTEM_DIALOG));
}

void NameControl(wxWindow* control, const wxString& name)
{
    // The role Windows gives a list box or an edit field.
    const wxAccRole role = dynamic_cast<wxListBox*>(control)    ? wxROLE_SYSTEM_LIST
                           : dynamic_cast<wxTextCtrl*>(control) ? wxROLE_SYSTEM_TEXT
                                                                : wxROLE_NONE;
    control->SetAccessible(new NamedAccessible(control, name, role));
}

// The list is the system's own list view, which Windows describes itself.
void ExposeList(wxListCtrl*, const wxString&) {}

void ExposeNotice(wxWindow* bar, const wxString& closeName)
{
    if ( auto* info = dynamic_cast<wxInfoBar*>(bar) )
        if ( wxWindow* close = CloseButtonOf(info) )
            close->SetAccessible(new NamedAccessible(close, closeName, wxROLE_SYSTEM_PUSHBUTTON));
}

void ListChanged(wxListCtrl*) {}

void RowsReplaced(wxListCtrl* list, long)
{
    g_renewedList = list;
}

void RowSelected(wxListCtrl* list, long row)
{
    if ( g_renewedList.get() != list )
        return;
    g_renewedList = nullptr;
    // Once the rows have their new labels, which come after the selection.
    if ( wxWindow::FindFocus() == list )
        list->CallAfter([list, row, said = g_said] {
            if ( said == g_said && row >= 0 && row < list->GetItemCount() )
                Say(list, list->GetItemText(row));
        });
}

// The system's list box moves its focused row with the selection.
void BoxRowSelected(wxListBox*, int) {}

// The sheet beeps, and the open editor keeps its text: a screen reader reads the field as it is.
void ValueRefused(wxWindow*) {}

// The sheet beeps, and the open editor keeps its text: the reason is said.
void ValueRefused(wxWindow* where, const wxString& reason)
{
    if ( !reason.empty() )
        Say(where, reason);
}

// The bar is a native control here, which Windows announces itself.
void NoticeShown(wxWindow*, const wxString&) {}

void Say(wxWindow* window, const wxString& text)
{
    wxWindow* top = wxGetTopLevelParent(window);
    if ( !top )
        return;
    wxWindow* saying = top->FindWindow("revideved-saying");
    if ( !saying )
    {
        // Outside the window's sizers, and of no size: nothing to see or to reach with Tab.
        saying = new wxWindow(top, wxID_ANY, wxPoint(0, 0), wxSize(0, 0), 0, "revideved-saying");
        saying->SetCanFocus(false);
        saying->SetAccessible(new SayingAccessible(saying));
    }
    ++g_said;
    static_cast<SayingAccessible*>(saying->GetAccessible())->SetText(text);
    wxAccessible::NotifyEvent(wxACC_EVENT_OBJECT_NAMECHANGE, saying, wxOBJID_CLIENT, wxACC_SELF);
    wxAccessible::NotifyEvent(wxACC_EVENT_SYSTEM_ALERT, saying, wxOBJID_CLIENT, wxACC_SELF);
}

} // namespace screenreader
