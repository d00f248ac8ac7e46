#include "tooltips.h"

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
// tips are also switched off as a whole, which hides a shown one at once.
TooltipsAway::TooltipsAway(wxWindow* window)
{
    if ( !window )
        return;
    Collect(window, &m_tips);
    SwitchTooltips(false);
    for ( auto& tip : m_tips )
        tip.first->UnsetToolTip();
}

TooltipsAway::~TooltipsAway()
{
    SwitchTooltips(true);
    for ( auto& tip : m_tips )
        if ( tip.first )
            tip.first->SetToolTip(tip.second);
}
