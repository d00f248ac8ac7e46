// The GTK side of port.h.
#include "port.h"

#include "grouplistctrl.h"
#include "icons.h"
#include "noticebar.h"

#include <wx/bmpbndl.h>
#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/renderer.h>
#include <wx/settings.h>
#include <wx/toplevel.h>

#include <gtk/gtk.h>

#include <algorithm>

namespace
{

// The window that the toolkit's own list draws its rows on, and that takes its focus.
wxWindow* RowsOf(const wxListCtrl* list)
{
    const wxWindowList& children = list->GetChildren();
    return children.empty() ? nullptr : children.front();
}

bool IsGroupRows(const wxWindow* win)
{
    const auto* list = win ? dynamic_cast<const GroupListCtrl*>(win->GetParent()) : nullptr;
    return list && RowsOf(list) == win;
}

// The toolkit names the list itself as the focus when its rows have it.
bool RowsHaveFocus(const wxWindow* rows)
{
    const wxWindow* focus = wxWindow::FindFocus();
    return focus && (focus == rows || focus == rows->GetParent());
}

// The toolkit's list draws its current row with the full highlight and a focus ring whether or not
// it has the focus, and the theme draws focused and unfocused selections alike: the window then
// looks as if the list had the focus while the sheet has it. Unfocused, the row is drawn as list
// views draw it: a quiet tint with the list's ordinary text, and no ring.
class GroupListRenderer : public wxDelegateRendererNative
{
public:
    explicit GroupListRenderer(wxRendererNative& native) : wxDelegateRendererNative(native) {}

    void DrawItemSelectionRect(wxWindow* win, wxDC& dc, const wxRect& rect, int flags) override
    {
        if ( (flags & wxCONTROL_SELECTED) && IsGroupRows(win) && !RowsHaveFocus(win) )
        {
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.SetBrush(Mix(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX),
                            wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT), 0.3));
            dc.DrawRectangle(rect);
            // The list has chosen the highlight's text colour already and draws the text next.
            dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT));
            return;
        }
        if ( IsGroupRows(win) )
            flags |= wxCONTROL_FOCUSED;
        wxDelegateRendererNative::DrawItemSelectionRect(win, dc, rect, flags);
    }

    void DrawFocusRect(wxWindow* win, wxDC& dc, const wxRect& rect, int flags) override
    {
        if ( IsGroupRows(win) && !RowsHaveFocus(win) )
            return;
        wxDelegateRendererNative::DrawFocusRect(win, dc, rect, flags);
    }
};

// The toolkit's list draws nothing at all without rows, so that the focus in it cannot be seen.
void PaintRows(GroupListCtrl* list, wxPaintEvent& event)
{
    if ( list->GetItemCount() > 0 )
    {
        event.Skip();
        return;
    }
    wxWindow* rows = RowsOf(list);
    wxPaintDC dc(rows);
    const wxSize size = rows->GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX)));
    dc.Clear();
    dc.SetFont(list->GetFont());
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    const wxString hint = GroupListCtrl::EmptyHint();
    const wxSize text = dc.GetMultiLineTextExtent(hint);
    const wxRect area(2, 2, std::max(0, size.x - 4), text.y + 6);
    dc.DrawLabel(hint, area.Deflate(4, 3), wxALIGN_LEFT | wxALIGN_TOP);
    if ( RowsHaveFocus(rows) )
        wxRendererNative::Get().DrawFocusRect(rows, dc, area, 0);
}

} // namespace

namespace port
{

void DrawGroupList(GroupListCtrl* list)
{
    static bool rendererSet = false;
    if ( !rendererSet )
    {
        rendererSet = true;
        // Kept for the process's life, as the toolkit keeps its own.
        wxRendererNative::Set(new GroupListRenderer(wxRendererNative::Get()));
    }
    if ( wxWindow* rows = RowsOf(list) )
    {
        rows->Bind(wxEVT_PAINT, [list](wxPaintEvent& event) { PaintRows(list, event); });
        // The empty list's picture depends on the focus, which the toolkit redraws only rows for.
        auto redrawEmpty = [list, rows](wxFocusEvent& event) {
            event.Skip();
            if ( list->GetItemCount() == 0 )
                rows->Refresh();
        };
        rows->Bind(wxEVT_SET_FOCUS, redrawEmpty);
        rows->Bind(wxEVT_KILL_FOCUS, redrawEmpty);
    }
}

// Next to a message that asks to close the window again, a button called "Close" reads as if it
// closed the window.
void AddHideButton(NoticeBar* bar)
{
    bar->AddButton(wxID_CLOSE, NoticeBar::HideLabel());
}

// A list box is a tree view of one column: a row is as tall as the tallest of its cells, and the
// view puts its vertical separator between rows.
int ListBoxRowHeight(wxListBox* list)
{
    GtkTreeView* view = GTK_TREE_VIEW(list->GetConnectWidget());
    int height = list->GetCharHeight();
    if ( GtkTreeViewColumn* column = gtk_tree_view_get_column(view, 0) )
    {
        GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column));
        for ( GList* cell = cells; cell; cell = cell->next )
        {
            gint least = 0, natural = 0;
            gtk_cell_renderer_get_preferred_height(GTK_CELL_RENDERER(cell->data), GTK_WIDGET(view), &least, &natural);
            height = std::max(height, int(natural));
        }
        g_list_free(cells);
    }
    gint separator = 0;
    gtk_widget_style_get(GTK_WIDGET(view), "vertical-separator", &separator, nullptr);
    return height + separator;
}

