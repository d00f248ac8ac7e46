#ifndef REVIDEVED_UI_KEYS_H
#define REVIDEVED_UI_KEYS_H

// The keys of the window's commands, named one way wherever the window shows them: in the list's
// menu, beside each command, and in the buttons' tooltips.

#include <wx/accel.h>
#include <wx/string.h>

class wxMenuItem;

// `key` as the list's menu names it, in the language the window is shown in. The menu's words
// are the system's: on GTK the menu draws its keys itself, from GTK's own catalog ("Entf",
// "Alt+Runter"); on Windows it shows the toolkit's names, from the toolkit's catalog ("Löschen",
// "Alt+Herunter").
wxString KeyLabel(const wxAcceleratorEntry& key);

// The key that a menu draws beside `item`, in its words; empty when it draws none.
wxString DrawnKey(wxMenuItem* item);

// The key of one of the list's commands (Add, Delete, Up, Down, the copy, Undo, Redo) that the
// menu shows beside it. Add has Insert too, in the list.
wxAcceleratorEntry CommandKey(int id);

// Both keys of Add, or the one of another command, as its button's tooltip names them.
wxString ButtonKeys(int id);

#endif
