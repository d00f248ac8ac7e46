// What a screen reader learns about the window on GTK. The toolkit draws the list and the property
// sheet itself, on a plain drawing widget (wxPizza) that GTK describes as one nameless panel; here
// each of the two gets an ATK object of its own whose children are the rows and the settings.
//
// GTK asks a widget for its accessible through its class, and every window of the toolkit shares
// the one class. Its get_accessible is replaced by one that answers with our object for the two
// widgets marked here and hands every other widget to the function it replaced: the other
// windows keep what GTK gives them, and ours never get the generic panel first.
#include "access.h"

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/tooltip.h>
#include <wx/utils.h>
#include <wx/gdicmn.h>
#include <wx/window.h>

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>
#include <vector>

namespace
{

enum class Kind { Row, Heading, Number, Check, Text };

// One of the two controls as a row of items: what they are called and hold, which is current.
class Items
{
public:
    Items(GtkWidget* widget, const wxString& name, AtkRole role)
        : m_widget(widget), m_name(name.utf8_str()), m_role(role) {}
    virtual ~Items() = default;

    virtual int Count() const = 0;
    virtual wxString Label(int i) const = 0;
    virtual int Current() const = 0;
    virtual void Select(int i) = 0;
    virtual Kind KindOf(int i) const = 0;
    virtual wxString Value(int) const { return wxString(); }
    virtual double Number(int) const { return 0; }
    virtual bool Range(int, double*, double*) const { return false; }
    virtual bool Checked(int) const { return false; }
    virtual bool SetNumber(int, double) { return false; }
    virtual bool SetText(int, const wxString&) { return false; }
    virtual bool Toggle(int) { return false; }
    // Where the item is on the screen, for readers that show or follow it.
    virtual bool ScreenRect(int i, wxRect* rect) const = 0;

    bool Alive() const { return m_widget != nullptr; }
    bool Valid(int i) const { return Alive() && i >= 0 && i < int(m_items.size()) && i < Count(); }
    AtkObject* Container();
    void Sync(bool quiet = false);
    void Renew(int from);
    void AnnounceCurrent(bool focusArrived);
    void Gone();

    GtkWidget* m_widget;
    std::string m_name;
    AtkRole m_role;
    AtkObject* m_container = nullptr; // made when GTK first asks for it
    std::vector<AtkObject*> m_items;  // our references
    std::vector<wxString> m_labels, m_values;
    int m_announced = -1;
};

// Kept for the program's life: an item that a screen reader still holds may ask after the window
// is gone, and must find out that it is.
std::vector<std::unique_ptr<Items>>& AllItems()
{
    static std::vector<std::unique_ptr<Items>> all;
    return all;
}

GQuark ItemsQuark() { return g_quark_from_static_string("revideved-items"); }
GQuark OwnerQuark() { return g_quark_from_static_string("revideved-owner"); }
GQuark CloseNameQuark() { return g_quark_from_static_string("revideved-close-name"); }
GQuark SayingQuark() { return g_quark_from_static_string("revideved-saying"); }
GQuark OriginalQuark() { return g_quark_from_static_string("revideved-original-get-accessible"); }

} // namespace

// --- the GObject types ------------------------------------------------------------------------
extern "C" {

struct RevContainer
{
    GtkContainerAccessible parent;
    Items* items;
};
struct RevContainerClass
{
    GtkContainerAccessibleClass parent_class;
};

struct RevItem
{
    AtkObject parent;
    Items* items;
    int index;
    gchar* name;
    gchar* description;
};
struct RevItemClass
{
    AtkObjectClass parent_class;
};

// What the window says of a command: a notification of no place, which readers speak as it shows.
struct RevSaying
{
    AtkObject parent;
};
struct RevSayingClass
{
    AtkObjectClass parent_class;
};
G_DEFINE_TYPE(RevSaying, revideved_saying, ATK_TYPE_OBJECT)

static void revideved_container_selection_init(AtkSelectionIface* iface);
G_DEFINE_TYPE_WITH_CODE(RevContainer, revideved_container, GTK_TYPE_CONTAINER_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, revideved_container_selection_init))

static void revideved_item_component_init(AtkComponentIface* iface);
G_DEFINE_TYPE_WITH_CODE(RevItem, revideved_item, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, revideved_item_component_init))

typedef RevItem RevNumber;
typedef RevItemClass RevNumberClass;
static void revideved_number_value_init(AtkValueIface* iface);
G_DEFINE_TYPE_WITH_CODE(RevNumber, revideved_number, revideved_item_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, revideved_number_value_init))

