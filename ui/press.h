#ifndef REVIDEVED_UI_PRESS_H
#define REVIDEVED_UI_PRESS_H

#include <wx/event.h>
#include <wx/utils.h>
#include <wx/window.h>

// A key that does what a button does: a click, as the button itself would deliver it. A button
// that is disabled, or missing, beeps instead.
inline void PressButton(wxWindow* button)
{
    if ( !button || !button->IsEnabled() )
    {
        wxBell();
        return;
    }
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

#endif
