#include "numbersdialog.h"

#include "access.h"
#include "codepage.h"
#include "dialogplace.h"
#include "numberstext.h"
#include "port.h"
#include "press.h"
#include "sheetrules.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{

// Rows the list shows at once: a group's thirty numbers in three pages.
constexpr int kRowsShown = 12;

// One number as the sheet writes it: "" for an empty one, "\"\"" for two quote marks.
wxString Quoted(const wxString& number)
{
    return JoinNumbers(wxArrayString(1, &number));
}

} // namespace

NumbersDialog::NumbersDialog(wxPropertyGrid* grid, const wxString& title, const wxArrayString& numbers)
    : wxDialog(grid->GetPanel(), wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE, "numbers"),
      m_grid(grid), m_original(numbers), m_numbers(numbers)
{
    // Made in the order of the layout, which Tab follows.
    m_list = new wxListBox(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE,
                           wxDefaultValidator, "list");
    for ( const wxString& number : m_numbers )
        m_list->Append(Quoted(number));
    m_list->SetMinSize(wxSize(FromDIP(240), kRowsShown * port::ListBoxRowHeight(m_list)
                                                + 2 * m_list->GetWindowBorderSize().y + FromDIP(4)));
    m_add = new wxButton(this, wxID_ANY, _(L"Hinzufügen"));
    m_remove = new wxButton(this, wxID_ANY, _("Entfernen"));
    m_up = new wxButton(this, wxID_ANY, _("Nach oben"));
    m_down = new wxButton(this, wxID_ANY, _("Nach unten"));
    m_count = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "count");
    auto* label = new wxStaticText(this, wxID_ANY, _("Rufnummer:"));
    m_entry = new wxTextCtrl(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "entry");
    m_why = new wxStaticText(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "why");
    screenreader::NameDialog(this);
    screenreader::NameControl(m_list, title);
    screenreader::NameControl(m_entry, _("Rufnummer"));

    auto* commands = new wxBoxSizer(wxVERTICAL);
    for ( wxButton* button : { m_add, m_remove, m_up, m_down } )
        commands->Add(button, 0, wxEXPAND | wxBOTTOM, FromDIP(4));
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_list, 1, wxEXPAND | wxRIGHT, FromDIP(8));
    top->Add(commands, 0);
    auto* entryRow = new wxBoxSizer(wxHORIZONTAL);
    entryRow->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    entryRow->Add(m_entry, 1);
    auto* all = new wxBoxSizer(wxVERTICAL);
    const int border = FromDIP(10);
    all->Add(top, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    all->Add(m_count, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    all->Add(entryRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    all->Add(m_why, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, border);
    // No default button: GTK's list presses it after every Enter it is given, which edits a number.
    auto* closing = new wxStdDialogButtonSizer;
    closing->AddButton(new wxButton(this, wxID_OK));
    closing->AddButton(new wxButton(this, wxID_CANCEL));
    closing->Realize();
    all->Add(closing, 0, wxEXPAND | wxALL, border);
    SetSizerAndFit(all);
    m_size = GetSize();

    m_list->Bind(wxEVT_LISTBOX, &NumbersDialog::OnSelected, this);
    // Enter too, on GTK, where the list takes it before the dialog sees it.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { EditSelected(); });
    m_entry->Bind(wxEVT_TEXT, &NumbersDialog::OnTyped, this);
    m_add->Bind(wxEVT_BUTTON, &NumbersDialog::OnAdd, this);
    m_remove->Bind(wxEVT_BUTTON, &NumbersDialog::OnRemove, this);
    m_up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveSelected(-1); });
    m_down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { MoveSelected(+1); });
    Bind(wxEVT_BUTTON, &NumbersDialog::OnOk, this, wxID_OK);
    Bind(wxEVT_CHAR_HOOK, &NumbersDialog::OnCharHook, this);
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        event.Skip();
        PlaceBesideWindow();
        m_list->SetFocus();
    });
    // A window manager may place a new window where it likes when it first maps it.
    Bind(wxEVT_SHOW, [this](wxShowEvent& shown) {
        shown.Skip();
        if ( shown.IsShown() )
            CallAfter([this] { PlaceBesideWindow(); });
    });

    Select(m_numbers.empty() ? wxNOT_FOUND : 0);
    ShowSelected();
    UpdateControls();
}

// Decided by the control that has the key, as the toolkit names it, so that the list's keys
// never act while a number is typed, nor the entry's in the list.
void NumbersDialog::OnCharHook(wxKeyEvent& event)
{
    const wxObject* from = event.GetEventObject();
    if ( event.GetModifiers() != wxMOD_NONE || (from != m_list && from != m_entry) )
    {
        event.Skip();
        return;
    }
    const int key = event.GetKeyCode();
    if ( from == m_entry )
    {
        if ( key == WXK_RETURN || key == WXK_NUMPAD_ENTER )
        {
            if ( ConfirmEdit() )
                m_list->SetFocus();
        }
        else if ( key == WXK_ESCAPE )
        {
            CancelEdit();
            m_list->SetFocus();
        }
        else
            event.Skip();
        return;
    }
    switch ( key )
    {
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
        case WXK_F2:
            EditSelected();
            break;
        case WXK_INSERT:
        case WXK_NUMPAD_INSERT:
            PressButton(m_add);
            break;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            PressButton(m_remove);
            break;
        default:
            event.Skip(); // Escape among them: the dialog's own, which cancels it
    }
}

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
        m_list->SetString(unsigned(m_editRow), Quoted(number));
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
    m_list->SetString(unsigned(row), Quoted(m_numbers[row]));
    m_list->SetString(unsigned(to), Quoted(m_numbers[to]));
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

// Beside the window, at the height of its setting, every time: the toolkit's own place for a
// dialog is the screen's corner the first time.
void NumbersDialog::PlaceBesideWindow()
{
    // Just mapped, the dialog may not know its size yet: the one it was laid out with serves.
    if ( GetSize().x > m_size.x )
        m_size = GetSize();
    int top = m_grid->GetScreenRect().y;
    if ( wxPGProperty* property = m_grid->GetSelection() )
        top = m_grid->ClientToScreen(m_grid->GetPropertyRect(property, property).GetTopLeft()).y;
    wxWindow* window = wxGetTopLevelParent(m_grid);
    Move(::PlaceBesideWindow(window->GetScreenRect(), m_size, top, wxDisplay(window).GetClientArea()));
}
