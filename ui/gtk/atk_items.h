#ifndef REVIDEVED_UI_GTK_ATK_ITEMS_H
#define REVIDEVED_UI_GTK_ATK_ITEMS_H

// What the pieces of the GTK screen reader unit share: the controls as rows of items, the ATK
// object types that stand for a control and its items, and the calls between them. The types
// (atk_types.cpp, and one file for each ATK interface they serve) stay as they are; what the list
// and the sheet hold (access.cpp, access_sheet.cpp) changes with them.
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <gtk/gtk.h>
#include <gtk/gtk-a11y.h>

#include <memory>
#include <string>
#include <vector>

class wxWindow;

namespace screenreader::atk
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
std::vector<std::unique_ptr<Items>>& AllItems();

inline GQuark ItemsQuark() { return g_quark_from_static_string("revideved-items"); }
inline GQuark OwnerQuark() { return g_quark_from_static_string("revideved-owner"); }
inline GQuark CloseNameQuark() { return g_quark_from_static_string("revideved-close-name"); }
inline GQuark SayingQuark() { return g_quark_from_static_string("revideved-saying"); }
inline GQuark OriginalQuark() { return g_quark_from_static_string("revideved-original-get-accessible"); }

} // namespace screenreader::atk

// --- the GObject types ------------------------------------------------------------------------
extern "C" {

struct RevContainer
{
    GtkContainerAccessible parent;
    screenreader::atk::Items* items;
};
struct RevContainerClass
{
    GtkContainerAccessibleClass parent_class;
};

struct RevItem
{
    AtkObject parent;
    screenreader::atk::Items* items;
    int index;
    gchar* name;
    gchar* description;
};
struct RevItemClass
{
    AtkObjectClass parent_class;
};

// The control; an item of it; an item with a number, a check box, a text (all three are items);
// what the window says of a command.
GType revideved_container_get_type(void);
GType revideved_item_get_type(void);
GType revideved_number_get_type(void);
GType revideved_check_get_type(void);
GType revideved_text_get_type(void);
GType revideved_saying_get_type(void);

// What each type does for the ATK interfaces it implements: the control's selection, an item's
// place on the screen, a number's value, a check box's action, a text's contents.
void revideved_container_selection_init(AtkSelectionIface* iface);
void revideved_item_component_init(AtkComponentIface* iface);
void revideved_number_value_init(AtkValueIface* iface);
void revideved_check_action_init(AtkActionIface* iface);
void revideved_text_text_init(AtkTextIface* iface);
void revideved_text_editable_init(AtkEditableTextIface* iface);

} // extern "C"

namespace screenreader::atk
{

inline Items* ItemsOf(gpointer object)
{
    Items* items = reinterpret_cast<RevContainer*>(object)->items;
    return items && items->Alive() ? items : nullptr;
}

// The item's Items and index while both still mean something, else null.
inline Items* ItemOf(gpointer object, int* index)
{
    RevItem* item = reinterpret_cast<RevItem*>(object);
    *index = item->index;
    return item->items && item->items->Valid(item->index) ? item->items : nullptr;
}

inline gchar* Utf8(const wxString& text) { return g_strdup(text.utf8_str()); }

// The type and the role of an item of that kind.
GType ItemType(Kind kind);
AtkRole ItemRole(Kind kind);

// `text` is said by a screen reader, as coming from `object`.
void Announce(AtkObject* object, const wxString& text);

// `owner` is the wx control, `widget` the GTK widget that takes its focus: GTK asks `items` for
// the control's accessible from now on. Kept for the program's life.
void Attach(wxWindow* owner, GtkWidget* widget, Items* items);
// The items attached to `owner` while it is there, else null.
Items* Find(wxWindow* owner);

} // namespace screenreader::atk

#endif
