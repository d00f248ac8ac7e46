#include "numbersproperty.h"

#include "access.h"
#include "numberstext.h"
#include "press.h"
#include "sheetrules.h"

#include <wx/display.h>
#include <wx/editlbox.h>
#include <wx/listctrl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{

// The toolkit's dialog for the list, with a number refused where it is typed (a beep, and the
// entry open again on the typed text), rather than taken into the list and refused only at OK,
// which cannot say which number it was. And keys that work every time, wherever the list's focus
// has gone after an edit: Enter or F2 edits the selected entry, Insert adds one, Delete removes it.
class NumbersDialog : public wxPGArrayStringEditorDialog
{
public:
    explicit NumbersDialog(wxPropertyGrid* grid) : m_grid(grid)
    {
        Bind(wxEVT_INIT_DIALOG, &NumbersDialog::OnInitDialog, this);
        Bind(wxEVT_CHAR_HOOK, &NumbersDialog::OnCharHook, this);
        // A window manager may place a new window where it likes when it first maps it.
        Bind(wxEVT_SHOW, [this](wxShowEvent& shown) {
            shown.Skip();
            if ( shown.IsShown() )
                CallAfter([this] { PlaceBesideSheet(); });
        });
    }

protected:
    bool ArraySet(size_t index, const wxString& number) override
    {
        return Fits(long(index), number) && wxPGArrayStringEditorDialog::ArraySet(index, number);
    }

    bool ArrayInsert(const wxString& number, int index) override
    {
        return Fits(index, number) && wxPGArrayStringEditorDialog::ArrayInsert(number, index);
    }

private:
    bool Fits(long row, const wxString& number)
    {
        if ( NumberFits(number) )
            return true;
        wxBell();
        screenreader::ValueRefused(m_grid);
        // The list ends the edit it refuses; it opens again when the list is done with it.
        CallAfter([this, row, number] {
            wxListCtrl* list = m_elb->GetListCtrl();
            if ( row < 0 || row >= list->GetItemCount() )
                return;
            if ( wxTextCtrl* edit = list->EditLabel(row) )
            {
                edit->SetValue(number);
                edit->SetInsertionPointEnd();
            }
        });
        return false;
    }

    void OnInitDialog(wxInitDialogEvent& event)
    {
        event.Skip();
        PlaceBesideSheet();
    }

    // Beside the sheet, at the height of its setting, every time: the toolkit's own place for it is
    // the screen's corner the first time.
    void PlaceBesideSheet()
    {
        const wxRect sheet = m_grid->GetScreenRect();
        const wxRect screen = wxDisplay(m_grid).GetClientArea();
        // Just mapped, the dialog may not know its size yet: the one it was laid out with serves.
        if ( GetSize().x > m_size.x )
            m_size = GetSize();
        const wxSize size = m_size;
        int top = sheet.y;
        if ( wxPGProperty* property = m_grid->GetSelection() )
            top = m_grid->ClientToScreen(m_grid->GetPropertyRect(property, property).GetTopLeft()).y;
        int left = sheet.GetRight() + 1;
        if ( left + size.x > screen.GetRight() )
            left = std::max(screen.x, sheet.x - size.x);
        top = std::max(screen.y, std::min(top, screen.GetBottom() - size.y));
        Move(left, top);
    }

    void OnCharHook(wxKeyEvent& event)
    {
        wxListCtrl* list = m_elb->GetListCtrl();
        wxWindow* focus = FindFocus();
        const bool inList = focus && (focus == list || list->IsDescendant(focus)) && !list->GetEditControl();
        if ( !inList || event.GetModifiers() != wxMOD_NONE )
        {
            event.Skip();
            return;
        }
        switch ( event.GetKeyCode() )
        {
            case WXK_RETURN:
            case WXK_NUMPAD_ENTER:
            case WXK_F2:
            {
                long row = list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
                if ( row < 0 )
                    row = list->GetItemCount() - 1; // the row that adds a number
                if ( row >= 0 )
                    list->EditLabel(row);
                break;
            }
            case WXK_INSERT:
            case WXK_NUMPAD_INSERT:
                PressButton(m_elb->GetNewButton());
                break;
            case WXK_DELETE:
            case WXK_NUMPAD_DELETE:
                PressButton(m_elb->GetDelButton());
                break;
            default:
                event.Skip();
        }
    }

    wxPropertyGrid* m_grid;
    wxSize m_size;
};

} // namespace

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

wxPGArrayEditorDialog* NumbersProperty::CreateEditorDialog()
{
    return new NumbersDialog(GetGrid());
}
