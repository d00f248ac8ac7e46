// An item to ATK: where it is on the screen.
#include "atk_items.h"

using namespace screenreader::atk;

extern "C" {

static void revideved_item_get_extents(AtkComponent* component, gint* x, gint* y, gint* width,
                                       gint* height, AtkCoordType coords)
{
    *x = *y = *width = *height = -1;
    int i;
    Items* items = ItemOf(component, &i);
    wxRect rect;
    if ( !items || !items->ScreenRect(i, &rect) )
        return;
    *x = rect.x;
    *y = rect.y;
    *width = rect.width;
    *height = rect.height;
    if ( coords == ATK_XY_SCREEN )
        return;
    // The others count from the toplevel window's or the control's own corner.
    AtkObject* from = coords == ATK_XY_PARENT ? items->m_container : nullptr;
    gint fx = 0, fy = 0, fw = 0, fh = 0;
    if ( from )
        atk_component_get_extents(ATK_COMPONENT(from), &fx, &fy, &fw, &fh, ATK_XY_SCREEN);
    else if ( GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(items->m_widget)) )
        gdk_window_get_origin(top, &fx, &fy);
    *x -= fx;
    *y -= fy;
}

void revideved_item_component_init(AtkComponentIface* iface)
{
    iface->get_extents = revideved_item_get_extents;
}

} // extern "C"
