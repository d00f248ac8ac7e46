// Undo, redo, and discarding every change back to the file as it was opened.
#include "mainframe.h"

#include "access.h"
#include "configformat.h"
#include "grouplistctrl.h"
#include "settings.h"

#include <wx/intl.h>
#include <wx/utils.h>

#include <vector>

bool MainFrame::Submit(GroupsEdit* edit)
{
    if ( m_applying )
    {
        delete edit;
        return false;
    }
    m_applying = true;
    const bool done = m_history.Submit(edit);
    m_applying = false;
    return done;
}

std::vector<LineGroup> MainFrame::HeldGroups() const
{
    std::vector<LineGroup> groups;
    groups.reserve(size_t(m_list->GetItemCount()));
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
        groups.push_back(*GroupAt(row));
    return groups;
}

// Read again from the bytes read at the start, rather than kept as a copy that most sessions
// never need: of a damaged file, the groups before the damage, as the window showed them.
std::vector<LineGroup> MainFrame::OpenedGroups() const
{
    GroupList read;
    ParseGroups(reinterpret_cast<const unsigned char*>(m_seen.bytes.data()), m_seen.bytes.size(), &read);
    std::vector<LineGroup> groups;
    groups.reserve(read.size());
    for ( const auto& group : read )
        groups.push_back(*group);
    return groups;
}

bool MainFrame::DiffersFromOpened() const
{
    const std::vector<LineGroup> opened = OpenedGroups();
    if ( long(opened.size()) != m_list->GetItemCount() )
        return true;
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
    {
        if ( opened[size_t(row)] != *GroupAt(row) )
            return true;
    }
    return false;
}

void MainFrame::OnDiscard(wxCommandEvent&)
{
    SettleEditor();
    if ( !DiffersFromOpened() )
    {
        wxBell();
        return;
    }
    if ( Submit(GroupsEdit::Replace(this, HeldGroups(), m_current, OpenedGroups(), m_current,
                                    // TRANSLATORS: the name of an edit, also pasted into "Rückgängig: %s" and
                                    // "Wiederholt: %s."; the menu command's words.
                                    _(L"Alle Änderungen verwerfen"))) )
        // TRANSLATORS: said to a screen reader after the command "Alle Änderungen verwerfen".
        SayDone(_(L"Alle Änderungen verworfen."));
}

// From the menu as from Ctrl+Z and Ctrl+Y in the editor: text typed there is the latest change, which
// an undo takes back first and which leaves nothing to redo. Storing it first would end the redo
// that the menu offered.
void MainFrame::OnUndo(wxCommandEvent&)
{
    if ( EditorTyped() )
        PutBackEditorText();
    else
        UndoOrRedo(false);
}

void MainFrame::OnRedo(wxCommandEvent&)
{
    if ( EditorTyped() )
        wxBell();
    else
        UndoOrRedo(true);
}

// A value still open in the sheet is stored first if the sheet takes it, as its own edit, which the
// undo then takes back; one it refuses is put back.
void MainFrame::UndoOrRedo(bool redo)
{
    SettleEditor();
    wxCommand* edit = redo ? m_history.NextCommand() : m_history.GetCurrentCommand();
    if ( !edit )
    {
        wxBell();
        return;
    }
    const wxString name = edit->GetName();
    m_applying = true;
    if ( redo )
        m_history.Redo();
    else
        m_history.Undo();
    m_applying = false;
    // TRANSLATORS: said to a screen reader; %s is the edit's name, as "Eintrag löschen".
    const wxString done = redo ? wxString::Format(_("Wiederholt: %s."), name)
                               // TRANSLATORS: said to a screen reader; %s is the edit's name, as "Eintrag
                               // löschen".
                               : wxString::Format(_(L"Rückgängig gemacht: %s."), name);
    const LineGroup* group = CurrentGroup();
    screenreader::Say(m_list, done + " " +
                                  // TRANSLATORS: said to a screen reader; %s is the row's label, as "Ostrel
                                  // Fax 1 - 4".
                                  (group ? wxString::Format(_("Aktuelle Gruppe: %s."), m_list->GetItemText(m_current))
                                         : wxString(_("Die Liste ist leer."))));
}
