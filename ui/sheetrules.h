#ifndef REVIDEVED_UI_SHEETRULES_H
#define REVIDEVED_UI_SHEETRULES_H

// What the property sheet lets a user enter: the editor's ranges, and numbers the file can hold.

#include "linegroup.h"

#include <wx/propgrid/props.h>

class wxPGEditor;
class wxPGProperty;
class wxVariant;

// A whole number as the sheet reads it: ASCII digits, after a + or - or none, and nothing else (no
// space, no other digits, no separator), in base 10 whatever its leading zeros.
bool IsWholeNumber(const wxString& text);
// Its value; false for other text, and for digits beyond a 64-bit integer, which are a whole
// number all the same.
bool ReadWholeNumber(const wxString& text, long long* number);

// The controller and the line count. Text that is no whole number reads as a value of its own (a
// null one), which the sheet then refuses in words: the toolkit's own reading takes it for no
// change and closes the editor on the old value without one.
class WholeNumberProperty : public wxIntProperty
{
public:
    using wxIntProperty::wxIntProperty;
    bool StringToValue(wxVariant& variant, const wxString& text, int argFlags = 0) const override;
};

// Accepts only a whole number within the range. Lets every character be typed, as the toolkit's
// own validator does not; refuses quietly when the value is confirmed: the sheet beeps and keeps
// the editor open, where the toolkit's own would show a message box for pasted text.
class RangeValidator : public wxValidator
{
public:
    explicit RangeValidator(const ValueRange& range) : m_range(range) {}
    wxObject* Clone() const override { return new RangeValidator(m_range); }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }

private:
    ValueRange m_range;
};

// The editors of the sheet's text: the toolkit's own put the value back over the text typed
// whenever the editor got the keys again (after the list's menu, say). Typed text stays as typed.
const wxPGEditor* KeptTextEditor();
const wxPGEditor* KeptTextAndButtonEditor();

// Accepts a list of incoming numbers in the sheet's text form (numberstext.h), as typed in the
// sheet's field. (Its dialog checks each number itself, numbersdialog.h.)
class NumbersValidator : public wxValidator
{
public:
    wxObject* Clone() const override { return new NumbersValidator; }
    bool Validate(wxWindow* parent) override;
    bool TransferToWindow() override { return true; }
    bool TransferFromWindow() override { return true; }
};

// A refused value beeps and keeps the editor open; no message box, no marked cell.
extern const int kValidationFailure;

// Why the sheet refuses a value, for the words that say so.
struct Refusal
{
    enum Why
    {
        None,             // it is taken
        NotANumber,       // a controller or a line count that is no whole number
        OutOfRange,       // a controller or a line count outside its range
        ControlCharacter, // a number with a line break, tab or other control character
        NotStorable,      // a number with a character that the file's code page has no byte for
        TooLong,          // a number longer than the file holds
        TooManyNumbers,   // more incoming numbers than the file holds
        Unreadable,       // text that does not read as a list of incoming numbers
    };
    Why why = None;
    wxString character; // ControlCharacter, NotStorable: the first such character
    bool inList = false; // about one of the incoming numbers rather than the whole value
};

// Why a value that the sheet is about to store may not go into the group and the file, if not.
Refusal SheetValueRefusal(const wxString& property, const wxVariant& value);

// Why one incoming or outgoing number may not go into the file as it is, if not; `inList` for the
// words about one of the incoming numbers.
Refusal NumberRefusal(const wxString& number, bool inList = false);

// Why a list of incoming numbers (a null value: text that could not be read as one) may not go
// into the file as it is, if not.
Refusal ListRefusal(const wxVariant& value);

// Whether a value that the sheet is about to store may go into the group and the file.
bool SheetValueFits(const wxString& property, const wxVariant& value);

// Why the sheet refuses `text` typed into the editor of `property`, if it does.
Refusal SheetTextRefusal(const wxPGProperty& property, const wxString& text);

// The refusal in words, to end a sentence about the value: "er liegt außerhalb des Bereichs 1–32".
wxString DescribeRefusal(const wxString& property, const Refusal& refusal);

// Text for a log line: each control character (C0, DEL, C1) written as JSON writes it, since it
// would act on a terminal; everything else as it is, a backslash too. (The tool's TerminalSafe
// escapes more, and its output differs: the two are not one.)
wxString WithControlsEscaped(const wxString& text);

// Sent from the window where a value was refused, up to the window that says why. Where no window
// does, a screen reader hears only that it was refused.
wxDECLARE_EVENT(EVT_VALUE_REFUSED, wxCommandEvent);
void TellRefused(wxWindow* where);

// The refusal of `text`, typed for `property`, in a sentence: the words the window shows.
wxString RefusedValueSentence(const wxPGProperty& property, const wxString& text);
// The same for a value that reached the sheet without its editor.
wxString RefusedValueSentence(const wxPGProperty& property, const wxVariant& value);

// One line in the log that a value typed for `property` was dropped, and why; none when the sheet
// would take the text. For the ends that cannot wait for the user to correct it.
void LogDiscardedValue(const wxPGProperty& property, const wxString& text);

#endif
