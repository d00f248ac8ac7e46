/* Asks a window to close the way a user's close button does. Usage: wm_close --direct|--net WINDOW-ID
 * --direct: the WM_DELETE_WINDOW message that a window manager sends, for a server without one.
 * --net: _NET_CLOSE_WINDOW to the root window, the request that pagers and panels send to the
 * window manager, which then asks the window itself. */
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if ( argc != 3 || (strcmp(argv[1], "--direct") != 0 && strcmp(argv[1], "--net") != 0) )
    {
        fprintf(stderr, "usage: %s --direct|--net WINDOW-ID\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if ( !display )
    {
        fprintf(stderr, "cannot open the display\n");
        return 1;
    }
    const Window window = (Window)strtoul(argv[2], NULL, 0);
    XEvent event = { 0 };
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.format = 32;
    if ( strcmp(argv[1], "--direct") == 0 )
    {
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    else
    {
        event.xclient.message_type = XInternAtom(display, "_NET_CLOSE_WINDOW", False);
        event.xclient.data.l[0] = CurrentTime;
        event.xclient.data.l[1] = 2; /* from a pager: a direct request of the user */
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureNotifyMask | SubstructureRedirectMask, &event);
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
