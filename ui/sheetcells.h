#ifndef REVIDEVED_UI_SHEETCELLS_H
#define REVIDEVED_UI_SHEETCELLS_H

// How the sheet draws a value: a value wider than its cell ends in an ellipsis, where the toolkit
// cuts it at the cell's edge, so that a cut value can be told from a short one. (The whole value
// shows in the tooltip of the cell, and in its editor.)

#include <wx/propgrid/property.h>

class wxDC;
class wxPropertyGrid;

class FittedValueRenderer : public wxPGDefaultRenderer
{
public:
    bool Render(wxDC& dc, const wxRect& rect, const wxPropertyGrid* grid, wxPGProperty* property, int column,
                int item, int flags) const override;

    // The text drawn for the value of `property` in a cell `cellWidth` wide, with `dc`'s font.
    static wxString TextFor(const wxDC& dc, const wxPGProperty& property, int cellWidth);

    // The one the sheet's properties draw their values with.
    static FittedValueRenderer* Get();
};

// `text` as a value cell `cellWidth` wide shows it, drawn with `dc`'s font: whole where it fits,
// else its start and an ellipsis.
wxString FitValueText(const wxDC& dc, const wxString& text, int cellWidth);

// What the sheet shows of the property's value now, at the width its value column has: drawn by
// the renderer above, or whole, as the toolkit's own draws it (cut at the cell's edge).
wxString ShownValue(const wxPropertyGrid& grid, const wxPGProperty& property);

// A property of the sheet whose value is drawn as above.
template <class Base>
class Fitted : public Base
{
public:
    using Base::Base;

    wxPGCellRenderer* GetCellRenderer(int column) const override
    {
        return column == 1 ? FittedValueRenderer::Get() : Base::GetCellRenderer(column);
    }
};

#endif
