// Writes the program's icon as drawn, one PNG a size, for scripts/make-icons.sh to put together
// into the Windows program's icon file. Usage: icon_export FOLDER SIZE...
#include "icons.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

class ExportApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

int main(int argc, char** argv)
{
    if ( argc < 3 )
    {
        std::fprintf(stderr, "usage: icon_export FOLDER SIZE...\n");
        return 2;
    }
    wxApp::SetInstance(new ExportApp);
    int toolkitArgc = 1;
    if ( !wxEntryStart(toolkitArgc, argv) || !wxTheApp->CallOnInit() )
        return 1;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxImage::AddHandler(new wxPNGHandler);
    int result = 0;
    for ( int i = 2; i < argc; ++i )
    {
        const int size = std::atoi(argv[i]);
        const wxString path = wxString::Format("%s/revideved-%d.png", argv[1], size);
        if ( size <= 0 || !ProgramIconImage(size).SaveFile(path, wxBITMAP_TYPE_PNG) )
            result = 1;
    }
    wxEntryCleanup();
    return result;
}
