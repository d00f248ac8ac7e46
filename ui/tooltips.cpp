#include "tooltips.h"

#include <wx/tooltip.h>

namespace
{

void Collect(wxWindow* window, std::vector<std::pair<wxWeakRef<wxWindow>, wxString>>* tips)
{
    if ( window->GetToolTip() )
        tips->emplace_back(window, window->GetToolTipText());
    for ( wxWindow* child : window->GetChildren() )
        if ( !child->IsTopLevel() )
            Collect(child, tips);
}

} // namespace

// Each tooltip is taken off its control: GTK hides a tip whose control no longer has one. Windows'
// tip is also switched off as a whole, which hides it at once (GTK 3 ignores that switch).
TooltipsAway::TooltipsAway(wxWindow* window)
{
    if ( !window )
        return;
    Collect(window, &m_tips);
#ifndef __WXGTK__
    wxToolTip::Enable(false);
#endif
    for ( auto& tip : m_tips )
        tip.first->UnsetToolTip();
}

TooltipsAway::~TooltipsAway()
{
#ifndef __WXGTK__
    wxToolTip::Enable(true);
#endif
    for ( auto& tip : m_tips )
        if ( tip.first )
            tip.first->SetToolTip(tip.second);
}
