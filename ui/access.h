#ifndef REVIDEVED_UI_ACCESS_H
#define REVIDEVED_UI_ACCESS_H

// What a screen reader learns about the window. The toolkit gives its self-drawn list and property
// sheet nothing a screen reader can read, so this unit describes them itself, where the platform
// lets it; the window only says what changed. Where there is nothing to do, every call is empty.

class wxListBox;
class wxListCtrl;
class wxPropertyGrid;
class wxString;
class wxWindow;

namespace screenreader
{

// A button that shows only a picture gets the name of its command.
void NameButton(wxWindow* button, const wxString& name);
// A dialog is read as one, by the name its title bar shows, where the toolkit calls it a frame.
void NameDialog(wxWindow* dialog);
// A native control is read with `name`, whatever label the layout puts beside it.
void NameControl(wxWindow* control, const wxString& name);

// The list's rows and the sheet's settings become children of their own that a screen reader can
// read, select and, in the sheet, change; `refusal` is said when the sheet refuses a value.
void ExposeList(wxListCtrl* list, const wxString& name);
void ExposeSheet(wxPropertyGrid* grid, const wxString& name, const wxString& refusal);
// The info bar is announced as an alert when it appears; its close button gets `closeName`.
void ExposeNotice(wxWindow* bar, const wxString& closeName);

// Rows were added, removed or relabelled.
void ListChanged(wxListCtrl* list);
// The rows from `from` on hold other groups than before, or are gone: an insertion or deletion there.
void RowsReplaced(wxListCtrl* list, long from);
// `row` is the list's selected row now.
void RowSelected(wxListCtrl* list, long row);
// The program selected `row` of a list box: the keyboard's place, which a reader reads as the
// focused row, goes there too.
void BoxRowSelected(wxListBox* list, int row);
// The sheet's values were set or edited.
void SheetChanged(wxPropertyGrid* grid);
// The sheet, or a check of the editor open in it (`where`), refused a value, for `reason` if given.
void ValueRefused(wxWindow* where);
void ValueRefused(wxWindow* where, const wxString& reason);
// The bar now shows `text`.
void NoticeShown(wxWindow* bar, const wxString& text);
// `text` is said at once, wherever the focus is, and shown nowhere: what a command did. `window`
// is any window of the program's.
void Say(wxWindow* window, const wxString& text);

} // namespace screenreader

#endif