typedef RevItem RevCheck;
typedef RevItemClass RevCheckClass;
static void revideved_check_action_init(AtkActionIface* iface);
G_DEFINE_TYPE_WITH_CODE(RevCheck, revideved_check, revideved_item_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, revideved_check_action_init))

typedef RevItem RevText;
typedef RevItemClass RevTextClass;
static void revideved_text_text_init(AtkTextIface* iface);
static void revideved_text_editable_init(AtkEditableTextIface* iface);
G_DEFINE_TYPE_WITH_CODE(RevText, revideved_text, revideved_item_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, revideved_text_text_init)
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, revideved_text_editable_init))

} // extern "C"

namespace
{

Items* ItemsOf(gpointer object)
{
    Items* items = reinterpret_cast<RevContainer*>(object)->items;
    return items && items->Alive() ? items : nullptr;
}

// The item's Items and index while both still mean something, else null.
Items* ItemOf(gpointer object, int* index)
{
    RevItem* item = reinterpret_cast<RevItem*>(object);
    *index = item->index;
    return item->items && item->items->Valid(item->index) ? item->items : nullptr;
}

gchar* Utf8(const wxString& text) { return g_strdup(text.utf8_str()); }

} // namespace

extern "C" {

// --- the control: its items first, then any widget the toolkit put inside (an open editor) ---
static gint revideved_container_get_n_children(AtkObject* object)
{
    const gint widgets = ATK_OBJECT_CLASS(revideved_container_parent_class)->get_n_children(object);
    Items* items = ItemsOf(object);
    return widgets + (items ? gint(items->m_items.size()) : 0);
}

static AtkObject* revideved_container_ref_child(AtkObject* object, gint i)
{
    Items* items = ItemsOf(object);
    const gint own = items ? gint(items->m_items.size()) : 0;
    if ( i >= 0 && i < own )
        return ATK_OBJECT(g_object_ref(items->m_items[size_t(i)]));
    return ATK_OBJECT_CLASS(revideved_container_parent_class)->ref_child(object, i - own);
}

static void revideved_container_init(RevContainer* self) { self->items = nullptr; }

static void revideved_container_class_init(RevContainerClass* klass)
{
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    atk->get_n_children = revideved_container_get_n_children;
    atk->ref_child = revideved_container_ref_child;
}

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

static void revideved_container_selection_init(AtkSelectionIface* iface)
{
    iface->add_selection = revideved_container_add_selection;
    iface->clear_selection = revideved_container_clear_selection;
    iface->ref_selection = revideved_container_ref_selection;
    iface->get_selection_count = revideved_container_get_selection_count;
    iface->is_child_selected = revideved_container_is_child_selected;
}

// --- what the window says --------------------------------------------------------------------------
// Readers pass over an object without states, as one that is gone.
static AtkStateSet* revideved_saying_ref_state_set(AtkObject*)
{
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
        self->description = value.empty() ? nullptr : Utf8(value);
    }
    return self->description;
}

static gint revideved_item_get_index_in_parent(AtkObject* object)
{
    int i;
    return ItemOf(object, &i) ? i : -1;
}

