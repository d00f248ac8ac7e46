#include "sheetcells.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/propgrid/propgrid.h>

#include <algorithm>

namespace
{

// The room the toolkit leaves before a value's text, and as much after it.
constexpr int kTextMargins = 2 * wxPG_XBEFORETEXT;

} // namespace

wxString FitValueText(const wxDC& dc, const wxString& text, int cellWidth)
{
    const int room = cellWidth - kTextMargins;
    if ( dc.GetTextExtent(text).x <= room )
        return text;
    return wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, std::max(room, 0));
}

wxString ShownValue(const wxPropertyGrid& grid, const wxPGProperty& property)
{
    if ( !dynamic_cast<const FittedValueRenderer*>(property.GetCellRenderer(1)) )
        return property.GetValueAsString();
    wxClientDC dc(const_cast<wxPropertyGrid*>(&grid));
    dc.SetFont(grid.GetFont());
    return FittedValueRenderer::TextFor(dc, property, grid.GetState()->GetColumnWidth(1));
}

wxString FittedValueRenderer::TextFor(const wxDC& dc, const wxPGProperty& property, int cellWidth)
{
    return FitValueText(dc, property.GetValueAsString(), cellWidth);
}

// The toolkit's own drawing, but for the text of a value that does not fit.
bool FittedValueRenderer::Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                                 int column, int item, int flags) const
{
    if ( column != 1 || item != -1 || property->IsCategory() || property->IsValueUnspecified() ||
         (flags & (Control | ChoicePopup)) )
        return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
    const wxString shown = TextFor(dc, *property, rect.width);
    if ( shown == property->GetValueAsString() )
        return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);

    wxString ignored;
    wxPGCell cell;
    property->GetDisplayInfo(column, property->GetChoiceSelection(), flags, &ignored, &cell);
    const int imageWidth = PreDrawCell(dc, rect, grid, cell, flags);
    DrawEditorValue(dc, rect, property->GetImageOffset(imageWidth), shown, property, property->GetColumnEditor(column));
    PostDrawCell(dc, grid, cell, flags);
    return true;
}

FittedValueRenderer* FittedValueRenderer::Get()
{
    // Drawn with by every property as long as the program runs; the toolkit holds no reference.
    static FittedValueRenderer* const renderer = new FittedValueRenderer;
    return renderer;
}
