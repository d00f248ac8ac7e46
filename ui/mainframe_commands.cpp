// The list's commands, and what the document's edits they make show in the list, made and undone
// alike.
#include "mainframe.h"

#include "access.h"
#include "grouplistctrl.h"

#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/utils.h>

#include <algorithm>
#include <vector>

// Every command first stores a value still being typed, as its own edit: an undo takes that back
// first. A refused one is dropped, as a selection drops it.
void MainFrame::OnAdd(wxCommandEvent&)
{
    m_grid->CommitChangesFromEditor();
    // TRANSLATORS: the name of an edit, also pasted into "Rückgängig: %s" and "Wiederholt: %s."; the button's
    // or menu command's words.
    if ( m_document.Submit(GroupsEdit::Insert(&m_document, m_document.Count(), LineGroup(), m_current,
                                              _(L"Eintrag hinzufügen"))) )
        // TRANSLATORS: said to a screen reader after Add, before "Aktuelle Gruppe: %s." names the new group.
        SayDone(_(L"Gruppe hinzugefügt."));
}

void MainFrame::OnDelete(wxCommandEvent&)
{
    if ( !CurrentGroup() )
        return;
    m_grid->CommitChangesFromEditor();
    const wxString deleted = m_list->GetItemText(m_current);
    // TRANSLATORS: the name of an edit, also pasted into "Rückgängig: %s" and "Wiederholt: %s."; the button's
    // or menu command's words.
    if ( m_document.Submit(GroupsEdit::Remove(&m_document, m_current, *CurrentGroup(), _(L"Eintrag löschen"))) )
        // TRANSLATORS: said to a screen reader; %s is the deleted group's label, as "Ostrel Fax 1 - 3".
        SayDone(wxString::Format(_(L"Gelöscht: %s."), deleted));
}

void MainFrame::OnUp(wxCommandEvent&)
{
    if ( m_current < 1 || m_current >= m_list->GetItemCount() )
        return;
    m_grid->CommitChangesFromEditor();
    const wxString moved = m_list->GetItemText(m_current);
    // TRANSLATORS: the name of an edit, also pasted into "Rückgängig: %s" and "Wiederholt: %s."; the button's
    // or menu command's words.
    if ( m_document.Submit(GroupsEdit::Move(&m_document, m_current, m_current - 1, _("Nach oben"))) )
        // TRANSLATORS: said to a screen reader; %s is the moved group's label before the move, which
        // changes with its place.
        SayDone(wxString::Format(_("Nach oben verschoben: %s."), moved));
}

void MainFrame::OnDown(wxCommandEvent&)
{
    if ( m_current < 0 || m_current >= m_list->GetItemCount() - 1 )
        return;
    m_grid->CommitChangesFromEditor();
    const wxString moved = m_list->GetItemText(m_current);
    // TRANSLATORS: the name of an edit, also pasted into "Rückgängig: %s" and "Wiederholt: %s."; the button's
    // or menu command's words.
    if ( m_document.Submit(GroupsEdit::Move(&m_document, m_current, m_current + 1, _("Nach unten"))) )
        // TRANSLATORS: said to a screen reader; %s is the moved group's label before the move, which
        // changes with its place.
        SayDone(wxString::Format(_("Nach unten verschoben: %s."), moved));
}

void MainFrame::OnDuplicate(wxCommandEvent&)
{
    if ( !CurrentGroup() )
    {
        wxBell();
        return;
    }
    m_grid->CommitChangesFromEditor();
    const wxString copied = m_list->GetItemText(m_current);
    // TRANSLATORS: the name of an edit, also pasted into "Rückgängig: %s" and "Wiederholt: %s."; the button's
    // or menu command's words.
    if ( m_document.Submit(GroupsEdit::Insert(&m_document, m_current + 1, *CurrentGroup(), m_current,
                                              _("Duplizieren"))) )
        // TRANSLATORS: said to a screen reader; %s is the label of the group copied, the copy being below it.
        SayDone(wxString::Format(_("Dupliziert: %s."), copied));
}

// Said wherever the focus is, with the group now current and how many there are: the row the list
// announces may sound like the one just deleted or moved, its label being its lines.
void MainFrame::SayDone(const wxString& done)
{
    const int count = m_list->GetItemCount();
    if ( !CurrentGroup() )
    {
        screenreader::Say(m_list, done + " " + _("Die Liste ist leer."));
        return;
    }
    screenreader::Say(m_list, done + " " + wxString::Format(_("Aktuelle Gruppe: %s."), m_list->GetItemText(m_current)) + " " +
                                  // TRANSLATORS: said to a screen reader after a command, after the current group.
                                  wxString::Format(wxPLURAL("%d Gruppe.", "%d Gruppen.", count), count));
}

// What the edits show, made and undone alike: the document's records have changed already. Each
// makes the row it concerns current, so that the sheet shows what changed; a value set in the sheet
// itself is shown there already.
void MainFrame::GroupsChanging()
{
    DismissNoticeOnChange();
    m_list->Freeze();
}

void MainFrame::GroupSet(long row, bool show)
{
    if ( show )
        MakeCurrent(row);
    Relabel();
}

void MainFrame::GroupInserted(long row)
{
    row = m_list->InsertItem(row, wxString());
    screenreader::RowsReplaced(m_list, row);
    SelectRow(row);
    Relabel();
    if ( m_list->GetItemCount() == 1 )
        ShowSheet(true);
}

void MainFrame::GroupRemoved(long row, long then)
{
    m_list->DeleteItem(row);
    screenreader::RowsReplaced(m_list, row);

    const int count = m_list->GetItemCount();
    m_current = -1;
    if ( count > 0 )
        MakeCurrent(then >= 0 && then < count ? then : std::min(row, long(count - 1)));
    Relabel();

    if ( count == 0 )
        ShowEmptyList();
}

// The rows keep their places; their labels follow their records.
void MainFrame::GroupsSwapped(long from, long to)
{
    screenreader::RowsReplaced(m_list, std::min(from, to));
    MakeCurrent(to);
    Relabel();
}

void MainFrame::GroupsReplaced(long current)
{
    m_list->DeleteAllItems();
    screenreader::RowsReplaced(m_list, 0);
    m_current = -1;
    FillList(nullptr);
    const long count = m_list->GetItemCount();
    if ( count > 0 )
    {
        ShowSheet(true);
        MakeCurrent(std::clamp(current, 0L, count - 1));
    }
    Relabel();
    if ( count == 0 )
        ShowEmptyList();
}
