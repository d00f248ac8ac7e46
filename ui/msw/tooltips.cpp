// The Windows side of SwitchTooltips (tooltips.h).
#include "tooltips.h"

#include <wx/tooltip.h>

void SwitchTooltips(bool on)
{
    wxToolTip::Enable(on);
}
