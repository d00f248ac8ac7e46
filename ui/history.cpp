/*
 * Builds the undoable changes to the frame's groups and plays them in either direction. The static
 * makers fill one GroupsEdit according to its kind; Do and Undo both lead to Apply, which calls
 * back into the frame. Rows are plain indexes, so an edit fits only the list as it stood at its
 * place in the history.
 */
#include "history.h"

#include "mainframe.h"

GroupsEdit::GroupsEdit(MainFrame* frame, Kind kind, const wxString& name)
    : wxCommand(true, name), m_frame(frame), m_kind(kind)
{
}

GroupsEdit* GroupsEdit::Value(MainFrame* frame, long row, const wxString& property, const wxVariant& before,
                              const wxVariant& after, const wxString& name)
{
    auto* edit = new GroupsEdit(frame, Kind::Value, name);
    edit->m_row = row;
    edit->m_property = property;
    edit->m_before = before;
    edit->m_after = after;
    return edit;
}

GroupsEdit* GroupsEdit::Insert(MainFrame* frame, long row, const LineGroup& group, const wxString& name)
{
    auto* edit = new GroupsEdit(frame, Kind::Insert, name);
    edit->m_row = row;
    edit->m_group = group;
    // Read when the edit is made, not when it runs, so make the edit before the group goes in.
    edit->m_other = frame->m_current;
    return edit;
}

GroupsEdit* GroupsEdit::Remove(MainFrame* frame, long row, const LineGroup& group, const wxString& name)
{
    auto* edit = Insert(frame, row, group, name);
    // Insert has filled m_other too, but Apply passes -1 for this kind instead.
    edit->m_kind = Kind::Remove;
    return edit;
}

GroupsEdit* GroupsEdit::Move(MainFrame* frame, long from, long to, const wxString& name)
{
    auto* edit = new GroupsEdit(frame, Kind::Move, name);
    edit->m_row = from;
    edit->m_other = to;
    return edit;
}

GroupsEdit* GroupsEdit::Replace(MainFrame* frame, std::vector<LineGroup> before, long currentBefore,
                                std::vector<LineGroup> after, long currentAfter, const wxString& name)
{
    auto* edit = new GroupsEdit(frame, Kind::Replace, name);
    edit->m_groupsBefore = std::move(before);
    edit->m_groupsAfter = std::move(after);
    // For this kind both fields hold current rows, not the place of a change.
    edit->m_row = currentBefore;
    edit->m_other = currentAfter;
    return edit;
}

bool GroupsEdit::Apply(bool forward)
{
    switch ( m_kind )
    {
        case Kind::Value:
            m_frame->SetGroupValue(m_row, m_property, forward ? m_after : m_before, m_done);
            break;
        case Kind::Insert:
        case Kind::Remove:
            // Doing an insertion and undoing a removal both put the group in; the other two cases
            // take it out.
            if ( forward == (m_kind == Kind::Insert) )
                m_frame->InsertGroup(m_row, m_group);
            else
                m_frame->RemoveGroup(m_row, m_kind == Kind::Insert ? m_other : -1);
            break;
        case Kind::Move:
            if ( forward )
                m_frame->MoveGroup(m_row, m_other);
            else
                m_frame->MoveGroup(m_other, m_row);
            break;
        case Kind::Replace:
            m_frame->ReplaceGroups(forward ? m_groupsAfter : m_groupsBefore, forward ? m_other : m_row);
            break;
    }
    // Set after the switch, so that SetGroupValue sees false on the first run and true on every
    // later one.
    m_done = true;
    return true;
}
