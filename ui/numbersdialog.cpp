// The numbers' dialog: its controls and their layout, its keys, and its place on the screen. What
// the keys and buttons do to the numbers is in numbersdialog_edit.cpp.
#include "numbersdialog.h"

#include "access.h"
#include "dialogplace.h"
#include "numberstext.h"
#include "port.h"
#include "press.h"

#include <wx/button.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// Rows the list shows at once: a group's thirty numbers in three pages.
constexpr int kRowsShown = 12;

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
        m_list->Append(QuotedNumber(number));
    m_list->SetMinSize(wxSize(FromDIP(240), kRowsShown * port::ListBoxRowHeight(m_list)
                                                + 2 * m_list->GetWindowBorderSize().y + FromDIP(4)));
    // TRANSLATORS: the numbers' dialog's buttons; the letter after & is the access key (Alt with it), one
    // of its own among the four and OK and Cancel ("Abbrechen").
    m_add = new wxButton(this, wxID_ANY, _(L"&Hinzufügen"));
    // TRANSLATORS: a button of the numbers' dialog; & marks its access key, as on "&Hinzufügen".
    m_remove = new wxButton(this, wxID_ANY, _("&Entfernen"));
    // TRANSLATORS: a button of the numbers' dialog; & marks its access key, as on "&Hinzufügen".
    m_up = new wxButton(this, wxID_ANY, _("Nach o&ben"));
    // TRANSLATORS: a button of the numbers' dialog; & marks its access key, as on "&Hinzufügen".
    m_down = new wxButton(this, wxID_ANY, _("Nach &unten"));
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
    // As in the window, Add has Ctrl+N wherever the focus is: screen readers keep Insert.
    if ( event.GetModifiers() == wxMOD_CONTROL && event.GetKeyCode() == 'N' )
    {
        PressButton(m_add);
        return;
    }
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
