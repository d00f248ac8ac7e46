#ifndef REVIDEVED_UI_PORT_H
#define REVIDEVED_UI_PORT_H

// What the window's own controls leave to the toolkit's port they run on, where the ports draw or
// offer things differently. Each port has its side in a folder of its own: gtk/ and msw/.

class GroupListCtrl;
class NoticeBar;
class wxListBox;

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

} // namespace port

#endif
