#include "numbersproperty.h"

#include "numberstext.h"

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
