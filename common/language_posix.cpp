// The catalogs on POSIX systems: the toolkit's own are in the system's folders.
#include "language.h"

wxMsgCatalog* CatalogsBeside::LoadElsewhere(const wxString& domain, const wxString& lang)
{
    return m_everywhere.LoadCatalog(domain, lang);
}