static AtkStateSet* revideved_item_ref_state_set(AtkObject* object)
{
    AtkStateSet* states = atk_state_set_new();
    int i;
    Items* items = ItemOf(object, &i);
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
    if ( gtk_widget_get_mapped(items->m_widget) )
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    if ( i == items->Current() )
    {
        atk_state_set_add_state(states, ATK_STATE_SELECTED);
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
    g_free(self->name);
    g_free(self->description);
    G_OBJECT_CLASS(revideved_item_parent_class)->finalize(object);
}

static void revideved_item_init(RevItem* self)
{
    self->items = nullptr;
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
    atk->ref_state_set = revideved_item_ref_state_set;
}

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

static void revideved_item_component_init(AtkComponentIface* iface)
{
    iface->get_extents = revideved_item_get_extents;
}

// --- a number: its value and range --------------------------------------------------------------
static void revideved_number_init(RevNumber*) {}
static void revideved_number_class_init(RevNumberClass*) {}

static void revideved_number_get_value_and_text(AtkValue* value, gdouble* number, gchar** text)
{
    int i;
    Items* items = ItemOf(value, &i);
    if ( number )
        *number = items ? items->Number(i) : 0;
    if ( text )
        *text = items ? Utf8(items->Value(i)) : nullptr;
}

static AtkRange* revideved_number_get_range(AtkValue* value)
{
    int i;
    Items* items = ItemOf(value, &i);
    double min, max;
    return items && items->Range(i, &min, &max) ? atk_range_new(min, max, nullptr) : nullptr;
}

static gdouble revideved_number_get_increment(AtkValue*) { return 1; }

static void revideved_number_set_value(AtkValue* value, gdouble number)
{
    int i;
    if ( Items* items = ItemOf(value, &i) )
        items->SetNumber(i, number);
}

// The older calls, which some readers still use.
static void SetDouble(GValue* out, double number)
{
    g_value_init(out, G_TYPE_DOUBLE);
    g_value_set_double(out, number);
}

static void revideved_number_get_current_value(AtkValue* value, GValue* out)
{
    int i;
    Items* items = ItemOf(value, &i);
    SetDouble(out, items ? items->Number(i) : 0);
}

static void revideved_number_get_minimum_value(AtkValue* value, GValue* out)
{
    int i;
    Items* items = ItemOf(value, &i);
    double min = 0, max = 0;
    if ( items )
        items->Range(i, &min, &max);
    SetDouble(out, min);
}

static void revideved_number_get_maximum_value(AtkValue* value, GValue* out)
{
    int i;
    Items* items = ItemOf(value, &i);
    double min = 0, max = 0;
    if ( items )
        items->Range(i, &min, &max);
    SetDouble(out, max);
}

static void revideved_number_get_minimum_increment(AtkValue*, GValue* out) { SetDouble(out, 1); }

static gboolean revideved_number_set_current_value(AtkValue* value, const GValue* in)
{
    GValue number = G_VALUE_INIT;
    g_value_init(&number, G_TYPE_DOUBLE);
    if ( !g_value_transform(in, &number) )
        return FALSE;
    int i;
    Items* items = ItemOf(value, &i);
    return items && items->SetNumber(i, g_value_get_double(&number));
}

static void revideved_number_value_init(AtkValueIface* iface)
{
    iface->get_value_and_text = revideved_number_get_value_and_text;
    iface->get_range = revideved_number_get_range;
    iface->get_increment = revideved_number_get_increment;
    iface->set_value = revideved_number_set_value;
    iface->get_current_value = revideved_number_get_current_value;
    iface->get_minimum_value = revideved_number_get_minimum_value;
    iface->get_maximum_value = revideved_number_get_maximum_value;
    iface->get_minimum_increment = revideved_number_get_minimum_increment;
    iface->set_current_value = revideved_number_set_current_value;
}

// --- a check box: its state, and the action that turns it ---------------------------------------
static void revideved_check_init(RevCheck*) {}
static void revideved_check_class_init(RevCheckClass*) {}

static gboolean revideved_check_do_action(AtkAction* action, gint n)
{
    int i;
    Items* items = ItemOf(action, &i);
    return n == 0 && items && items->Toggle(i);
}

static gint revideved_check_get_n_actions(AtkAction*) { return 1; }
static const gchar* revideved_check_get_name(AtkAction*, gint n) { return n == 0 ? "toggle" : nullptr; }

static void revideved_check_action_init(AtkActionIface* iface)
{
    iface->do_action = revideved_check_do_action;
    iface->get_n_actions = revideved_check_get_n_actions;
    iface->get_name = revideved_check_get_name;
}

// --- a text: what it holds, and a way to replace it ----------------------------------------------
static void revideved_text_init(RevText*) {}
static void revideved_text_class_init(RevTextClass*) {}

static std::string TextOf(gpointer object)
{
    int i;
    Items* items = ItemOf(object, &i);
    return items ? std::string(items->Value(i).utf8_str()) : std::string();
}

static gchar* revideved_text_get_text(AtkText* text, gint start, gint end)
{
    const std::string all = TextOf(text);
    const glong length = g_utf8_strlen(all.c_str(), -1);
    if ( end < 0 || end > length )
        end = gint(length);
    if ( start < 0 )
        start = 0;
    if ( start > end )
        start = end;
    return g_utf8_substring(all.c_str(), start, end);
}

static gint revideved_text_get_character_count(AtkText* text)
{
    return gint(g_utf8_strlen(TextOf(text).c_str(), -1));
}

static gunichar revideved_text_get_character_at_offset(AtkText* text, gint offset)
{
    const std::string all = TextOf(text);
    if ( offset < 0 || offset >= g_utf8_strlen(all.c_str(), -1) )
        return 0;
    return g_utf8_get_char(g_utf8_offset_to_pointer(all.c_str(), offset));
}

static gint revideved_text_get_caret_offset(AtkText*) { return 0; }

// A value is one short line: a character is itself, anything larger is the whole value.
static gchar* revideved_text_get_string_at_offset(AtkText* text, gint offset, AtkTextGranularity granularity,
                                                  gint* start, gint* end)
{
    const std::string all = TextOf(text);
    const gint length = gint(g_utf8_strlen(all.c_str(), -1));
    if ( offset < 0 || offset > length )
    {
        *start = *end = -1;
        return nullptr;
    }
    if ( granularity == ATK_TEXT_GRANULARITY_CHAR )
    {
        *start = offset;
        *end = offset < length ? offset + 1 : offset;
        return g_utf8_substring(all.c_str(), *start, *end);
    }
    *start = 0;
    *end = length;
    return g_strdup(all.c_str());
}

static void revideved_text_text_init(AtkTextIface* iface)
{
    iface->get_text = revideved_text_get_text;
    iface->get_character_count = revideved_text_get_character_count;
    iface->get_character_at_offset = revideved_text_get_character_at_offset;
    iface->get_caret_offset = revideved_text_get_caret_offset;
    iface->get_string_at_offset = revideved_text_get_string_at_offset;
}

static void revideved_text_set_text_contents(AtkEditableText* text, const gchar* contents)
{
    int i;
    if ( Items* items = ItemOf(text, &i) )
        items->SetText(i, wxString::FromUTF8(contents ? contents : ""));
}

static void revideved_text_editable_init(AtkEditableTextIface* iface)
{
    iface->set_text_contents = revideved_text_set_text_contents;
}

} // extern "C"

