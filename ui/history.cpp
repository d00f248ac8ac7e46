/*
 * Builds undoable edits of the document's groups and plays them in either direction. The static
 * makers store the copies and rows that a kind needs; Do and Undo then both go to Apply, which
 * picks the document call by kind and direction. The row fields change meaning with the kind, so a
 * maker and its case in Apply must agree.
 */
#include "history.h"

#include "document.h"

GroupsEdit::GroupsEdit(GroupsDocument* document, Kind kind, const wxString& name)
    : wxCommand(true, name), m_document(document), m_kind(kind)
{
}

GroupsEdit* GroupsEdit::Value(GroupsDocument* document, long row, const LineGroup& before, const LineGroup& after,
                              const wxString& name)
{
    auto* edit = new GroupsEdit(document, Kind::Value, name);
    edit->m_row = row;
    edit->m_group = before;
    edit->m_groupAfter = after;
    return edit;
}

GroupsEdit* GroupsEdit::Insert(GroupsDocument* document, long row, const LineGroup& group, long current,
                               const wxString& name)
{
    auto* edit = new GroupsEdit(document, Kind::Insert, name);
    edit->m_row = row;
    edit->m_group = group;
    edit->m_other = current;
    return edit;
}

GroupsEdit* GroupsEdit::Remove(GroupsDocument* document, long row, const LineGroup& group, const wxString& name)
{
    // The -1 is not read back: Apply passes its own for a removal.
    auto* edit = Insert(document, row, group, -1, name);
    edit->m_kind = Kind::Remove;
    return edit;
}

GroupsEdit* GroupsEdit::Move(GroupsDocument* document, long from, long to, const wxString& name)
{
    auto* edit = new GroupsEdit(document, Kind::Move, name);
    edit->m_row = from;
    edit->m_other = to;
    return edit;
}

GroupsEdit* GroupsEdit::Replace(GroupsDocument* document, std::vector<LineGroup> before, long currentBefore,
                                std::vector<LineGroup> after, long currentAfter, const wxString& name)
{
    auto* edit = new GroupsEdit(document, Kind::Replace, name);
    edit->m_groupsBefore = std::move(before);
    edit->m_groupsAfter = std::move(after);
    // Here both fields hold current rows, one for each set of groups.
    edit->m_row = currentBefore;
    edit->m_other = currentAfter;
    return edit;
}

bool GroupsEdit::Apply(bool forward)
{
    switch ( m_kind )
    {
        case Kind::Value:
            m_document->SetGroup(m_row, forward ? m_groupAfter : m_group, m_done);
            break;
        case Kind::Insert:
        case Kind::Remove:
            // Doing an insertion and undoing a removal both insert; the other two pairings remove.
            if ( forward == (m_kind == Kind::Insert) )
                m_document->InsertGroup(m_row, m_group);
            else
                m_document->RemoveGroup(m_row, m_kind == Kind::Insert ? m_other : -1);
            break;
        case Kind::Move:
            if ( forward )
                m_document->SwapGroups(m_row, m_other);
            else
                m_document->SwapGroups(m_other, m_row);
            break;
        case Kind::Replace:
            m_document->ReplaceGroups(forward ? m_groupsAfter : m_groupsBefore, forward ? m_other : m_row);
            break;
    }
    // Set after the switch, so only the first run of a value edit passes false.
    m_done = true;
    return true;
}
