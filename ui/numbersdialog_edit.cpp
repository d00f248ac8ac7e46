// The numbers' editing in the dialog: the entry's edit of the selected number, adding, removing
// and moving one, and what OK takes.
#include "numbersdialog.h"

#include "access.h"
#include "codepage.h"
#include "numberstext.h"
#include "press.h"
#include "sheetrules.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

// Another row chosen while a number is being edited: the edit is taken if it fits, as the sheet
// takes a value still open when another group is chosen, and dropped, with a beep, if not.
void NumbersDialog::OnSelected(wxCommandEvent&)
{
    if ( m_selecting )
        return;
    const int now = m_list->GetSelection();
    if ( m_editRow >= 0 && m_editRow != now )
    {
        const bool added = m_editAdded;
        if ( !FinishEdit() )
            CancelEdit(true);
        // The row added for the edit is the last; rows above it keep their places.
        if ( added && now != wxNOT_FOUND && now < int(m_list->GetCount()) )
            Select(now);
    }
    ShowSelected();
    UpdateControls();
}

// Typing into the entry edits the selected number, or a new one when none is selected.
void NumbersDialog::OnTyped(wxCommandEvent&)
{
    if ( m_editRow >= 0 )
        return;
    int row = m_list->GetSelection();
    if ( row == wxNOT_FOUND )
    {
        if ( !AppendRow() )
            return;
        row = int(m_list->GetCount()) - 1;
        m_editAdded = true;
    }
    m_editRow = row;
    UpdateControls();
}

void NumbersDialog::OnAdd(wxCommandEvent&)
{
    if ( !FinishEdit() || !AppendRow() )
        return;
    m_editRow = int(m_list->GetCount()) - 1;
    m_editAdded = true;
    m_entry->ChangeValue(wxString());
    m_entry->SetFocus();
    UpdateControls();
    // Said whatever the focus does: a reader may take the entry's emptying for its caret arriving
    // there, and then say nothing of the focus, or the focus may be in the entry already.
    // TRANSLATORS: said to a screen reader when a number is added in the numbers' dialog; the entry's
    // name, as "Rufnummer", is pasted at %s.
    screenreader::Say(m_entry, wxString::Format(_(L"Neue Rufnummer im Feld „%s“."), _("Rufnummer")));
}

void NumbersDialog::OnRemove(wxCommandEvent&)
{
    const int row = m_list->GetSelection();
    if ( row == wxNOT_FOUND )
    {
        wxBell();
        return;
    }
    // An edit is always of the selected number: it goes with it.
    m_editRow = -1;
    m_editAdded = false;
    m_why->SetLabel(wxString());
    m_numbers.RemoveAt(size_t(row));
    m_list->Delete(unsigned(row));
    Select(std::min(row, int(m_list->GetCount()) - 1));
    ShowSelected();
    UpdateControls();
}

// Closes only on numbers that the sheet takes: an edit still open is confirmed first, as Enter
// would, and a refusal keeps the dialog open with the reason below the entry.
void NumbersDialog::OnOk(wxCommandEvent&)
{
    if ( !FinishEdit() )
    {
        m_entry->SetFocus();
        return;
    }
    if ( m_numbers != m_original )
    {
        const Refusal refusal = SheetValueRefusal("inbound", wxVariant(m_numbers));
        if ( refusal.why != Refusal::None )
        {
            Refuse(GetTitle(), DescribeRefusal("inbound", refusal));
            return;
        }
    }
    EndModal(wxID_OK);
}

void NumbersDialog::EditSelected()
{
    const int row = m_list->GetSelection();
    if ( row == wxNOT_FOUND )
    {
        PressButton(m_add);
        return;
    }
    // An edit of this number left open, when the focus went elsewhere, goes on with its text.
    if ( m_editRow != row )
    {
        m_editRow = row;
        m_editAdded = false;
        m_entry->ChangeValue(m_numbers[row]);
    }
    m_entry->SetFocus();
    m_entry->SelectAll();
}

bool NumbersDialog::AppendRow()
{
    if ( m_numbers.size() >= kMaxInboundNumbers )
    {
        Refusal refusal;
        refusal.why = Refusal::TooManyNumbers;
        Refuse(GetTitle(), DescribeRefusal("inbound", refusal));
        return false;
    }
    m_selectedBefore = m_list->GetSelection();
    m_numbers.Add(wxString());
    m_list->Append(wxString());
    Select(int(m_list->GetCount()) - 1);
    return true;
}

