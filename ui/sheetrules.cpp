#include "sheetrules.h"

#include "access.h"
#include "codepage.h"
#include "numberstext.h"
#include "settings.h"

#include <wx/intl.h>
#include <wx/log.h>
#include <wx/propgrid/editors.h>
#include <wx/propgrid/propgrid.h>
#include <wx/propgrid/property.h>
#include <wx/textentry.h>
#include <wx/variant.h>

#include <climits>

const int kValidationFailure = wxPG_VFB_STAY_IN_PROPERTY | wxPG_VFB_BEEP;

wxDEFINE_EVENT(EVT_VALUE_REFUSED, wxCommandEvent);

void TellRefused(wxWindow* where)
{
    wxCommandEvent refused(EVT_VALUE_REFUSED);
    refused.SetEventObject(where);
    if ( !where->ProcessWindowEvent(refused) )
        screenreader::ValueRefused(where);
}

bool IsWholeNumber(const wxString& text)
{
    const wxString digits = text.StartsWith("-") || text.StartsWith("+") ? text.Mid(1) : text;
    return !digits.empty() && digits.find_first_not_of("0123456789") == wxString::npos;
}

// In base 10 always: the toolkit's own reading takes "+010" for the octal 8.
bool ReadWholeNumber(const wxString& text, long long* number)
{
    return IsWholeNumber(text) && text.ToLongLong(number, 10);
}

bool WholeNumberProperty::StringToValue(wxVariant& variant, const wxString& text, int) const
{
    long long number = 0;
    if ( !ReadWholeNumber(text, &number) )
    {
        variant.MakeNull();
        return true;
    }
    // Beyond a long, as the toolkit hands it over: a long long, which no range of ours holds.
    if ( number < LONG_MIN || number > LONG_MAX )
    {
        variant = wxVariant(wxLongLong(number));
        return true;
    }
    // The same number is no change, as the toolkit's own reading has it.
    const bool same = variant.GetType() == "long" && variant.GetLong() == long(number);
    variant = long(number);
    return !same;
}

bool RangeValidator::Validate(wxWindow*)
{
    const wxTextEntry* text = dynamic_cast<wxTextEntry*>(GetWindow());
    if ( !text )
        return false;
    long long value = 0;
    if ( ReadWholeNumber(text->GetValue(), &value) && m_range.Holds(value) )
        return true;
    TellRefused(GetWindow());
    return false;
}

namespace
{

template <class Base>
class KeptText : public Base
{
public:
    void OnFocus(wxPGProperty*, wxWindow* control) const override
    {
        if ( auto* text = dynamic_cast<wxTextEntry*>(control) )
            text->SelectAll();
    }
};

} // namespace

// Made once: the toolkit keeps its editors for the program's life.
const wxPGEditor* KeptTextEditor()
{
    static const wxPGEditor* editor = wxPropertyGrid::RegisterEditorClass(new KeptText<wxPGTextCtrlEditor>, "KeptTextCtrl");
    return editor;
}

const wxPGEditor* KeptTextAndButtonEditor()
{
    static const wxPGEditor* editor =
        wxPropertyGrid::RegisterEditorClass(new KeptText<wxPGTextCtrlAndButtonEditor>, "KeptTextCtrlAndButton");
    return editor;
}

bool NumbersValidator::Validate(wxWindow*)
{
    const wxTextEntry* text = dynamic_cast<wxTextEntry*>(GetWindow());
    if ( !text )
        return false;
    // Read as the sheet's own property reads it; text that cannot be read is refused too.
    wxArrayString numbers;
    if ( SplitNumbers(text->GetValue(), &numbers) && ListRefusal(wxVariant(numbers)).why == Refusal::None )
        return true;
    // The sheet beeps itself.
    TellRefused(GetWindow());
    return false;
}

