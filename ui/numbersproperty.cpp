#include "numbersproperty.h"

#include "numbersdialog.h"
#include "numberstext.h"
#include "tooltips.h"

#include <wx/propgrid/propgrid.h>

NumbersProperty::NumbersProperty(const wxString& label, const wxString& name)
    : wxArrayStringProperty(label, name, wxArrayString())
{
}

bool NumbersProperty::StringToValue(wxVariant& variant, const wxString& text, int) const
{
    wxArrayString numbers;
    if ( !SplitNumbers(text, &numbers) )
    {
        // No list rather than part of one. The sheet's editor takes a null value for a change, so
        // that the sheet's rules get to refuse it (a beep, the editor stays open on the text);
        // false alone would make the editor keep the old value without a word.
        variant.MakeNull();
        return false;
    }
    variant = numbers;
    return true;
}

// Also the text that the sheet checks for the list its dialog returns: what SplitNumbers reads.
wxString NumbersProperty::ConvertArrayToString(const wxArrayString& numbers, const wxUniChar&) const
{
    return JoinNumbers(numbers);
}

// A change goes through the sheet as if typed: true with the new value makes the grid check it
// and tell the window, which stores it.
bool NumbersProperty::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value)
{
    if ( !grid->EditorValidate() )
        return false;
    const wxArrayString before = value.GetType() == wxPG_VARIANT_TYPE_ARRSTRING ? value.GetArrayString()
                                                                               : wxArrayString();
    NumbersDialog dialog(grid, GetLabel(), before);
    const TooltipsAway away(wxGetTopLevelParent(grid));
    if ( dialog.ShowModal() != wxID_OK || dialog.GetNumbers() == before )
        return false;
    value = dialog.GetNumbers();
    return true;
}