namespace
{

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
    return revideved_item_get_type();
}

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

void Announce(AtkObject* object, const wxString& text)
{
    // The signal is as new as ATK 2.46; an older ATK still gets the name or description change.
    if ( object && g_signal_lookup("announcement", ATK_TYPE_OBJECT) )
        g_signal_emit_by_name(object, "announcement", static_cast<const char*>(text.utf8_str()));
}

AtkObject* Items::Container()
{
    if ( !m_container && Alive() )
    {
        m_container = ATK_OBJECT(g_object_new(revideved_container_get_type(), "widget", m_widget, nullptr));
        reinterpret_cast<RevContainer*>(m_container)->items = this;
        atk_object_initialize(m_container, m_widget);
        atk_object_set_name(m_container, m_name.c_str());
        atk_object_set_role(m_container, m_role);
        Sync(true);
    }
    return m_container;
}

// Brings the items in line with the control, telling a screen reader what changed; before one has
// asked for the control there is nobody to tell.
void Items::Sync(bool quiet)
{
    if ( !m_container || !Alive() )
        return;
    const int count = Count();
    while ( int(m_items.size()) < count )
    {
        const int i = int(m_items.size());
        const Kind kind = KindOf(i);
        AtkObject* item = ATK_OBJECT(g_object_new(ItemType(kind), nullptr));
        RevItem* own = reinterpret_cast<RevItem*>(item);
        own->items = this;
        own->index = i;
        atk_object_set_role(item, ItemRole(kind));
        atk_object_set_parent(item, m_container);
        m_items.push_back(item);
        m_labels.push_back(Label(i));
        m_values.push_back(Value(i));
        if ( !quiet )
            g_signal_emit_by_name(m_container, "children-changed::add", guint(i), item);
    }
    while ( int(m_items.size()) > count )
    {
        AtkObject* item = m_items.back();
        const int i = int(m_items.size()) - 1;
        m_items.pop_back();
        m_labels.pop_back();
        m_values.pop_back();
        reinterpret_cast<RevItem*>(item)->index = -1;
        if ( !quiet )
            g_signal_emit_by_name(m_container, "children-changed::remove", guint(i), item);
        g_object_unref(item);
    }
    if ( m_announced >= count )
        m_announced = -1;
    for ( int i = 0; i < count; ++i )
    {
        const wxString label = Label(i);
        if ( label != m_labels[size_t(i)] )
        {
            m_labels[size_t(i)] = label;
            g_object_notify(G_OBJECT(m_items[size_t(i)]), "accessible-name");
        }
        const wxString value = Value(i);
        if ( value == m_values[size_t(i)] )
            continue;
        m_values[size_t(i)] = value;
        AtkObject* item = m_items[size_t(i)];
        g_object_notify(G_OBJECT(item), "accessible-description");
        switch ( KindOf(i) )
        {
            case Kind::Number:
                g_signal_emit_by_name(item, "value-changed", Number(i), static_cast<const char*>(value.utf8_str()));
                g_object_notify(G_OBJECT(item), "accessible-value");
                break;
            case Kind::Check:
                atk_object_notify_state_change(item, ATK_STATE_CHECKED, Checked(i));
                break;
            case Kind::Text:
            case Kind::Row:
            case Kind::Heading:
                break;
        }
    }
}

