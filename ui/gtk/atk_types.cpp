// The GObject types that stand for the list and the sheet, and for their items, to ATK: what each
// is as an AtkObject (its children, name, description and states). What they do for the other ATK
// interfaces is in a file for each: atk_selection.cpp, atk_component.cpp, atk_value.cpp,
// atk_action.cpp and atk_text.cpp.
#include "atk_items.h"

using namespace screenreader::atk;

extern "C" {

// What the window says of a command: a notification of no place, which readers speak as it shows.
struct RevSaying
{
    AtkObject parent;
};
struct RevSayingClass
{
    AtkObjectClass parent_class;
};
// The macro ties the two structs to the `_init` and `_class_init` functions of the same prefix
// further down, and defines the `_parent_class` pointer that overrides use to reach the base type.
G_DEFINE_TYPE(RevSaying, revideved_saying, ATK_TYPE_OBJECT)

G_DEFINE_TYPE_WITH_CODE(RevContainer, revideved_container, GTK_TYPE_CONTAINER_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, revideved_container_selection_init))

G_DEFINE_TYPE_WITH_CODE(RevItem, revideved_item, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, revideved_item_component_init))

typedef RevItem RevNumber;
typedef RevItemClass RevNumberClass;
// A number, a check box and a text use the item's own structs, so the casts to RevItem in ItemOf
// and Items::Sync hold for them too. Deriving from the item type gives them its name, states and
// place on the screen; only the extra interface is new. A field added for one of them would need a
// struct of its own that starts with RevItem.
G_DEFINE_TYPE_WITH_CODE(RevNumber, revideved_number, revideved_item_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, revideved_number_value_init))

typedef RevItem RevCheck;
typedef RevItemClass RevCheckClass;
G_DEFINE_TYPE_WITH_CODE(RevCheck, revideved_check, revideved_item_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, revideved_check_action_init))

typedef RevItem RevText;
typedef RevItemClass RevTextClass;
G_DEFINE_TYPE_WITH_CODE(RevText, revideved_text, revideved_item_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, revideved_text_text_init)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, revideved_text_editable_init))

// --- the control: its items first, then any widget the toolkit put inside (an open editor) ---
static gint revideved_container_get_n_children(AtkObject* object)
{
    const gint widgets = ATK_OBJECT_CLASS(revideved_container_parent_class)->get_n_children(object);
    Items* items = ItemsOf(object);
    // Counts the item objects that exist, not Count(): the control may have changed since the last
    // Sync, and this number has to agree with what ref_child can hand out.
    return widgets + (items ? gint(items->m_items.size()) : 0);
}

static AtkObject* revideved_container_ref_child(AtkObject* object, gint i)
{
    Items* items = ItemsOf(object);
    const gint own = items ? gint(items->m_items.size()) : 0;
    // The caller gets a reference of its own, so the object outlives its removal by Sync or Renew
    // if a reader still holds it.
    if ( i >= 0 && i < own )
        return ATK_OBJECT(g_object_ref(items->m_items[size_t(i)]));
    // Indexes after the items belong to the base type, which counts from 0: with 5 items, child 6
    // here is its child 1. The order must match the count above and the item indexes that
    // get_index_in_parent reports.
    return ATK_OBJECT_CLASS(revideved_container_parent_class)->ref_child(object, i - own);
}

// Null until Items::Container fills it in, and null again after Items::Gone, while a reader may
// still hold the object. ItemsOf gives null in both cases, and only the base type's children
// remain.
static void revideved_container_init(RevContainer* self) { self->items = nullptr; }

static void revideved_container_class_init(RevContainerClass* klass)
{
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = revideved_container_get_n_children;
    atk->ref_child = revideved_container_ref_child;
}

// --- what the window says --------------------------------------------------------------------------
// Readers pass over an object without states, as one that is gone.
static AtkStateSet* revideved_saying_ref_state_set(AtkObject*)
{
    // A fresh set each time, which the caller owns.
    AtkStateSet* states = atk_state_set_new();
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    atk_state_set_add_state(states, ATK_STATE_SHOWING);
    return states;
}

static void revideved_saying_init(RevSaying*) {}

static void revideved_saying_class_init(RevSayingClass* klass)
{
    ATK_OBJECT_CLASS(klass)->ref_state_set = revideved_saying_ref_state_set;
}

// --- an item: a row of the list, or a setting of the sheet ---------------------------------------
static const gchar* revideved_item_get_name(AtkObject* object)
{
    RevItem* self = reinterpret_cast<RevItem*>(object);
    int i;
    // ATK's caller does not free the name, so the object keeps it, and it stays valid until the
    // next call replaces it. The label is read afresh each time, not taken from m_labels, which
    // serve Sync to find changes. An item that has gone still answers with its last name.
    if ( Items* items = ItemOf(object, &i) )
    {
        g_free(self->name);
        self->name = Utf8(items->Label(i));
    }
    return self->name;
}

