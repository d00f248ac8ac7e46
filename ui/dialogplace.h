#ifndef REVIDEVED_UI_DIALOGPLACE_H
#define REVIDEVED_UI_DIALOGPLACE_H

#include <wx/gdicmn.h>

// Where a dialog of `size` that edits one of the sheet's settings goes, on the `screen`'s work
// area: beside the `window`, right of it or else left of it, so that the window stays in view;
// where the screen has room on neither side (a window of 650 pixels on a screen 1024 wide), at the
// screen's right edge, over the window's right side, the sheet, so that the list of groups on its
// left stays in view. Its top is at `top`, the setting's row, as far as the screen lets it.
wxPoint PlaceBesideWindow(const wxRect& window, const wxSize& size, int top, const wxRect& screen);

#endif
