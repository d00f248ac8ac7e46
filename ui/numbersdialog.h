#ifndef REVIDEVED_UI_NUMBERSDIALOG_H
#define REVIDEVED_UI_NUMBERSDIALOG_H

#include <wx/arrstr.h>
#include <wx/dialog.h>

class wxButton;
class wxCommandEvent;
class wxKeyEvent;
class wxListBox;
class wxPropertyGrid;
class wxStaticText;
class wxTextCtrl;

// The incoming numbers' list, on the system's own controls, which screen readers read: the numbers
// in the sheet's quoted form, so that an empty one shows as "", and an entry below them in which
// the selected one is edited as it is. A number is changed only when its edit is confirmed, and one
// the file cannot hold is refused where it is typed; Escape in the entry gives the number back as it
// was, and never closes the dialog.
class NumbersDialog : public wxDialog
{
public:
    NumbersDialog(wxPropertyGrid* grid, const wxString& title, const wxArrayString& numbers);

    // The numbers as the list shows them; once the dialog has closed with OK, no edit is open.
    const wxArrayString& GetNumbers() const { return m_numbers; }

private:
    void OnCharHook(wxKeyEvent& event);
    void OnSelected(wxCommandEvent& event);
    void OnTyped(wxCommandEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);

    void EditSelected();
    bool AppendRow();
    bool ConfirmEdit();
    void CancelEdit(bool keepWhy = false);
    bool FinishEdit();
    void MoveSelected(int by);
    void Select(int row);
    void ShowSelected();
    void Refuse(const wxString& what, const wxString& why);
    void UpdateControls();
    void PlaceBesideWindow();

    wxPropertyGrid* m_grid;
    const wxArrayString m_original;
    wxArrayString m_numbers;
    wxListBox* m_list;
    wxButton* m_add;
    wxButton* m_remove;
    wxButton* m_up;
    wxButton* m_down;
    wxStaticText* m_count;
    wxTextCtrl* m_entry;
    wxStaticText* m_why;
    // The row whose number the entry holds an edit of, and whether the row was added for it.
    int m_editRow = -1;
    bool m_editAdded = false;
    int m_selectedBefore = -1; // the row selected before a row was added
    bool m_selecting = false;  // the selection is the program's, not the user's
    wxSize m_size;
};

#endif
