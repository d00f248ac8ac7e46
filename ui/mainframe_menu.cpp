// The list's menu: its commands, each with the key that does the same, named as the menu shows
// it, and the same key names in the buttons' tooltips.
#include "mainframe.h"

#include "grouplistctrl.h"
#include "ids.h"
#include "keys.h"
#include "press.h"

#include <wx/bmpbuttn.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>

#include <memory>

// The right mouse button, the Menu key and Shift+F10 on the list: its commands, with the keys that
// do the same.
void MainFrame::OnListContextMenu(wxContextMenuEvent& event)
{
    wxPoint where = event.GetPosition();
    if ( where == wxDefaultPosition )
    {
        // From the keyboard: beside the current row, or the list's top.
        wxRect row;
        if ( m_current >= 0 && m_list->GetItemRect(m_current, row) )
            where = m_list->ClientToScreen(row.GetBottomLeft() + wxPoint(row.height, 0));
        else
            where = m_list->ClientToScreen(wxPoint(10, 10));
    }
    ShowListMenu(m_list->ScreenToClient(where));
}

wxAcceleratorEntry CommandKey(int id)
{
    if ( id == ID_ADD )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'N');
    if ( id == ID_DELETE )
        return wxAcceleratorEntry(wxACCEL_NORMAL, WXK_DELETE);
    if ( id == ID_UP )
        return wxAcceleratorEntry(wxACCEL_ALT, WXK_UP);
    if ( id == ID_DOWN )
        return wxAcceleratorEntry(wxACCEL_ALT, WXK_DOWN);
    if ( id == ID_DUPLICATE )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'D');
    if ( id == ID_UNDO )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'Z');
    if ( id == ID_REDO )
        return wxAcceleratorEntry(wxACCEL_CTRL, 'Y');
    return wxAcceleratorEntry();
}

wxString ButtonKeys(int id)
{
    const wxString key = KeyLabel(CommandKey(id));
    return id == ID_ADD ? KeyLabel(wxAcceleratorEntry(wxACCEL_NORMAL, WXK_INSERT)) + ", " + key : key;
}

namespace
{

// A command's words and its key, named as the toolkit names it in the language shown: the port
// draws it as the tooltips name it (keys.h).
void AppendCommand(wxMenu* menu, int id, const wxString& words)
{
    const wxAcceleratorEntry key = CommandKey(id);
    menu->Append(id, key.IsOk() ? words + "\t" + key.ToString() : words);
}

// An edit's name as a menu shows it: an & in it stands for itself.
wxString Literally(const wxString& name)
{
    wxString text = name;
    text.Replace("&", "&&");
    return text;
}

} // namespace

// Each command has an access key (the letter after &) of its own in each language.
wxMenu* MainFrame::MakeListMenu() const
{
    auto* menu = new wxMenu;
    // TRANSLATORS: menu commands; the letter after & is the access key, a different one for each
    // command of the list's menu.
    AppendCommand(menu, ID_ADD, _(L"&Eintrag hinzufügen"));
    AppendCommand(menu, ID_DELETE, _(L"Eintrag &löschen"));
    AppendCommand(menu, ID_UP, _("Nach &oben"));
    AppendCommand(menu, ID_DOWN, _("Nach &unten"));
    AppendCommand(menu, ID_DUPLICATE, _("&Duplizieren"));
    for ( wxWindow* button : { m_addButton, m_deleteButton, m_upButton, m_downButton } )
        menu->Enable(button->GetId(), button->IsEnabled());
    menu->Enable(ID_DUPLICATE, m_deleteButton->IsEnabled());
    menu->AppendSeparator();
    // The toolkit's own words for these come from its catalog, which the Windows build holds only
    // in part: the program's own, with what would be undone or redone.
    // Text typed in the sheet is the latest change, as for the keys: undone first, nothing after it.
    const wxPGProperty* typedIn = EditorTyped() ? m_grid->GetSelection() : nullptr;
    const wxCommand* undo = m_document.NextUndo();
    const wxCommand* redo = typedIn ? nullptr : m_document.NextRedo();
    wxString undoWords = _(L"&Rückgängig");
    if ( typedIn )
        // TRANSLATORS: a menu command that puts back the text a setting's editor opened with; „%s“ is the
        // setting's label, as "Controller"; & as above.
        undoWords = wxString::Format(_(L"&Rückgängig: Eingabe in „%s“"), Literally(typedIn->GetLabel()));
    else if ( undo )
        // TRANSLATORS: a menu command; %s is the edit it undoes, as "Eintrag löschen"; & as above.
        undoWords = wxString::Format(_(L"&Rückgängig: %s"), Literally(undo->GetName()));
    AppendCommand(menu, ID_UNDO, undoWords);
    // TRANSLATORS: a menu command; %s is the edit it does again; & as above.
    AppendCommand(menu, ID_REDO, redo ? wxString::Format(_("&Wiederholen: %s"), Literally(redo->GetName()))
                                      : wxString(_("&Wiederholen")));
    menu->Enable(ID_UNDO, typedIn || undo);
    menu->Enable(ID_REDO, redo != nullptr);
    menu->Append(ID_DISCARD, _(L"Alle Änderungen &verwerfen"));
    menu->Enable(ID_DISCARD, m_document.DiffersFromOpened());
    return menu;
}

void MainFrame::ShowListMenu(const wxPoint& where)
{
    std::unique_ptr<wxMenu> menu(MakeListMenu());
    // The open menu takes the keys from the sheet's editor, which then stores the text typed in
    // it, and that ended the redo the menu offered: the text stays as typed, for the command.
    const bool typed = EditorTyped();
    if ( typed )
        m_grid->EditorsValueWasNotModified();
    // Chosen, a command goes where its button's click goes, or where a key for it goes.
    const int chosen = m_list->GetPopupMenuSelectionFromUser(*menu, where);
    if ( typed && EditorTyped() )
        m_grid->EditorsValueWasModified();
    for ( wxWindow* button : { m_addButton, m_deleteButton, m_upButton, m_downButton } )
        if ( chosen == button->GetId() )
        {
            PressButton(button);
            return;
        }
    if ( chosen != wxID_NONE )
    {
        wxCommandEvent command(wxEVT_MENU, chosen);
        ProcessWindowEvent(command);
    }
}
