// The window from the keyboard alone: Tab into the sheet and out of it again, keys for the list's
// commands and the history, and focus that never rests on a control that has just been disabled.
#include "mainframe.h"

#include "grouplistctrl.h"
#include "ids.h"
#include "keys.h"
#include "press.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

void MainFrame::MoveFocus(wxWindow* from, bool forward)
{
    wxWindow* const order[] = { m_addButton, m_deleteButton, m_upButton, m_downButton, m_list, m_grid };
    const size_t n = sizeof order / sizeof order[0];
    const size_t at = size_t(std::find(order, order + n, from) - order) % n;
    for ( size_t step = 1; step <= n; ++step )
    {
        wxWindow* next = order[(at + (forward ? step : n - step)) % n];
        if ( next->IsEnabled() && next->IsShown() )
        {
            if ( next == m_grid )
                EnterSheet(wxString());
            else
                next->SetFocusFromKbd();
            return;
        }
    }
}

// The focus comes into the sheet on a setting, so that it can be seen where it is: `setting`, or
// else the one used last, or else the first.
void MainFrame::EnterSheet(const wxString& setting)
{
    if ( !m_grid->IsShown() )
        return;
    wxPGProperty* selected = m_grid->GetSelection();
    if ( !setting.empty() || !selected || selected->IsCategory() )
        m_grid->SelectProperty(!setting.empty() ? setting : !m_lastSetting.empty() ? m_lastSetting : wxString("ctrl"), false);
    SettingChosen();
    m_grid->SetFocusFromKbd();
}

// Keys in an open editor of the sheet. Enter confirms, and the arrows move between settings again,
// as after a number is confirmed; Up and Down confirm a typed value and move on at once, or refuse
// it (a beep, the editor stays open): the sheet's own way stores it only at the second press, and a
// refused value then vanishes unseen. On CLIP, Up and Down pick its value.
bool MainFrame::KeyInEditor(wxKeyEvent& event)
{
    wxPGProperty* property = m_grid->GetSelection();
    if ( !property || !m_grid->IsEditorFocused() || event.GetModifiers() != wxMOD_NONE )
        return false;
    const int key = event.GetKeyCode();
    const bool choice = property->GetName() == "clip";
    // The sheet's own Enter stores the value but leaves the text as typed in the editor, which no
    // longer takes the keys: the cell looked open, and what was typed next was lost.
    if ( key == WXK_RETURN || key == WXK_NUMPAD_ENTER )
    {
        if ( m_grid->CommitChangesFromEditor() )
            ShowStoredValue();
        return true;
    }
    const bool up = key == WXK_UP || key == WXK_NUMPAD_UP;
    const bool down = key == WXK_DOWN || key == WXK_NUMPAD_DOWN;
    if ( choice || !(up || down) )
        return false;
    if ( !m_grid->CommitChangesFromEditor() )
        return true;
    auto it = m_grid->GetIterator(wxPG_ITERATE_VISIBLE, property);
    if ( up )
        --it;
    else
        ++it;
    if ( !it.AtEnd() && *it )
        m_grid->SelectProperty(*it, false);
    SettingChosen();
    m_grid->SetFocus();
    return true;
}

// The editing ends: the cell shows the value in the form it is stored in (the numbers quoted), and
// the keys go to the sheet again.
void MainFrame::ShowStoredValue()
{
    m_grid->RefreshEditor();
    m_grid->EditorsValueWasNotModified();
    m_grid->SetFocus();
}

// A character typed on a setting while its editor does not have the keys (after Enter, or from
// the arrows) opens the editor again with that character in place of the value, as a cell of a
// spreadsheet does. CLIP has no text to type.
bool MainFrame::TypeIntoSheet(const wxKeyEvent& event)
{
    const wxPGProperty* property = m_grid->GetSelection();
    const wxUniChar c = event.GetUnicodeKey();
    if ( !property || property->IsCategory() || property->GetName() == "clip" || m_grid->IsEditorFocused() ||
         (event.GetModifiers() & ~wxMOD_SHIFT) != 0 || c == WXK_NONE || c < 0x20 || c == 0x7F )
        return false;
    auto* editor = dynamic_cast<wxTextCtrl*>(m_grid->GetEditorControl());
    if ( !editor )
        return false;
    editor->SetFocus();
    // SetValue, not ChangeValue: the sheet counts the editor as changed only from its text event.
    editor->SetValue(wxString(c));
    editor->SetInsertionPointEnd();
    return true;
}

