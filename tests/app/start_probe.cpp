// The real application start, on a configuration folder of the caller's (its first argument),
// followed by a report of what the window shows: every text a translation can reach, and the rows.
// Then it closes the window as the user would.
#include "app.h"
#include "ids.h"
#include "keys.h"
#include "mainframe.h"
#include "platform.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>

#include <cstdio>
#include <memory>

static void Report(const char* what, const wxString& text)
{
    std::printf("%s: %s\n", what, text.utf8_str().data());
}

class ProbeApp : public RevIdevedApp
{
public:
    bool OnInit() override
    {
        if ( argc > 1 )
            platform::SetConfigDirectory(argv[1].utf8_string());
        if ( !RevIdevedApp::OnInit() )
            return false;

        wxWindow* frame = GetTopWindow();
        Report("title", frame->GetLabel());
        for ( wxWindowID id : { ID_ADD, ID_DELETE, ID_UP, ID_DOWN } )
            Report("tooltip", wxWindow::FindWindowById(id, frame)->GetToolTipText());
        // The list's menu: each command's words with its access key, and the key drawn beside it.
        std::unique_ptr<wxMenu> menu(static_cast<MainFrame*>(frame)->MakeListMenu());
        for ( wxMenuItem* item : menu->GetMenuItems() )
            if ( !item->IsSeparator() )
                Report("menu", item->GetItemLabel().BeforeFirst('\t') + " | " + DrawnKey(item));
        auto* grid = wxDynamicCast(wxWindow::FindWindowById(ID_GRID, frame), wxPropertyGrid);
        for ( wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it )
            Report("property", (*it)->GetLabel());
        // The toolkit's own words, which it made before any catalog was there.
        Report("choices", wxPGGlobalVars->m_boolChoices[0].GetText() + "/" +
                              wxPGGlobalVars->m_boolChoices[1].GetText());
        auto* list = wxDynamicCast(wxWindow::FindWindowById(ID_LIST, frame), wxListCtrl);
        for ( long row = 0; row < list->GetItemCount(); ++row )
            Report("row", list->GetItemText(row));
        std::fflush(stdout);
        frame->Close();
        return true;
    }
};

wxIMPLEMENT_APP(ProbeApp);
