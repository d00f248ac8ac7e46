#ifndef REVIDEVED_UI_NUMBERSPROPERTY_H
#define REVIDEVED_UI_NUMBERSPROPERTY_H

#include <wx/propgrid/props.h>

// The sheet's list of incoming numbers. Its text form is the quoted one, "11" "12", so that a
// number may hold a comma or a space; typed text is read as people write it (numberstext.h),
// where the toolkit's own property, with quotes as its delimiter, dropped every bare number. Its
// dialog refuses a number where it is typed, and takes the keys the README names.
class NumbersProperty : public wxArrayStringProperty
{
public:
    NumbersProperty(const wxString& label, const wxString& name);

    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    using wxArrayStringProperty::ConvertArrayToString; // the toolkit's older form calls this one
    wxString ConvertArrayToString(const wxArrayString& numbers, const wxUniChar& delimiter) const override;

protected:
    wxPGArrayEditorDialog* CreateEditorDialog() override;
};

#endif
