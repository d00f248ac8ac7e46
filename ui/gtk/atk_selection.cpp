// The list and the sheet to ATK: which of their items is selected, and selecting one.
#include "atk_items.h"

using namespace screenreader::atk;

extern "C" {

static gboolean revideved_container_add_selection(AtkSelection* selection, gint i)
{
    Items* items = ItemsOf(selection);
    if ( !items || !items->Valid(i) )
        return FALSE;
    items->Select(i);
    return TRUE;
}

// A row or a setting is always selected while there is one: there is nothing to clear.
static gboolean revideved_container_clear_selection(AtkSelection*) { return FALSE; }

static AtkObject* revideved_container_ref_selection(AtkSelection* selection, gint i)
{
    Items* items = ItemsOf(selection);
    if ( !items || i != 0 || !items->Valid(items->Current()) )
        return nullptr;
    return ATK_OBJECT(g_object_ref(items->m_items[size_t(items->Current())]));
}

static gint revideved_container_get_selection_count(AtkSelection* selection)
{
    Items* items = ItemsOf(selection);
    return items && items->Valid(items->Current()) ? 1 : 0;
}

static gboolean revideved_container_is_child_selected(AtkSelection* selection, gint i)
{
    Items* items = ItemsOf(selection);
    return items && i >= 0 && i == items->Current();
}

void revideved_container_selection_init(AtkSelectionIface* iface)
{
    iface->add_selection = revideved_container_add_selection;
    iface->clear_selection = revideved_container_clear_selection;
    iface->ref_selection = revideved_container_ref_selection;
    iface->get_selection_count = revideved_container_get_selection_count;
    iface->is_child_selected = revideved_container_is_child_selected;
}

} // extern "C"
