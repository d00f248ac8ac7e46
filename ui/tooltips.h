#ifndef REVIDEVED_UI_TOOLTIPS_H
#define REVIDEVED_UI_TOOLTIPS_H

#include <wx/string.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <utility>
#include <vector>

// While it lives, the window's tooltips are gone, one that is shown now too; then they come back.
// For a dialog the window opens: a tooltip shown as the dialog opened stayed drawn over it.
class TooltipsAway
{
public:
    explicit TooltipsAway(wxWindow* window);
    ~TooltipsAway();
    TooltipsAway(const TooltipsAway&) = delete;
    TooltipsAway& operator=(const TooltipsAway&) = delete;

private:
    std::vector<std::pair<wxWeakRef<wxWindow>, wxString>> m_tips;
};

// Switches every tooltip of the program on or off at once, where the system has such a switch and
// honours it: on Windows it hides a tip that is shown at once; GTK 3 ignores its own, so a no-op
// there.
void SwitchTooltips(bool on);

#endif