static const gchar* revideved_item_get_description(AtkObject* object)
{
    RevItem* self = reinterpret_cast<RevItem*>(object);
    int i;
    if ( Items* items = ItemOf(object, &i) )
    {
        g_free(self->description);
        const wxString value = items->Value(i);
        // An empty value becomes no description at all, as for a category. The cached string is
        // kept and replaced as the name is.
        self->description = value.empty() ? nullptr : Utf8(value);
    }
    return self->description;
}

static gint revideved_item_get_index_in_parent(AtkObject* object)
{
    int i;
    // The item's index serves as its child index unchanged because the container puts its items
    // before any widgets.
    return ItemOf(object, &i) ? i : -1;
}

static AtkStateSet* revideved_item_ref_state_set(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    int i;
    Items* items = ItemOf(object, &i);
    // Reached when Sync or Renew has dropped the item, when the control is destroyed, or when the
    // control has shrunk and Sync has yet to run. Defunct is then the only state, and `items` must
    // not be used.
    if ( !items )
    {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    atk_state_set_add_state(states, ATK_STATE_ENABLED);
    atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE);
    atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    // This follows the whole control, not the scrolling: an item scrolled out of view still counts
    // as showing.
    if ( gtk_widget_get_mapped(items->m_widget) )
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if ( i == items->Current() )
    {
        atk_state_set_add_state(states, ATK_STATE_SELECTED);
        // The same test as in AnnounceCurrent, so the states read here agree with the changes
        // signalled there. Only the current item can be focused, and only while the control has
        // the focus.
        if ( gtk_widget_has_focus(items->m_widget) )
            atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    switch ( items->KindOf(i) )
    {
        case Kind::Check:
            atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
            if ( items->Checked(i) )
                atk_state_set_add_state(states, ATK_STATE_CHECKED);
            break;
        case Kind::Text:
            atk_state_set_add_state(states, ATK_STATE_EDITABLE);
            atk_state_set_add_state(states, ATK_STATE_SINGLE_LINE);
            break;
        case Kind::Row:
        case Kind::Heading:
        case Kind::Number:
            break;
    }
    return states;
}

static void revideved_item_finalize(GObject* object)
{
    RevItem* self = reinterpret_cast<RevItem*>(object);
    // Either string may still be null, which g_free accepts. `items` is not freed: AllItems owns
    // it, and it outlives each item.
    g_free(self->name);
    g_free(self->description);
    G_OBJECT_CLASS(revideved_item_parent_class)->finalize(object);
}

static void revideved_item_init(RevItem* self)
{
    self->items = nullptr;
    // No valid index is negative, so ItemOf gives null until Sync has set both fields. Sync, Renew
    // and Gone put -1 back when they let the item go.
    self->index = -1;
    self->name = nullptr;
    self->description = nullptr;
}

static void revideved_item_class_init(RevItemClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = revideved_item_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_name = revideved_item_get_name;
    atk->get_description = revideved_item_get_description;
    atk->get_index_in_parent = revideved_item_get_index_in_parent;
    // The number, check box and text classes start as copies of this one, so they inherit these
    // four functions with empty class inits of their own.
    atk->ref_state_set = revideved_item_ref_state_set;
}

// --- a number, a check box, a text: items, with what their interfaces add -----------------------
static void revideved_number_init(RevNumber*) {}
static void revideved_number_class_init(RevNumberClass*) {}
static void revideved_check_init(RevCheck*) {}
static void revideved_check_class_init(RevCheckClass*) {}
static void revideved_text_init(RevText*) {}
static void revideved_text_class_init(RevTextClass*) {}

} // extern "C"

namespace screenreader::atk
{

// Sync asks for this once, when it makes the item. A GObject keeps its type, so an item whose kind
// changes has to be dropped by Renew and made again.
GType ItemType(Kind kind)
{
    switch ( kind )
    {
        case Kind::Number: return revideved_number_get_type();
        case Kind::Check: return revideved_check_get_type();
        case Kind::Text: return revideved_text_get_type();
        case Kind::Row:
        case Kind::Heading: break;
    }
    // A row and a heading add no interface, so both are the plain item type and differ only in
    // role.
    return revideved_item_get_type();
}

// Goes with ItemType: the role tells a reader what to expect, the type supplies the interface for
// it. A "long" setting is Kind::Number, so it becomes a spin button with AtkValue.
AtkRole ItemRole(Kind kind)
{
    switch ( kind )
    {
        case Kind::Number: return ATK_ROLE_SPIN_BUTTON;
        case Kind::Check: return ATK_ROLE_CHECK_BOX;
        case Kind::Text: return ATK_ROLE_ENTRY;
        case Kind::Heading: return ATK_ROLE_HEADING;
        case Kind::Row: break;
    }
    return ATK_ROLE_LIST_ITEM;
}

} // namespace screenreader::atk
