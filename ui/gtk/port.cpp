// The GTK side of port.h.
#include "port.h"

#include "grouplistctrl.h"
#include "icons.h"
#include "noticebar.h"

#include <wx/dcclient.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/renderer.h>
#include <wx/settings.h>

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
    const wxString hint = _(L"Keine Leitungsgruppen.\nEinfg fügt eine hinzu.");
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

} // namespace port
