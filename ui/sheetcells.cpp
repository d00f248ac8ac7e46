#include "sheetcells.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/propgrid/propgrid.h>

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
    wxClientDC dc(const_cast<wxPropertyGrid*>(&grid));
    dc.SetFont(grid.GetFont());
    return FitValueText(dc, property.GetValueAsString(), grid.GetState()->GetColumnWidth(1));
}

// The toolkit's own drawing, but for the text of a value that does not fit.
bool FittedValueRenderer::Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property,
                                 int column, int item, int flags) const
{
    if ( column != 1 || item != -1 || property->IsCategory() || property->IsValueUnspecified() ||
         (flags & (Control | ChoicePopup)) )
        return wxPGDefaultRenderer::Render(dc, rect, grid, property, column, item, flags);
    const wxString text = property->GetValueAsString();
    const wxString shown = FitValueText(dc, text, rect.width);
    if ( shown == text )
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
