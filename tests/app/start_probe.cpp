// The real application start, on a configuration folder of the caller's (its first argument),
// followed by a report of what the window shows: every text a translation can reach, the rows, and
// the bar's message when it shows one. Then it closes the window as the user would, and once more
// when the close was held up (a failed save, a version kept beside the file), reporting what the
// bar says then. A second argument names a file whose bytes another program writes over the
// configuration file while the window is open, before the close.
#include "app.h"
#include "ids.h"
#include "keys.h"
#include "mainframe.h"
#include "noticebar.h"
#include "platform.h"

#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>

#include <wx/ffile.h>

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
        if ( !frame )
            return true; // no window: the application ends with its status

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
        ReportNotice("notice", frame);
        std::fflush(stdout);
        if ( argc > 2 && !ReplaceConfig(argv[1], argv[2]) )
            return false;
        frame->Close();
        // A close that a failed save held up leaves the window open, its bar saying why; the next
        // close gives up. One whose save kept a version beside the file says where; the next ends.
        if ( !IsScheduledForDestruction(frame) && ReportNotice("notice after close", frame) )
        {
            std::fflush(stdout);
            frame->Close();
        }
        return true;
    }

private:
    // As another program does: written in place, without our save's lock or backup.
    static bool ReplaceConfig(const wxString& folder, const wxString& from)
    {
        wxFFile in(from, "rb"), out(folder + wxFILE_SEP_PATH + "ostrelfsp.conf", "wb");
        wxString bytes;
        return in.IsOpened() && out.IsOpened() && in.ReadAll(&bytes, wxConvISO8859_1) &&
               out.Write(bytes, wxConvISO8859_1) && out.Close();
    }

    static bool ReportNotice(const char* what, wxWindow* frame)
    {
        for ( wxWindow* child : frame->GetChildren() )
            if ( auto* bar = dynamic_cast<NoticeBar*>(child) )
                if ( bar->IsShown() )
                {
                    Report(what, bar->GetMessage());
                    return true;
                }
        return false;
    }
};

wxIMPLEMENT_APP(ProbeApp);
