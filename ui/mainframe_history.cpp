// Undo, redo, and discarding every change back to the file as it was opened.
#include "mainframe.h"

#include "access.h"
#include "grouplistctrl.h"

#include <wx/intl.h>
#include <wx/utils.h>

void MainFrame::OnDiscard(wxCommandEvent&)
{
    SettleEditor();
    if ( !m_document.DiffersFromOpened() )
    {
        wxBell();
        return;
    }
    if ( m_document.Submit(GroupsEdit::Replace(&m_document, m_document.HeldGroups(), m_current,
                                               m_document.OpenedGroups(), m_current,
                                               // TRANSLATORS: the name of an edit, also pasted into "Rückgängig: %s"
                                               // and "Wiederholt: %s."; the menu command's words.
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
    const wxCommand* edit = redo ? m_document.NextRedo() : m_document.NextUndo();
    if ( !edit )
    {
        wxBell();
        return;
    }
    const wxString name = edit->GetName();
    if ( redo )
        m_document.Redo();
    else
        m_document.Undo();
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
