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

#endif
