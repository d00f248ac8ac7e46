#include "sheetrules.h"

#include "access.h"
#include "codepage.h"
#include "numberstext.h"

#include <wx/textentry.h>
#include <wx/utils.h>
#include <wx/variant.h>

RangeValidator::RangeValidator(const ValueRange& range)
    : wxNumericPropertyValidator(Signed), m_range(range)
{
}

bool RangeValidator::Validate(wxWindow*)
{
    const wxTextEntry* text = GetTextEntry();
    if ( !text )
        return false;
    // Also what does not fit a long at all, which the property would otherwise drop in silence.
    long value = 0;
    if ( text->GetValue().ToLong(&value) && value >= m_range.min && value <= m_range.max )
        return true;
    screenreader::ValueRefused(GetWindow());
    return false;
}

bool NumbersValidator::Validate(wxWindow*)
{
    const wxTextEntry* text = dynamic_cast<wxTextEntry*>(GetWindow());
    if ( !text )
        return false;
    // Read as the sheet's own property reads it; text that cannot be read is refused too.
    wxArrayString numbers;
    if ( SplitNumbers(text->GetValue(), &numbers) && SheetValueFits("inbound", wxVariant(numbers)) )
        return true;
    // The dialog's list is checked in a hidden field, where no one else beeps; the sheet's own
    // field beeps through the sheet.
    if ( !GetWindow()->IsShown() )
        wxBell();
    screenreader::ValueRefused(GetWindow());
    return false;
}

// A number is what a person dials: no line break, tab or other control character in it.
bool NumberFits(const wxString& number)
{
    for ( wxUniChar c : number )
        if ( c.GetValue() < 0x20 || (c.GetValue() >= 0x7F && c.GetValue() < 0xA0) )
            return false;
    return NumberFitsFile(number);
}

namespace
{

bool InRange(const wxVariant& value, const ValueRange& range)
{
    // Beyond a long the toolkit hands over a long long, which no range of ours holds.
    return value.GetType() == "long" && value.GetLong() >= range.min && value.GetLong() <= range.max;
}

} // namespace

bool SheetValueFits(const wxString& property, const wxVariant& value)
{
    if ( property == "ctrl" )
        return InRange(value, kControllerRange);
    if ( property == "lines" )
        return InRange(value, kLinesRange);
    if ( property == "outbound" )
        return NumberFits(value.GetString());
    if ( property == "inbound" )
    {
        // A null value stands for text that could not be read as a list.
        if ( value.GetType() != wxPG_VARIANT_TYPE_ARRSTRING )
            return false;
        const wxArrayString numbers = value.GetArrayString();
        if ( numbers.size() > kMaxInboundNumbers )
            return false;
        for ( const wxString& n : numbers )
            if ( !NumberFits(n) )
                return false;
    }
    return true;
}