namespace
{

// A number is what a person dials: no line break, tab or other control character in it.
bool IsControl(wxUniChar c)
{
    return c.GetValue() < 0x20 || (c.GetValue() >= 0x7F && c.GetValue() < 0xA0);
}

Refusal RangeRefusal(const wxVariant& value, const ValueRange& range)
{
    Refusal refusal;
    // A null value stands for text that is no number. Beyond a long the toolkit hands over a long
    // long, which no range of ours holds.
    if ( value.IsNull() )
        refusal.why = Refusal::NotANumber;
    else if ( value.GetType() != "long" || !range.Holds(value.GetLong()) )
        refusal.why = Refusal::OutOfRange;
    return refusal;
}

const ValueRange* RangeOf(const wxString& property)
{
    const Setting* s = FindSetting(property);
    return s && s->kind == SettingKind::Count ? &s->range : nullptr;
}

} // namespace

Refusal NumberRefusal(const wxString& number, bool inList)
{
    Refusal refusal;
    refusal.inList = inList;
    for ( wxUniChar c : number )
        if ( IsControl(c) )
        {
            refusal.why = Refusal::ControlCharacter;
            refusal.character = c;
            return refusal;
        }
    switch ( CheckNumberForFile(number, &refusal.character) )
    {
        case NumberMisfit::None:
            return Refusal();
        case NumberMisfit::TooLong:
            refusal.why = Refusal::TooLong;
            break;
        case NumberMisfit::NotStorable:
            refusal.why = Refusal::NotStorable;
            break;
    }
    return refusal;
}

Refusal ListRefusal(const wxVariant& value)
{
    // A null value stands for text that could not be read as a list.
    Refusal refusal;
    if ( value.GetType() != wxPG_VARIANT_TYPE_ARRSTRING )
    {
        refusal.why = Refusal::Unreadable;
        return refusal;
    }
    const wxArrayString numbers = value.GetArrayString();
    if ( numbers.size() > kMaxInboundNumbers )
    {
        refusal.why = Refusal::TooManyNumbers;
        return refusal;
    }
    for ( const wxString& n : numbers )
    {
        refusal = NumberRefusal(n, true);
        if ( refusal.why != Refusal::None )
            return refusal;
    }
    return Refusal();
}

Refusal SheetValueRefusal(const wxString& property, const wxVariant& value)
{
    const Setting* s = FindSetting(property);
    if ( !s )
        return Refusal();
    switch ( s->kind )
    {
        case SettingKind::Count: return RangeRefusal(value, s->range);
        case SettingKind::Number: return NumberRefusal(value.GetString(), false);
        case SettingKind::Numbers: return ListRefusal(value);
        case SettingKind::Flag: break;
    }
    return Refusal();
}

bool SheetValueFits(const wxString& property, const wxVariant& value)
{
    return SheetValueRefusal(property, value).why == Refusal::None;
}

Refusal SheetTextRefusal(const wxPGProperty& property, const wxString& text)
{
    // Read from nothing, so that any text that reads at all counts as a new value: from the
    // property's own value, the same number would read as no change.
    wxVariant value;
    property.StringToValue(value, text, wxPG_EDITABLE_VALUE);
    Refusal refusal = SheetValueRefusal(property.GetName(), value);
    // What the toolkit makes of text that is no number differs (nothing, or 0); and digits that
    // no integer holds are a number all the same, just far out of range.
    if ( RangeOf(property.GetName()) && refusal.why != Refusal::None )
        refusal.why = IsWholeNumber(text) ? Refusal::OutOfRange : Refusal::NotANumber;
    return refusal;
}

