// The toolkit's floor for start-up: a program that builds the same controls as the editor's main
// window, empty, and shows them; no configuration, no catalogs.
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>

#include "icons.h"

class BareApp : public wxApp
{
public:
    bool OnInit() override
    {
        // The former target belongs to the caller once replaced, so it is deleted here; messages
        // then go to standard error instead of a message box.
        delete wxLog::SetActiveTarget(new wxLogStderr);
        // The frame destroys itself when closed, and its children and sizers with it, so none of
        // them is deleted by hand.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Ostrel Fax Provider");
        frame->SetIcons(ProgramIcons());
        auto* panel = new wxPanel(frame);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        for ( ButtonIcon icon :
              { ButtonIcon::Add, ButtonIcon::Delete, ButtonIcon::Up, ButtonIcon::Down } )
        {
            // Both pictures are made, normal and disabled, though the buttons stay enabled, so the
            // start pays for both.
            auto* button = new wxBitmapButton(panel, wxID_ANY, ButtonPicture(icon, false));
            button->SetBitmapDisabled(ButtonPicture(icon, true));
            buttons->Add(button, 0, wxALL, 4);
        }
        auto* left = new wxBoxSizer(wxVERTICAL);
        left->Add(buttons, 0, wxEXPAND | wxLEFT, 10);
        auto* list = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                    wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL);
        // Report mode shows its rows through columns, so one is needed even with the header
        // hidden.
        list->InsertColumn(0, "item");
        list->SetMinSize(wxSize(160, 200));
        left->Add(list, 1, wxEXPAND);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(left, 0, wxEXPAND);
        auto* grid = new wxPropertyGrid(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                        wxPG_SPLITTER_AUTO_CENTER | wxPG_HIDE_MARGIN);
        // The minimum width counts when the sizers are fitted below; -1 leaves the height open.
        grid->SetMinSize(wxSize(480, -1));
        grid->Append(new wxPropertyCategory("Einstellungen"));
        grid->Append(new wxUIntProperty("Controller", "ctrl", 0));
        grid->Append(new wxUIntProperty("Leitungen", "lines", 0));
        grid->Append(new wxBoolProperty("CLIP", "clip", false));
        grid->Append(new wxStringProperty("Abgehende Rufnummer", "outbound"));
        grid->Append(new wxArrayStringProperty("Eingehende Rufnummern", "inbound", wxArrayString()));
        // Proportion 1 gives the grid the extra width of a wider window; the left side keeps its
        // own.
        row->Add(grid, 1, wxEXPAND);
        panel->SetSizerAndFit(row);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        // The panel is fitted before the frame, whose size is worked out from the panel's.
        frame->SetSizerAndFit(sizer);
        frame->Show();
        return true;
    }
};

wxIMPLEMENT_APP(BareApp);
