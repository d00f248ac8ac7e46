// The catalogs on Windows: only those beside the program.
#include "language.h"

wxMsgCatalog* CatalogsBeside::LoadElsewhere(const wxString&, const wxString&)
{
    // An English start would search every folder the toolkit knows for the toolkit's English
    // catalog, which does not exist.
    return nullptr;
}