// A button that has just been disabled would drop the focus back to the start of the window.
void MainFrame::KeepFocusUsable(wxWindow* focus)
{
    if ( focus && !focus->IsEnabled() && (focus == m_deleteButton || focus == m_upButton || focus == m_downButton) )
        MoveFocus(focus, true);
}

void MainFrame::OnCharHook(wxKeyEvent& event)
{
    wxWindow* focus = FindFocus();
    const bool inSheet = focus && (focus == m_grid || m_grid->IsDescendant(focus));
    const int key = event.GetKeyCode();

    // On this toolkit the sheet passes Tab only to a sibling window, and it has none: without this
    // it keeps the focus for good. A value that its range refuses keeps it there, beeping.
    if ( key == WXK_TAB && inSheet && !event.ControlDown() && !event.AltDown() )
    {
        if ( m_grid->CommitChangesFromEditor() )
            MoveFocus(m_grid, !event.ShiftDown());
        return;
    }
    if ( UndoKey(event, inSheet) )
        return;
    // Escape cancels what was typed in the sheet: a refusal of it no longer holds, there or in the bar.
    if ( key == WXK_ESCAPE && inSheet )
        CancelledInSheet();
    if ( inSheet && KeyInEditor(event) )
        return;
    // F4 opens the list of incoming numbers as its button does: the sheet's own binding of F4
    // does not reach the button here.
    if ( key == WXK_F4 && inSheet && event.GetModifiers() == wxMOD_NONE && m_grid->GetSelection() &&
         m_grid->GetSelection()->GetName() == "inbound" )
    {
        CallAfter([this] {
            if ( wxWindow* button = m_grid->GetEditorControlSecondary() )
                PressButton(button);
        });
        return;
    }
    // Ctrl+N as well as Insert: screen readers keep Insert for themselves.
    if ( event.GetModifiers() == wxMOD_CONTROL && (key == 'N' || key == 'D') )
    {
        if ( key == 'N' )
            PressButton(m_addButton);
        else
        {
            wxCommandEvent duplicate(wxEVT_MENU, ID_DUPLICATE);
            ProcessWindowEvent(duplicate);
        }
        return;
    }
    // Alt+Up and Alt+Down move the group, except in the sheet, where they belong to its editors.
    if ( event.GetModifiers() == wxMOD_ALT && (key == WXK_UP || key == WXK_DOWN) && !inSheet )
    {
        PressButton(key == WXK_UP ? m_upButton : m_downButton);
        return;
    }
    event.Skip();
}

// Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo. In an open editor with text typed in it, Ctrl+Z puts
// back the text it opened with and the editor stays open; with nothing typed, the editor closes and
// the last edit is undone.
bool MainFrame::UndoKey(const wxKeyEvent& event, bool inSheet)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    const bool undo = modifiers == wxMOD_CONTROL && key == 'Z';
    const bool redo = (modifiers == wxMOD_CONTROL && key == 'Y') ||
                      (modifiers == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'Z');
    if ( !undo && !redo )
        return false;
    if ( inSheet && m_grid->IsEditorFocused() )
    {
        if ( EditorTyped() )
        {
            // The typing is the latest change: there is nothing after it to redo.
            if ( undo )
                PutBackEditorText();
            else
                wxBell();
            return true;
        }
        m_grid->SetFocus();
    }
    UndoOrRedo(redo);
    return true;
}

void MainFrame::OnListKeyDown(wxListEvent& event)
{
    switch ( event.GetKeyCode() )
    {
        case WXK_INSERT:
        case WXK_NUMPAD_INSERT:
            PressButton(m_addButton);
            break;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            PressButton(m_deleteButton);
            break;
        default:
            event.Skip();
    }
}

// A double click on a row, or Enter on it, goes on to edit it: its first setting.
void MainFrame::OnListActivated(wxListEvent&)
{
    EnterSheet("ctrl");
}

// The right mouse button, the Menu key and Shift+F10 on the list: its commands, with the keys that
// do the same.
void MainFrame::OnListContextMenu(wxContextMenuEvent& event)
{
    wxPoint where = event.GetPosition();
    if ( where == wxDefaultPosition )
    {
        // From the keyboard: beside the current row, or the list's top.
        wxRect row;
        if ( m_current >= 0 && m_list->GetItemRect(m_current, row) )
            where = m_list->ClientToScreen(row.GetBottomLeft() + wxPoint(row.height, 0));
        else
            where = m_list->ClientToScreen(wxPoint(10, 10));
    }
    ShowListMenu(m_list->ScreenToClient(where));
}

