// The X side of a lost display: the only unit that knows GDK and Xlib.
#include "displayloss.h"

#include <gdk/gdk.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <cstdio>
#include <unistd.h>

#ifdef GDK_WINDOWING_X11
namespace
{

bool (*g_save)(bool thorough) = nullptr;
int g_entered = 0;

// Xlib calls this when the connection is gone, from inside whatever X call found it so, and ends
// the process itself should this return. A use of X inside the save would find the same dead
// connection and come back here, from inside the first call: that second call saves without the
// extras of the first and ends the process before the first goes on.
int OnDisplayLost(Display*)
{
    ++g_entered;
    if ( g_entered > 2 )
        _exit(1);
    // A save that fails says why in its own line, which names the file: that line is the last word.
    const bool saved = g_save && g_save(g_entered == 1);
    std::fflush(stderr);
    _exit(saved ? 0 : 1);
}

} // namespace
#endif

void EndOnDisplayLoss(bool (*save)(bool thorough))
{
#ifdef GDK_WINDOWING_X11
    GdkDisplay* display = gdk_display_get_default();
    if ( !display || !GDK_IS_X11_DISPLAY(display) )
        return;
    g_save = save;
    // Replaces GDK's own handler, which the opening of its display installed and which ends the
    // process without a word.
    XSetIOErrorHandler(&OnDisplayLost);
#else
    (void)save;
#endif
}
