// The GTK side of keys.h.
#include "keys.h"

#include <wx/menuitem.h>

#include <gtk/gtk.h>

namespace
{

guint KeyvalOf(int code)
{
    switch ( code )
    {
        case WXK_INSERT: return GDK_KEY_Insert;
        case WXK_DELETE: return GDK_KEY_Delete;
        case WXK_UP: return GDK_KEY_Up;
        case WXK_DOWN: return GDK_KEY_Down;
        default: return gdk_unicode_to_keyval(guint32(code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code));
    }
}

} // namespace

// As GTK draws the key in a menu: the words its accelerator labels use.
wxString KeyLabel(const wxAcceleratorEntry& key)
{
    int modifiers = 0;
    if ( key.GetFlags() & wxACCEL_CTRL )
        modifiers |= GDK_CONTROL_MASK;
    if ( key.GetFlags() & wxACCEL_ALT )
        modifiers |= GDK_MOD1_MASK;
    if ( key.GetFlags() & wxACCEL_SHIFT )
        modifiers |= GDK_SHIFT_MASK;
    gchar* label = gtk_accelerator_get_label(KeyvalOf(key.GetKeyCode()), GdkModifierType(modifiers));
    const wxString text = wxString::FromUTF8(label);
    g_free(label);
    return text;
}

// GTK draws the accelerator that the item was given, found as its own label finds it.
wxString DrawnKey(wxMenuItem* item)
{
    GtkAccelKey* found = nullptr;
    GList* closures = gtk_widget_list_accel_closures(item->GetMenuItem());
    for ( GList* l = closures; l && !found; l = l->next )
    {
        auto* closure = static_cast<GClosure*>(l->data);
        found = gtk_accel_group_find(
            gtk_accel_group_from_accel_closure(closure),
            [](GtkAccelKey*, GClosure* c, gpointer wanted) -> gboolean { return c == wanted; }, closure);
    }
    g_list_free(closures);
    if ( !found )
        return wxString();
    gchar* label = gtk_accelerator_get_label(found->accel_key, found->accel_mods);
    const wxString text = wxString::FromUTF8(label);
    g_free(label);
    return text;
}