wxAcceleratorEntry CommandKey(int id)
{
    if ( id == ID_ADD )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'N');
    if ( id == ID_DELETE )
        return wxAcceleratorEntry(wxACCEL_NORMAL, WXK_DELETE);
    if ( id == ID_UP )
        return wxAcceleratorEntry(wxACCEL_ALT, WXK_UP);
    if ( id == ID_DOWN )
        return wxAcceleratorEntry(wxACCEL_ALT, WXK_DOWN);
    if ( id == ID_DUPLICATE )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'D');
    if ( id == ID_UNDO )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'Z');
    if ( id == ID_REDO )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'Y');
    return wxAcceleratorEntry();
}

wxString ButtonKeys(int id)
{
    const wxString key = KeyLabel(CommandKey(id));
    return id == ID_ADD ? KeyLabel(wxAcceleratorEntry(wxACCEL_NORMAL, WXK_INSERT)) + ", " + key : key;
}

namespace
{

// A command's words and its key, named as the toolkit names it in the language shown: the port
// draws it as the tooltips name it (keys.h).
void AppendCommand(wxMenu* menu, int id, const wxString& words)
{
    const wxAcceleratorEntry key = CommandKey(id);
    menu->Append(id, key.IsOk() ? words + "\t" + key.ToString() : words);
}

// An edit's name as a menu shows it: an & in it stands for itself.
wxString Literally(const wxString& name)
{
    wxString text = name;
    text.Replace("&", "&&");
    return text;
}

} // namespace

// Each command has an access key (the letter after &) of its own in each language.
wxMenu* MainFrame::MakeListMenu() const
{
    auto* menu = new wxMenu;
    // TRANSLATORS: menu commands; the letter after & is the access key, a different one for each
    // command of the list's menu.
    AppendCommand(menu, ID_ADD, _(L"&Eintrag hinzufügen"));
    AppendCommand(menu, ID_DELETE, _(L"Eintrag &löschen"));
    AppendCommand(menu, ID_UP, _("Nach &oben"));
    AppendCommand(menu, ID_DOWN, _("Nach &unten"));
    AppendCommand(menu, ID_DUPLICATE, _("&Duplizieren"));
    for ( wxWindow* button : { m_addButton, m_deleteButton, m_upButton, m_downButton } )
        menu->Enable(button->GetId(), button->IsEnabled());
    menu->Enable(ID_DUPLICATE, m_deleteButton->IsEnabled());
    menu->AppendSeparator();
    // The toolkit's own words for these come from its catalog, which the Windows build holds only
    // in part: the program's own, with what would be undone or redone.
    const wxCommand* undo = m_history.GetCurrentCommand();
    const wxCommand* redo = m_history.NextCommand();
    // TRANSLATORS: a menu command; %s is the edit it undoes, as "Eintrag löschen"; & as above.
    AppendCommand(menu, ID_UNDO, undo ? wxString::Format(_(L"&Rückgängig: %s"), Literally(undo->GetName()))
                                      : wxString(_(L"&Rückgängig")));
    // TRANSLATORS: a menu command; %s is the edit it does again; & as above.
    AppendCommand(menu, ID_REDO, redo ? wxString::Format(_("&Wiederholen: %s"), Literally(redo->GetName()))
                                      : wxString(_("&Wiederholen")));
    menu->Enable(ID_UNDO, undo != nullptr);
    menu->Enable(ID_REDO, redo != nullptr);
    menu->Append(ID_DISCARD, _(L"Alle Änderungen &verwerfen"));
    menu->Enable(ID_DISCARD, DiffersFromOpened());
    return menu;
}

void MainFrame::ShowListMenu(const wxPoint& where)
{
    std::unique_ptr<wxMenu> menu(MakeListMenu());
    // Chosen, a command goes where its button's click goes, or where a key for it goes.
    const int chosen = m_list->GetPopupMenuSelectionFromUser(*menu, where);
    for ( wxWindow* button : { m_addButton, m_deleteButton, m_upButton, m_downButton } )
        if ( chosen == button->GetId() )
        {
            PressButton(button);
            return;
        }
    if ( chosen != wxID_NONE )
    {
        wxCommandEvent command(wxEVT_MENU, chosen);
        ProcessWindowEvent(command);
    }
}