// The items from `from` on stand for other groups now, or none: they go, and new ones come with the
// next Sync. A reader that still holds one finds it gone, and the current row, even at the same
// index, is a new item that it announces; a relabelled one it would pass over.
void Items::Renew(int from)
{
    if ( !m_container || !Alive() )
        return;
    while ( int(m_items.size()) > std::max(from, 0) )
    {
        AtkObject* item = m_items.back();
        const int i = int(m_items.size()) - 1;
        m_items.pop_back();
        m_labels.pop_back();
        m_values.pop_back();
        reinterpret_cast<RevItem*>(item)->index = -1;
        g_signal_emit_by_name(m_container, "children-changed::remove", guint(i), item);
        g_object_unref(item);
    }
    if ( m_announced >= from )
        m_announced = -1;
}

// The current item, to a screen reader: selected, and focused when the control has the focus.
void Items::AnnounceCurrent(bool focusArrived)
{
    if ( !m_container || !Alive() )
        return;
    Sync();
    const int current = Current();
    AtkObject* item = Valid(current) ? m_items[size_t(current)] : nullptr;
    const bool focused = gtk_widget_has_focus(m_widget);
    if ( current != m_announced )
    {
        if ( Valid(m_announced) )
        {
            atk_object_notify_state_change(m_items[size_t(m_announced)], ATK_STATE_FOCUSED, FALSE);
            atk_object_notify_state_change(m_items[size_t(m_announced)], ATK_STATE_SELECTED, FALSE);
        }
        m_announced = current;
        if ( item )
            atk_object_notify_state_change(item, ATK_STATE_SELECTED, TRUE);
        g_signal_emit_by_name(m_container, "selection-changed");
    }
    else if ( !focusArrived )
        return;
    if ( item && focused )
    {
        g_signal_emit_by_name(m_container, "active-descendant-changed", item);
        atk_object_notify_state_change(item, ATK_STATE_FOCUSED, TRUE);
    }
}

void Items::Gone()
{
    m_widget = nullptr;
    for ( AtkObject* item : m_items )
    {
        reinterpret_cast<RevItem*>(item)->index = -1;
        g_object_unref(item);
    }
    m_items.clear();
    if ( m_container )
    {
        reinterpret_cast<RevContainer*>(m_container)->items = nullptr;
        g_object_unref(m_container);
        m_container = nullptr;
    }
}

// --- the class hook -------------------------------------------------------------------------------
using GetAccessible = AtkObject* (*)(GtkWidget*);

AtkObject* OwnAccessible(GtkWidget* widget)
{
    auto* items = static_cast<Items*>(g_object_get_qdata(G_OBJECT(widget), ItemsQuark()));
    if ( items && items->Alive() )
        return items->Container();
    for ( GType type = G_OBJECT_TYPE(widget); type; type = g_type_parent(type) )
        if ( gpointer original = g_type_get_qdata(type, OriginalQuark()) )
            return reinterpret_cast<GetAccessible>(original)(widget);
    return nullptr;
}

void HookClass(GtkWidget* widget)
{
    GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
    if ( klass->get_accessible == OwnAccessible )
        return;
    g_type_set_qdata(G_TYPE_FROM_CLASS(klass), OriginalQuark(), reinterpret_cast<gpointer>(klass->get_accessible));
    klass->get_accessible = OwnAccessible;
}

gboolean AnnounceWhenIdle(gpointer data)
{
    static_cast<Items*>(data)->AnnounceCurrent(true);
    return G_SOURCE_REMOVE;
}

void OnFocusChanged(GtkWidget* widget, GParamSpec*, gpointer data)
{
    auto* items = static_cast<Items*>(data);
    if ( !items->m_container )
        return;
    if ( gtk_widget_has_focus(widget) )
    {
        // After GTK's own focus report, which waits for the idle time too: the reader hears the
        // control first, then its current item.
        g_idle_add_full(G_PRIORITY_DEFAULT_IDLE + 10, AnnounceWhenIdle, items, nullptr);
    }
    else if ( items->Valid(items->Current()) )
        atk_object_notify_state_change(items->m_items[size_t(items->Current())], ATK_STATE_FOCUSED, FALSE);
}

