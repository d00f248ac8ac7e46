// The list's commands, and what the edits they make do to the list, made and undone alike.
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
    if ( Submit(GroupsEdit::Insert(this, m_list->GetItemCount(), LineGroup(), _(L"Eintrag hinzufügen"))) )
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
    if ( Submit(GroupsEdit::Remove(this, m_current, *CurrentGroup(), _(L"Eintrag löschen"))) )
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
    if ( Submit(GroupsEdit::Move(this, m_current, m_current - 1, _("Nach oben"))) )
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
    if ( Submit(GroupsEdit::Move(this, m_current, m_current + 1, _("Nach unten"))) )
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
    if ( Submit(GroupsEdit::Insert(this, m_current + 1, *CurrentGroup(), _("Duplizieren"))) )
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

// What the edits do, made and undone alike. Each makes the row it concerns current, so that the
// sheet shows what changed; a value set in the sheet itself is shown there already.
void MainFrame::SetGroupValue(long row, const wxString& property, const wxVariant& value, bool show)
{
    Changed();
    m_list->Freeze();
    StoreValue(GroupAt(row), property, value);
    if ( show )
        MakeCurrent(row);
    Relabel();
}

void MainFrame::InsertGroup(long row, const LineGroup& group)
{
    Changed();
    m_list->Freeze();
    row = m_list->InsertItem(row, wxString());
    m_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(new LineGroup(group)));
    screenreader::RowsReplaced(m_list, row);
    SelectRow(row);
    Relabel();
    if ( m_list->GetItemCount() == 1 )
        ShowSheet(true);
}

// Row `then` becomes current, or else the group that takes the row's place, or else the one above.
void MainFrame::RemoveGroup(long row, long then)
{
    Changed();
    m_list->Freeze();
    LineGroup* group = GroupAt(row);
    m_list->DeleteItem(row);
    delete group;
    screenreader::RowsReplaced(m_list, row);

    const int count = m_list->GetItemCount();
    m_current = -1;
    if ( count > 0 )
        MakeCurrent(then >= 0 && then < count ? then : std::min(row, long(count - 1)));
    Relabel();

    if ( count == 0 )
        ShowEmptyList();
}

void MainFrame::MoveGroup(long from, long to)
{
    Changed();
    m_list->Freeze();
    SwapGroups(from, to);
    screenreader::RowsReplaced(m_list, std::min(from, to));
    MakeCurrent(to);
    Relabel();
}

void MainFrame::ReplaceGroups(const std::vector<LineGroup>& groups, long current)
{
    Changed();
    m_list->Freeze();
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
        delete GroupAt(row);
    m_list->DeleteAllItems();
    screenreader::RowsReplaced(m_list, 0);
    m_current = -1;
    int64_t first = 0;
    for ( const LineGroup& group : groups )
    {
        wxListItem row;
        row.SetId(m_list->GetItemCount());
        row.SetText(GroupLabel(first, group.lines));
        first += group.lines;
        row.SetData(new LineGroup(group));
        m_list->InsertItem(row);
    }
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
