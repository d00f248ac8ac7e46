// The window from the keyboard alone: Tab into the sheet and out of it again, keys for the list's
// commands and the history, and focus that never rests on a control that has just been disabled.
#include "mainframe.h"

#include "grouplistctrl.h"
#include "ids.h"
#include "press.h"
#include "settings.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/time.h>
#include <wx/utils.h>

#include <algorithm>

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
        m_grid->SelectProperty(!setting.empty() ? setting : !m_lastSetting.empty() ? m_lastSetting : wxString(kSettings[0].name), false);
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
    const bool choice = IsSetting(property->GetName(), SettingKind::Flag);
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
// the keys go to the sheet again. From its start, as every other cell shows its value: the entry
// stays scrolled to where the typing ended, and a long number showed only its end.
void MainFrame::ShowStoredValue()
{
    m_grid->RefreshEditor();
    m_grid->EditorsValueWasNotModified();
    if ( auto* editor = dynamic_cast<wxTextCtrl*>(m_grid->GetEditorControl()) )
    {
        editor->SetInsertionPoint(0);
        editor->ShowPosition(0);
    }
    m_grid->SetFocus();
}

// Space on CLIP's row, its editor closed, toggles it as a check box, which readers call it: one
// edit, through the sheet's checks and change event, as a value picked in its editor.
bool MainFrame::ToggleCheck()
{
    wxPGProperty* property = m_grid->GetSelection();
    if ( !property || !IsSetting(property->GetName(), SettingKind::Flag) || m_grid->IsEditorFocused() )
        return false;
    if ( m_grid->ChangePropertyValue(property, wxVariant(!property->GetValue().GetBool())) )
        m_grid->RefreshEditor();
    return true;
}

// A character typed on a setting while its editor does not have the keys (after Enter, or from
// the arrows) opens the editor again with that character in place of the value, as a cell of a
// spreadsheet does. CLIP has no text to type.
bool MainFrame::TypeIntoSheet(const wxKeyEvent& event)
{
    const wxPGProperty* property = m_grid->GetSelection();
    const wxUniChar c = event.GetUnicodeKey();
    // Windows reports AltGr, which types "@" on a German keyboard, as Ctrl and Alt together.
    const int modifiers = event.GetModifiers() & ~wxMOD_SHIFT;
    const bool typing = modifiers == wxMOD_NONE || modifiers == (wxMOD_CONTROL | wxMOD_ALT);
    if ( !property || property->IsCategory() || IsSetting(property->GetName(), SettingKind::Flag) ||
         m_grid->IsEditorFocused() || !typing || c == WXK_NONE || c < 0x20 || c == 0x7F )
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
    if ( inSheet && key == WXK_SPACE && event.GetModifiers() == wxMOD_NONE && ToggleCheck() )
        return;
    // F4 opens the list of incoming numbers as its button does: the sheet's own binding of F4
    // does not reach the button here.
    if ( key == WXK_F4 && inSheet && event.GetModifiers() == wxMOD_NONE && m_grid->GetSelection() &&
         IsSetting(m_grid->GetSelection()->GetName(), SettingKind::Numbers) )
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

// Typing in the list finds a group, as a person looking for "Fax 12" types it: the first row from
// the current one on whose label has a word that starts with what was typed, without regard to
// case. Space is part of such a search; on its own it selects the current row, as in the system's
// lists. Neither goes into the sheet, which only Enter and the mouse do: both toolkits took Space
// for Enter, and the rest of "Fax 12" was typed into the controller.
void MainFrame::OnListChar(wxKeyEvent& event)
{
    const wxUniChar c = event.GetUnicodeKey();
    const int modifiers = event.GetModifiers() & ~wxMOD_SHIFT;
    if ( modifiers != wxMOD_NONE || c == WXK_NONE || c < 0x20 || c == 0x7F )
        event.Skip();
    else if ( c != ' ' ) // taken as it went down
        TypeInList(c);
}

void MainFrame::TypeInList(wxUniChar c)
{
    // A pause ends a search: the next character starts a new one.
    const int64_t now = wxGetLocalTimeMillis().GetValue();
    if ( now - m_typedInListAt > 1000 )
        m_typedInList.clear();
    m_typedInListAt = now;
    if ( c == ' ' && m_typedInList.empty() )
    {
        if ( m_current >= 0 && m_current < m_list->GetItemCount() )
            SelectRow(m_current);
        return;
    }
    const bool wasFound = m_typedInList.empty() || FindGroup(m_typedInList, std::max(m_current, 0)) >= 0;
    m_typedInList += c;
    const long row = FindGroup(m_typedInList, std::max(m_current, 0));
    if ( row < 0 )
    {
        if ( wasFound )
            wxBell(); // once for a search that found nothing, not for every character after
        return;
    }
    if ( row != m_current )
        SelectRow(row);
}

long MainFrame::FindGroup(const wxString& typed, long from) const
{
    const long count = m_list->GetItemCount();
    const wxString wanted = typed.Lower();
    for ( long step = 0; step < count; ++step )
    {
        const long row = (from + step) % count;
        const wxString label = m_list->GetItemText(row).Lower();
        for ( size_t at = label.find(wanted); at != wxString::npos; at = label.find(wanted, at + 1) )
            if ( at == 0 || label[at - 1] == ' ' )
                return row;
    }
    return -1;
}

// A double click on a row, or Enter on it, goes on to edit it: its first setting.
void MainFrame::OnListActivated(wxListEvent&)
{
    EnterSheet(kSettings[0].name);
}