void OnDestroy(GtkWidget*, gpointer data)
{
    static_cast<Items*>(data)->Gone();
}

// `owner` is the wx control, `widget` the GTK widget that takes its focus.
void Attach(wxWindow* owner, GtkWidget* widget, Items* items)
{
    AllItems().emplace_back(items);
    g_object_set_qdata(G_OBJECT(widget), ItemsQuark(), items);
    g_object_set_qdata(G_OBJECT(owner->GetHandle()), OwnerQuark(), items);
    g_signal_connect(widget, "notify::has-focus", G_CALLBACK(OnFocusChanged), items);
    g_signal_connect(widget, "destroy", G_CALLBACK(OnDestroy), items);
    HookClass(widget);
}

Items* Find(wxWindow* owner)
{
    if ( !owner || !owner->GetHandle() )
        return nullptr;
    auto* items = static_cast<Items*>(g_object_get_qdata(G_OBJECT(owner->GetHandle()), OwnerQuark()));
    return items && items->Alive() ? items : nullptr;
}

// --- the list ------------------------------------------------------------------------------------
class ListItems : public Items
{
public:
    ListItems(wxListCtrl* list, GtkWidget* widget, const wxString& name)
        : Items(widget, name, ATK_ROLE_LIST_BOX), m_list(list) {}

    int Count() const override { return m_list->GetItemCount(); }
    wxString Label(int i) const override { return m_list->GetItemText(i); }
    int Current() const override { return int(m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)); }
    Kind KindOf(int) const override { return Kind::Row; }

    bool ScreenRect(int i, wxRect* rect) const override
    {
        if ( !m_list->GetItemRect(i, *rect) )
            return false;
        rect->SetPosition(m_list->ClientToScreen(rect->GetPosition()));
        return true;
    }

    // As a click does: the list's own selection event tells the window.
    void Select(int i) override
    {
        m_list->SetItemState(i, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(i);
    }

private:
    wxListCtrl* m_list;
};

