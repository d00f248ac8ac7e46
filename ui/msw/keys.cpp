// The Windows side of keys.h.
#include "keys.h"

#include <wx/menuitem.h>

// A menu of Windows shows the text after the tab as it is given: the toolkit's name of the key.
wxString KeyLabel(const wxAcceleratorEntry& key)
{
    return key.ToString();
}

wxString DrawnKey(wxMenuItem* item)
{
    return item->GetItemLabel().AfterFirst('\t');
}
