#include "dialogplace.h"

#include <algorithm>

wxPoint PlaceBesideWindow(const wxRect& window, const wxSize& size, int top,
                          const wxRect& screen)
{
    const int screenEnd = screen.x + screen.width;
    int left;
    if ( window.x + window.width + size.x <= screenEnd )
        left = window.x + window.width;
    else if ( window.x - size.x >= screen.x )
        left = window.x - size.x;
    else
        // At the screen's right edge: the sheet is the window's right side, the list its left.
        left = std::max(screen.x, screenEnd - size.x);
    top = std::max(screen.y, std::min(top, screen.y + screen.height - size.y));
    return wxPoint(left, top);
}