wxString DescribeRefusal(const wxString& property, const Refusal& refusal)
{
    switch ( refusal.why )
    {
        case Refusal::None:
            break;
        case Refusal::NotANumber:
            // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: "; "er" is
            // the value.
            return _("er ist keine ganze Zahl");
        case Refusal::OutOfRange:
            if ( const ValueRange* range = RangeOf(property) )
                // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: "; "er"
                // is the value; %d–%d the range.
                return wxString::Format(_(L"er liegt außerhalb des Bereichs %d–%d"), int(range->min),
                                        int(range->max));
            break;
        case Refusal::ControlCharacter:
        {
            // It would act on a terminal, and shows as nothing in the window: its code instead.
            const wxString code =
                wxString::Format("U+%04X", unsigned(refusal.character.empty() ? 0 : refusal.character[0].GetValue()));
            // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: ", of a list
            // of numbers; %s the character's code, as U+0009.
            return wxString::Format(refusal.inList ? _(L"eine der Rufnummern enthält ein Steuerzeichen (%s)")
                                                   // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“
                                                   // wurde nicht übernommen: "; "er" is the value; %s the code,
                                                   // as U+0009.
                                                   : _(L"er enthält ein Steuerzeichen (%s)"),
                                    code);
        }
        case Refusal::NotStorable:
            // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: ", of a list
            // of numbers; „%s“ the character.
            return wxString::Format(refusal.inList ? _(L"eine der Rufnummern enthält ein Zeichen, das die Datei nicht speichern kann: „%s“")
                                                   // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“
                                                   // wurde nicht übernommen: "; "er" is the value; „%s“ the
                                                   // character.
                                                   : _(L"er enthält ein Zeichen, das die Datei nicht speichern kann: „%s“"),
                                    refusal.character);
        case Refusal::TooLong:
            // The limit is one of bytes: characters only where each is one byte.
            if ( MultiByteCodePage() )
                // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: ", of a
                // list of numbers, on a system whose characters may take two bytes; %d the most bytes of one.
                return wxString::Format(refusal.inList ? _(L"eine der Rufnummern ist länger als %d Bytes in der Codepage der Datei")
                                                       // TRANSLATORS: a reason after "Der eingegebene Wert für
                                                       // „%s“ wurde nicht übernommen: "; "er" is the value, on a
                                                       // system whose characters may take two bytes; %d the
                                                       // most bytes.
                                                       : _(L"er ist länger als %d Bytes in der Codepage der Datei"),
                                        int(kMaxNumberBytes));
            // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: ", of a list
            // of numbers; %d the most characters of one.
            return wxString::Format(refusal.inList ? _(L"eine der Rufnummern ist länger als %d Zeichen")
                                                   // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“
                                                   // wurde nicht übernommen: "; "er" is the value; %d the most
                                                   // characters.
                                                   : _(L"er ist länger als %d Zeichen"),
                                    int(kMaxNumberBytes));
        case Refusal::TooManyNumbers:
            // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: "; "er" is
            // the value; %d the most numbers a group holds.
            return wxString::Format(_(L"er enthält mehr als %d Rufnummern"), int(kMaxInboundNumbers));
        case Refusal::Unreadable:
            // TRANSLATORS: a reason after "Der eingegebene Wert für „%s“ wurde nicht übernommen: "; "er" is
            // the value.
            return _(L"er lässt sich nicht als Liste von Rufnummern lesen");
    }
    return wxString();
}

wxString WithControlsEscaped(const wxString& text)
{
    wxString shown;
    for ( wxUniChar c : text )
        shown += IsControl(c) ? wxString::Format("\\u%04x", unsigned(c.GetValue())) : wxString(c);
    return shown;
}

namespace
{

wxString Sentence(const wxPGProperty& property, const Refusal& refusal)
{
    return refusal.why == Refusal::None
               // TRANSLATORS: „%s“ is the setting's label, as "Controller".
               ? wxString::Format(_(L"Der eingegebene Wert für „%s“ wurde nicht übernommen."), property.GetLabel())
               // TRANSLATORS: „%s“ is a setting's label (or "Rufnummer"), %s why, a clause such as "er ist
               // keine ganze Zahl".
               : wxString::Format(_(L"Der eingegebene Wert für „%s“ wurde nicht übernommen: %s."), property.GetLabel(),
                                  DescribeRefusal(property.GetName(), refusal));
}

} // namespace

wxString RefusedValueSentence(const wxPGProperty& property, const wxString& text)
{
    return Sentence(property, SheetTextRefusal(property, text));
}

wxString RefusedValueSentence(const wxPGProperty& property, const wxVariant& value)
{
    return Sentence(property, SheetValueRefusal(property.GetName(), value));
}

void LogDiscardedValue(const wxPGProperty& property, const wxString& text)
{
    const Refusal refusal = SheetTextRefusal(property, text);
    if ( refusal.why == Refusal::None )
        return;
    // TRANSLATORS: a log line; %s the setting's label, „%s“ the text typed, the last %s why, as "er ist keine
    // ganze Zahl".
    wxLogWarning(_(L"%s: der eingegebene Wert „%s“ wurde verworfen: %s"), property.GetLabel(),
                 WithControlsEscaped(text), DescribeRefusal(property.GetName(), refusal));
}
