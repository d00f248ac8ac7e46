#ifndef REVIDEVED_UI_PORT_H
#define REVIDEVED_UI_PORT_H

// What the window's own controls leave to the toolkit's port they run on, where the ports draw or
// offer things differently. Each port has its side in a folder of its own: gtk/ and msw/.

class GroupListCtrl;
class NoticeBar;
class wxBitmapBundle;
class wxListBox;
class wxString;
class wxTopLevelWindow;

namespace port
{

// Called once the list exists. Where the toolkit draws the list itself, its current row looks
// focused only while the list has the focus, and an empty list says so, and shows the focus too.
void DrawGroupList(GroupListCtrl* list);

// Called once the bar exists: the bar's button that hides its message, where the toolkit's own
// would not say so.
void AddHideButton(NoticeBar* bar);

// The height of one of the list box's rows, in pixels, as the system draws them: before the list is
// shown too, so that it can be made as tall as the rows it should show.
int ListBoxRowHeight(wxListBox* list);

// Called each time the bar shows a message, once the toolkit's bar holds its text: puts our own
// picture beside it, drawn for the bar's scale, where the toolkit shows none or the system's; and
// makes the bar as tall as its lines.
void ShowNoticePicture(NoticeBar* bar, const wxBitmapBundle& picture);

// The width that the bar's text has beside its picture and its button, once the bar is laid out;
// 0 before.
int NoticeTextRoom(NoticeBar* bar);

// The width of a line of the bar's text, as the bar draws it.
int NoticeTextWidth(NoticeBar* bar, const wxString& line);

// Called right before the window is first shown, at the size it starts with: the window manager
// gets it at that size, and places it whole on the screen as it places other programs' windows.
void PrepareFirstShow(wxTopLevelWindow* window);

} // namespace port

#endif