// --- the sheet ------------------------------------------------------------------------------------
class SheetItems : public Items
{
public:
    SheetItems(wxPropertyGrid* grid, GtkWidget* widget, const wxString& name, const wxString& refusal)
        : Items(widget, name, ATK_ROLE_PANEL), m_grid(grid), m_refusal(refusal)
    {
        // The category too: it is a row of its own, which the keyboard passes on the way.
        for ( wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_PROPERTIES | wxPG_ITERATE_CATEGORIES);
              !it.AtEnd(); ++it )
            m_properties.push_back(*it);
    }

    int Count() const override { return int(m_properties.size()); }
    wxString Label(int i) const override { return m_properties[size_t(i)]->GetLabel(); }
    wxString Value(int i) const override
    {
        const wxPGProperty* property = m_properties[size_t(i)];
        return property->IsCategory() ? wxString() : property->GetValueAsString();
    }

    int Current() const override
    {
        for ( size_t i = 0; i < m_properties.size(); ++i )
            if ( m_properties[i] == m_grid->GetSelection() )
                return int(i);
        return -1;
    }

    Kind KindOf(int i) const override
    {
        if ( m_properties[size_t(i)]->IsCategory() )
            return Kind::Heading;
        const wxString type = m_properties[size_t(i)]->GetValueType();
        if ( type == "long" )
            return Kind::Number;
        if ( type == "bool" )
            return Kind::Check;
        return Kind::Text;
    }

    void Select(int i) override
    {
        // Selecting from outside raises no event of the sheet's: tell the reader here.
        m_grid->SelectProperty(m_properties[size_t(i)], true);
        AnnounceCurrent(false);
    }

    bool ScreenRect(int i, wxRect* rect) const override
    {
        *rect = m_grid->GetPropertyRect(m_properties[size_t(i)], m_properties[size_t(i)]);
        int x, y;
        m_grid->CalcScrolledPosition(rect->x, rect->y, &x, &y);
        rect->SetPosition(m_grid->ClientToScreen(wxPoint(x, y)));
        return true;
    }

    double Number(int i) const override
    {
        const wxVariant value = m_properties[size_t(i)]->GetValue();
        return value.IsNull() ? 0 : double(value.GetLong());
    }

    bool Range(int i, double* min, double* max) const override
    {
        const wxVariant low = m_properties[size_t(i)]->GetAttribute(wxPG_ATTR_MIN);
        const wxVariant high = m_properties[size_t(i)]->GetAttribute(wxPG_ATTR_MAX);
        if ( low.IsNull() || high.IsNull() )
            return false;
        *min = double(low.GetLong());
        *max = double(high.GetLong());
        return true;
    }

    bool Checked(int i) const override
    {
        const wxVariant value = m_properties[size_t(i)]->GetValue();
        return !value.IsNull() && value.GetBool();
    }

    // Through the sheet's own checks and change events, as a value typed into its editor.
    bool SetNumber(int i, double number) override
    {
        // Out of its range it is refused as a typed one is, before the sheet sees it.
        double min, max;
        if ( !std::isfinite(number) || (Range(i, &min, &max) && (number < min || number > max)) )
        {
            wxBell();
            Refused(i);
            return false;
        }
        return Change(i, wxVariant(long(std::lround(number))));
    }

    bool SetText(int i, const wxString& text) override
    {
        wxPGProperty* property = m_properties[size_t(i)];
        if ( text == property->GetValueAsString() )
            return true;
        wxVariant value = property->GetValue();
        return property->StringToValue(value, text, wxPG_FULL_VALUE) && Change(i, value);
    }

    bool Toggle(int i) override { return Change(i, wxVariant(!Checked(i))); }

    // An editor open on the setting would otherwise still show, and then store, the old value.
    bool Change(int i, const wxVariant& value)
    {
        if ( !m_grid->ChangePropertyValue(m_properties[size_t(i)], value) )
            return false;
        if ( m_grid->GetSelection() == m_properties[size_t(i)] )
            m_grid->RefreshEditor();
        return true;
    }

    // An open editor is GTK's own entry or choice: it gets its setting's name.
    void NameEditor()
    {
        wxPGProperty* property = m_grid->GetSelection();
        if ( !property )
            return;
        if ( wxWindow* editor = m_grid->GetEditorControl() )
        {
            AtkObject* object = gtk_widget_get_accessible(editor->GetHandle());
            atk_object_set_name(object, property->GetLabel().utf8_str());
            atk_object_set_description(object, "");
        }
        if ( wxWindow* button = m_grid->GetEditorControlSecondary() )
            atk_object_set_name(gtk_widget_get_accessible(button->GetHandle()),
                                (property->GetLabel() + wxString::FromUTF8(" …")).utf8_str());
    }

    // `i` is the setting refused, or -1 for the one whose editor is open; `reason` says why, and
    // names the setting.
    void Refused(int i = -1, const wxString& reason = wxString())
    {
        const bool inEditor = i < 0;
        if ( inEditor )
            i = Current();
        const wxString text = !reason.empty() ? reason : Valid(i) ? Label(i) + ": " + m_refusal : m_refusal;
        AtkObject* target = Valid(i) ? m_items[size_t(i)] : m_container;
        wxWindow* editor = m_grid->GetEditorControl();
        if ( inEditor && editor )
        {
            target = gtk_widget_get_accessible(editor->GetHandle());
            atk_object_set_description(target, text.utf8_str());
        }
        Announce(target, text);
    }

private:
    wxPropertyGrid* m_grid;
    wxString m_refusal;
    std::vector<wxPGProperty*> m_properties;
};

SheetItems* FindSheet(wxPropertyGrid* grid) { return static_cast<SheetItems*>(Find(grid)); }

void NameButtons(GtkWidget* widget, gpointer name)
{
    // The bar has no buttons but the ones that close it: the toolkit's, and GTK's own, hidden.
    if ( GTK_IS_BUTTON(widget) )
        atk_object_set_name(gtk_widget_get_accessible(widget), static_cast<const char*>(name));
    else if ( GTK_IS_CONTAINER(widget) )
        gtk_container_forall(GTK_CONTAINER(widget), NameButtons, name);
}

} // namespace

