// The controls' items to a screen reader on GTK: they follow the control and say what changed,
// and GTK is handed them.
//
// GTK asks a widget for its accessible through its class, and every window of the toolkit shares
// the one class. Its get_accessible is replaced by one that answers with our object for the two
// widgets marked here and hands every other widget to the function it replaced: the other
// windows keep what GTK gives them, and ours never get the generic panel first.
#include "atk_items.h"

#include <wx/window.h>

#include <algorithm>

namespace screenreader::atk
{

std::vector<std::unique_ptr<Items>>& AllItems()
{
    static std::vector<std::unique_ptr<Items>> all;
    return all;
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
        // The reader finds the current item selected at its first look: said, so that it hears the
        // item lose that when another becomes current, whether the focus came before the look or after.
        m_announced = Current();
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
namespace
{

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

} // namespace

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

} // namespace screenreader::atk
