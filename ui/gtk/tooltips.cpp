// The GTK side of SwitchTooltips (tooltips.h).
#include "tooltips.h"

// GTK 3 ignores the setting that the toolkit's switch sets ("gtk-enable-tooltips"), and warns of it.
void SwitchTooltips(bool) {}
