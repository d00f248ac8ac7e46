// The window from the keyboard alone: Tab into the sheet and out of it again, keys for the four
// commands, and focus that never rests on a control that has just been disabled.
#include "mainframe.h"

#include "grouplistctrl.h"

#include <wx/bmpbuttn.h>
#include <wx/propgrid/propgrid.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{

// A click, as the button itself would deliver it.
void Press(wxWindow* button)
{
    if ( !button->IsEnabled() )
    {
        wxBell();
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

} // namespace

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
            next->SetFocusFromKbd();
            return;
        }
    }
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
    // F4 opens the list of incoming numbers as its button does: the sheet's own binding of F4
    // does not reach the button here.
    if ( key == WXK_F4 && inSheet && event.GetModifiers() == wxMOD_NONE && m_grid->GetSelection() &&
         m_grid->GetSelection()->GetName() == "inbound" )
    {
        CallAfter([this] {
            if ( wxWindow* button = m_grid->GetEditorControlSecondary() )
                Press(button);
        });
        return;
    }
    // Alt+Up and Alt+Down move the group, except in the sheet, where they belong to its editors.
    if ( event.GetModifiers() == wxMOD_ALT && (key == WXK_UP || key == WXK_DOWN) && !inSheet )
    {
        Press(key == WXK_UP ? m_upButton : m_downButton);
        return;
    }
    event.Skip();
}

void MainFrame::OnListKeyDown(wxListEvent& event)
{
    switch ( event.GetKeyCode() )
    {
        case WXK_INSERT:
        case WXK_NUMPAD_INSERT:
            Press(m_addButton);
            break;
        case WXK_DELETE:
        case WXK_NUMPAD_DELETE:
            Press(m_deleteButton);
            break;
        default:
            event.Skip();
    }
}
