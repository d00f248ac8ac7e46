// A check box to ATK: the action that turns it.
#include "atk_items.h"

using namespace screenreader::atk;

extern "C" {

// `n` must be 0, the one action counted and named below. An item that has gone gives FALSE without
// touching the control, and so does a change that Toggle could not make.
static gboolean revideved_check_do_action(AtkAction* action, gint n)
{
    int i;
    Items* items = ItemOf(action, &i);
    return n == 0 && items && items->Toggle(i);
}

static gint revideved_check_get_n_actions(AtkAction*) { return 1; }
static const gchar* revideved_check_get_name(AtkAction*, gint n) { return n == 0 ? "toggle" : nullptr; }

void revideved_check_action_init(AtkActionIface* iface)
{
    iface->do_action = revideved_check_do_action;
    iface->get_n_actions = revideved_check_get_n_actions;
    iface->get_name = revideved_check_get_name;
}

} // extern "C"