// An unchanged number is taken as it is, even one the sheet would refuse now: it came from the file.
bool NumbersDialog::ConfirmEdit()
{
    if ( m_editRow < 0 )
        return true;
    const wxString number = m_entry->GetValue();
    if ( m_editAdded || number != m_numbers[m_editRow] )
    {
        const Refusal refusal = NumberRefusal(number);
        if ( refusal.why != Refusal::None )
        {
            // TRANSLATORS: the entry's name, also pasted as the „%s“ of "Der eingegebene Wert für „%s“ wurde
            // nicht übernommen: %s."
            Refuse(_("Rufnummer"), DescribeRefusal("inbound", refusal));
            return false;
        }
        m_numbers[m_editRow] = number;
        m_list->SetString(unsigned(m_editRow), QuotedNumber(number));
    }
    m_editRow = -1;
    m_editAdded = false;
    m_why->SetLabel(wxString());
    UpdateControls();
    return true;
}

// The number as it was before the edit; a row added for it goes again, and the number selected
// before it is selected again.
void NumbersDialog::CancelEdit(bool keepWhy)
{
    if ( m_editRow >= 0 && m_editAdded )
    {
        m_numbers.RemoveAt(size_t(m_editRow));
        m_list->Delete(unsigned(m_editRow));
        Select(m_selectedBefore < int(m_list->GetCount()) ? m_selectedBefore : wxNOT_FOUND);
    }
    m_editRow = -1;
    m_editAdded = false;
    if ( !keepWhy )
        m_why->SetLabel(wxString());
    ShowSelected();
    UpdateControls();
}

// An edit left for something else: a new row with nothing typed in it goes again, since an empty
// number is made only on purpose, with Enter.
bool NumbersDialog::FinishEdit()
{
    if ( m_editRow < 0 )
        return true;
    if ( m_editAdded && m_entry->IsEmpty() )
    {
        CancelEdit();
        return true;
    }
    return ConfirmEdit();
}

void NumbersDialog::MoveSelected(int by)
{
    const unsigned rows = m_list->GetCount();
    if ( !FinishEdit() || m_list->GetCount() != rows )
        return;
    const int row = m_list->GetSelection();
    const int to = row + by;
    if ( row == wxNOT_FOUND || to < 0 || to >= int(rows) )
    {
        wxBell();
        return;
    }
    std::swap(m_numbers[row], m_numbers[to]);
    m_list->SetString(unsigned(row), QuotedNumber(m_numbers[row]));
    m_list->SetString(unsigned(to), QuotedNumber(m_numbers[to]));
    Select(to);
    ShowSelected();
    UpdateControls();
}

void NumbersDialog::Select(int row)
{
    m_selecting = true;
    m_list->SetSelection(row);
    if ( row != wxNOT_FOUND )
        m_list->EnsureVisible(row);
    screenreader::BoxRowSelected(m_list, row);
    m_selecting = false;
}

void NumbersDialog::ShowSelected()
{
    const int row = m_list->GetSelection();
    m_entry->ChangeValue(row == wxNOT_FOUND ? wxString() : m_numbers[row]);
}

// A beep, the reason below the entry in the words the sheet uses, and the entry keeps the text.
void NumbersDialog::Refuse(const wxString& what, const wxString& why)
{
    wxBell();
    screenreader::ValueRefused(m_grid);
    m_why->SetLabelText(wxString::Format(_(L"Der eingegebene Wert für „%s“ wurde nicht übernommen: %s."), what, why));
    m_why->Wrap(m_entry->GetSize().x + m_entry->GetPosition().x - m_why->GetPosition().x);
    // Taller for a reason on more lines, never narrower than it is.
    const wxSize fit = GetSizer()->ComputeFittingWindowSize(this);
    if ( fit.y > GetSize().y )
        SetSize(wxSize(GetSize().x, fit.y));
    Layout();
}

void NumbersDialog::UpdateControls()
{
    wxWindow* focus = FindFocus();
    const int row = m_list->GetSelection();
    const int rows = int(m_list->GetCount());
    m_remove->Enable(row != wxNOT_FOUND);
    m_up->Enable(row > 0);
    m_down->Enable(row != wxNOT_FOUND && row < rows - 1);
    // A disabled button cannot keep the focus: it goes back to the list.
    if ( focus && !focus->IsEnabled() )
        m_list->SetFocus();
    const unsigned count = unsigned(rows - (m_editAdded ? 1 : 0));
    // TRANSLATORS: how many numbers the dialog's list holds
    m_count->SetLabel(wxString::Format(wxPLURAL("%u Rufnummer", "%u Rufnummern", count), count));
}
