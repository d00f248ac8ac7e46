#ifndef REVIDEVED_UI_NUMBERSPROPERTY_H
#define REVIDEVED_UI_NUMBERSPROPERTY_H

#include <wx/propgrid/props.h>

// The sheet's list of incoming numbers. Its text form is the quoted one, "11" "12", so that a
// number may hold a comma or a space; typed text is read as people write it (numberstext.h),
// where the toolkit's own property, with quotes as its delimiter, dropped every bare number. Its
// dialog is our own (numbersdialog.h): the toolkit's took a cancelled edit for an empty number.
class NumbersProperty : public wxArrayStringProperty
{
public:
    NumbersProperty(const wxString& label, const wxString& name);

    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
    using wxArrayStringProperty::ConvertArrayToString; // the toolkit's older form calls this one
    wxString ConvertArrayToString(const wxArrayString& numbers, const wxUniChar& delimiter) const override;

    bool DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) override;
};

#endif
