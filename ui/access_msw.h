#ifndef REVIDEVED_UI_ACCESS_MSW_H
#define REVIDEVED_UI_ACCESS_MSW_H

#include <wx/infobar.h> // a name for another class where the bar is not native

#include <vector>

class wxPropertyGrid;
class wxWindow;

// Makes the window readable by Windows screen readers (MSAA): the picture buttons are named by
// their tooltips, the self-drawn sheet tells its settings one by one, and the bar's close button
// gets a name. Called once, with the window's controls built.
void AttachAccessibility(wxPropertyGrid* grid, const std::vector<wxWindow*>& buttons, wxInfoBar* notice);

#endif