namespace screenreader
{

void NameButton(wxWindow* button, const wxString& name)
{
    atk_object_set_name(gtk_widget_get_accessible(button->GetHandle()), name.utf8_str());
}

void NameControl(wxWindow* control, const wxString& name)
{
    // A list box is a tree view inside a scrolled window: the reader is on the tree view.
    atk_object_set_name(gtk_widget_get_accessible(control->GetConnectWidget()), name.utf8_str());
}

void ExposeList(wxListCtrl* list, const wxString& name)
{
    // The rows are drawn on the list's only inner window, which also takes its focus.
    const wxWindowList& children = list->GetChildren();
    if ( children.empty() )
        return;
    wxWindow* rows = children.front();
    Attach(list, rows->GetConnectWidget(), new ListItems(list, rows->GetConnectWidget(), name));
}

void ExposeSheet(wxPropertyGrid* grid, const wxString& name, const wxString& refusal)
{
    auto* items = new SheetItems(grid, grid->GetConnectWidget(), name, refusal);
    Attach(grid, grid->GetConnectWidget(), items);
    grid->Bind(wxEVT_PG_SELECTED, [grid](wxPropertyGridEvent& event) {
        event.Skip();
        if ( SheetItems* sheet = FindSheet(grid) )
        {
            sheet->NameEditor();
            sheet->AnnounceCurrent(false);
        }
    });
    // Before GTK reports the editor's focus, which it does when idle.
    grid->Bind(wxEVT_CHILD_FOCUS, [grid](wxChildFocusEvent& event) {
        event.Skip();
        if ( SheetItems* sheet = FindSheet(grid) )
            sheet->NameEditor();
    });
}

void ExposeNotice(wxWindow* bar, const wxString& closeName)
{
    // GTK calls it an info bar, which screen readers pass over when it appears: it is an alert.
    atk_object_set_role(gtk_widget_get_accessible(bar->GetHandle()), ATK_ROLE_ALERT);
    // Kept for the toolkit's close button, which it adds with the first message.
    g_object_set_qdata_full(G_OBJECT(bar->GetHandle()), CloseNameQuark(), Utf8(closeName), g_free);
    NameButtons(bar->GetHandle(), g_object_get_qdata(G_OBJECT(bar->GetHandle()), CloseNameQuark()));
}

void ListChanged(wxListCtrl* list)
{
    if ( Items* items = Find(list) )
        items->Sync();
}

void RowsReplaced(wxListCtrl* list, long from)
{
    if ( Items* items = Find(list) )
        items->Renew(int(from));
}

void RowSelected(wxListCtrl* list, long)
{
    if ( Items* items = Find(list) )
        items->AnnounceCurrent(false);
}

// GTK's tree view keeps its cursor where it was, and the arrow keys go on from there.
void BoxRowSelected(wxListBox* list, int row)
{
    if ( row < 0 )
        return;
    GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
    gtk_tree_view_set_cursor(GTK_TREE_VIEW(list->GetConnectWidget()), path, nullptr, FALSE);
    gtk_tree_path_free(path);
}

void SheetChanged(wxPropertyGrid* grid)
{
    if ( SheetItems* sheet = FindSheet(grid) )
        sheet->Sync();
}

void ValueRefused(wxWindow* where)
{
    ValueRefused(where, wxString());
}

void ValueRefused(wxWindow* where, const wxString& reason)
{
    for ( ; where; where = where->GetParent() )
        if ( auto* grid = dynamic_cast<wxPropertyGrid*>(where) )
        {
            if ( SheetItems* sheet = FindSheet(grid) )
                sheet->Refused(-1, reason);
            return;
        }
}

void NoticeShown(wxWindow* bar, const wxString& text)
{
    // GTK gives the bar back its own role, and a name for its kind of message, whenever the
    // message changes.
    AtkObject* object = gtk_widget_get_accessible(bar->GetHandle());
    atk_object_set_role(object, ATK_ROLE_ALERT);
    atk_object_set_name(object, text.utf8_str());
    if ( gpointer closeName = g_object_get_qdata(G_OBJECT(bar->GetHandle()), CloseNameQuark()) )
        NameButtons(bar->GetHandle(), closeName);
    // GTK said it was showing while it was still its own info bar; readers speak an alert when it
    // shows, so it says so again, as what it is now.
    if ( gtk_widget_get_mapped(bar->GetHandle()) )
        atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
}

void Say(wxWindow* window, const wxString& text)
{
    wxWindow* top = wxGetTopLevelParent(window);
    if ( !top || !top->GetHandle() )
        return;
    // A new one each time: a reader passes over an object that shows again as one it has spoken.
    AtkObject* saying = ATK_OBJECT(g_object_new(revideved_saying_get_type(), nullptr));
    atk_object_set_role(saying, ATK_ROLE_NOTIFICATION);
    atk_object_set_parent(saying, gtk_widget_get_accessible(top->GetHandle()));
    atk_object_set_name(saying, text.utf8_str());
    // Kept until the next, for a reader that asks after it when it hears of it.
    g_object_set_qdata_full(G_OBJECT(top->GetHandle()), SayingQuark(), saying, g_object_unref);
    atk_object_notify_state_change(saying, ATK_STATE_SHOWING, TRUE);
}

} // namespace screenreader
