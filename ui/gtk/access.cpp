// What a screen reader learns about the window on GTK. The toolkit draws the list and the property
// sheet itself, on a plain drawing widget (wxPizza) that GTK describes as one nameless panel; here
// each of the two gets an ATK object of its own whose children are the rows and the settings.
//
// The ATK types are in atk_types.cpp and the atk_*.cpp beside it; the items' bookkeeping and the
// hook that hands GTK our objects in access_items.cpp; the sheet in access_sheet.cpp.
#include "access.h"
#include "atk_items.h"

#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/window.h>

namespace screenreader
{

using namespace atk;

namespace
{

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

void NameButtons(GtkWidget* widget, gpointer name)
{
    // The bar has no buttons but the ones that close it: the toolkit's, and GTK's own, hidden.
    if ( GTK_IS_BUTTON(widget) )
        atk_object_set_name(gtk_widget_get_accessible(widget), static_cast<const char*>(name));
    else if ( GTK_IS_CONTAINER(widget) )
        gtk_container_forall(GTK_CONTAINER(widget), NameButtons, name);
}

} // namespace

void NameButton(wxWindow* button, const wxString& name)
{
    atk_object_set_name(gtk_widget_get_accessible(button->GetHandle()), name.utf8_str());
}

// The toolkit's dialogs are plain GTK windows, which GTK calls frames.
void NameDialog(wxWindow* dialog)
{
    atk_object_set_role(gtk_widget_get_accessible(dialog->GetHandle()), ATK_ROLE_DIALOG);
}

void NameControl(wxWindow* control, const wxString& name)
{
    // A list box is a tree view inside a scrolled window: the reader is on the tree view, a table
    // of one column to GTK, which readers announce with its number of rows.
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