namespace
{

GtkWidget* NoticeLabel(NoticeBar* bar)
{
    GtkWidget* area = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar->GetHandle()));
    GList* children = gtk_container_get_children(GTK_CONTAINER(area));
    GtkWidget* label = nullptr;
    for ( GList* child = children; child && !label; child = child->next )
        if ( GTK_IS_LABEL(child->data) )
            label = GTK_WIDGET(child->data);
    g_list_free(children);
    return label;
}

} // namespace

// What the bar's content area, as GTK laid it out last, leaves the text beside our picture.
// Before it is laid out, reckoned from what the bar's parts ask for; that leaves out margins that
// only the layout gives them, so that the text is first broken for a little less than it has.
int NoticeTextRoom(NoticeBar* bar)
{
    GtkWidget* area = gtk_info_bar_get_content_area(GTK_INFO_BAR(bar->GetHandle()));
    GtkWidget* label = NoticeLabel(bar);
    const int width = bar->GetSize().x;
    if ( !label || width <= 1 )
        return 0;
    auto* picture = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(bar->GetHandle()), "revideved-picture"));
    int room = gtk_widget_get_allocated_width(area);
    if ( room > 1 )
    {
        room -= 2 * int(gtk_container_get_border_width(GTK_CONTAINER(area)));
        if ( picture )
            room -= gtk_widget_get_allocated_width(picture) + gtk_box_get_spacing(GTK_BOX(area));
        return std::max(0, room);
    }
    // The bar's own child that holds the text and the button: the one its content area lies in.
    GtkWidget* content = area;
    while ( content && gtk_widget_get_parent(content) != bar->GetHandle() )
        content = gtk_widget_get_parent(content);
    if ( !content )
        return 0;
    int whole = 0, text = 0;
    gtk_widget_get_preferred_width(content, nullptr, &whole);
    gtk_widget_get_preferred_width(label, nullptr, &text);
    return std::max(0, width - (whole - text) - bar->FromDIP(16));
}

// Measured in the label's own font and at its scale: the toolkit's window font can be another.
int NoticeTextWidth(NoticeBar* bar, const wxString& line)
{
    GtkWidget* label = NoticeLabel(bar);
    if ( !label )
        return bar->GetTextExtent(line).x;
    PangoLayout* layout = gtk_widget_create_pango_layout(label, line.utf8_str());
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// GTK's own bar shows no picture for its kind of message, only a colour: ours goes before the text,
// drawn at the bar's scale so that it is as sharp as the text beside it.
void ShowNoticePicture(NoticeBar* bar, const wxBitmapBundle& picture)
{
    GtkWidget* widget = bar->GetHandle();
    GtkWidget* area = gtk_info_bar_get_content_area(GTK_INFO_BAR(widget));
    auto* image = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), "revideved-picture"));
    if ( !image )
    {
        image = gtk_image_new();
        gtk_widget_set_valign(image, GTK_ALIGN_START);
        gtk_box_pack_start(GTK_BOX(area), image, FALSE, FALSE, 0);
        gtk_box_reorder_child(GTK_BOX(area), image, 0);
        gtk_widget_show(image);
        g_object_set_data(G_OBJECT(widget), "revideved-picture", image);
        // The bar slides in, its content laid out at sizes that grow on the way: the room for the
        // text, and the window's height, would be measured from a moment of it.
        for ( GtkWidget* child = area; child && child != widget; child = gtk_widget_get_parent(child) )
            if ( GTK_IS_REVEALER(child) )
            {
                gtk_revealer_set_transition_type(GTK_REVEALER(child), GTK_REVEALER_TRANSITION_TYPE_NONE);
                gtk_revealer_set_transition_duration(GTK_REVEALER(child), 0);
            }
        // The room for the text is known once GTK has laid the bar out, which it does after the
        // window has sized it.
        g_signal_connect(area, "size-allocate", G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer bar) {
            static_cast<NoticeBar*>(bar)->RoomMayHaveChanged();
        }), bar);
    }
    const int scale = std::max(1, gtk_widget_get_scale_factor(widget));
    const wxBitmap bitmap = picture.GetBitmap(picture.GetDefaultSize() * scale);
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(bitmap.GetPixbuf(), scale, nullptr);
    gtk_image_set_from_surface(GTK_IMAGE(image), surface);
    cairo_surface_destroy(surface);
}

// The toolkit makes the window's system window before it shows it, with a size of 2 by 1 pixels
// unless it was given one, and maps it before it has grown: the window manager placed that speck in
// the middle of the screen and then pushed the grown window into the lower right corner, and off
// the screen's bottom where the window was tall.
void PrepareFirstShow(wxTopLevelWindow* window)
{
    GtkWidget* widget = window->GetHandle();
    if ( !widget || gtk_widget_get_realized(widget) )
        return;
    const wxSize size = window->GetClientSize();
    GtkAllocation allocation = { 0, 0, std::max(1, size.x), std::max(1, size.y) };
    gtk_widget_set_allocation(widget, &allocation);
}

} // namespace port
