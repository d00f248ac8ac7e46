#ifndef REVIDEVED_UI_IDS_H
#define REVIDEVED_UI_IDS_H

#include <wx/windowid.h>

// Control ids from the toolkit's pool, taken when the program starts; their values mean nothing.
extern wxWindowIDRef ID_ADD;
extern wxWindowIDRef ID_DELETE;
extern wxWindowIDRef ID_UP;
extern wxWindowIDRef ID_DOWN;
extern wxWindowIDRef ID_LIST;
extern wxWindowIDRef ID_GRID;
extern wxWindowIDRef ID_DUPLICATE;
extern wxWindowIDRef ID_DISCARD;
extern wxWindowIDRef ID_UNDO;
extern wxWindowIDRef ID_REDO;

#endif
