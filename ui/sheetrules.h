#ifndef REVIDEVED_UI_SHEETRULES_H
#define REVIDEVED_UI_SHEETRULES_H

// What the property sheet lets a user enter: the editor's ranges, and numbers the file can hold.

#include "linegroup.h"

#include <wx/propgrid/props.h>

class wxVariant;

// Accepts only a whole number within the range. Refuses quietly: the sheet beeps and keeps the
// editor open, where the toolkit's own validator would show a message box for pasted text.
class RangeValidator : public wxNumericPropertyValidator
{
public:
    explicit RangeValidator(const ValueRange& range);
    wxObject* Clone() const override { return new RangeValidator(*this); }
    bool Validate(wxWindow* parent) override;

private:
    ValueRange m_range;
};

// Accepts a list of incoming numbers in the sheet's text form (numberstext.h), and the list its
// dialog returns: refused, the dialog comes back with everything typed in it, rather than dropping
// it all.
class NumbersValidator : public wxValidator
{
public:
    wxObject* Clone() const override { return new NumbersValidator; }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }
};

// Whether one incoming or outgoing number may go into the file as it is.
bool NumberFits(const wxString& number);

// Whether a value that the sheet is about to store may go into the group and the file.
bool SheetValueFits(const wxString& property, const wxVariant& value);

#endif
