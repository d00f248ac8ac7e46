#include "document.h"

#include "configformat.h"
#include "settings.h"

#include <algorithm>
#include <utility>

void GroupsDocument::Load()
{
    m_groups = LoadGroups(&m_seen, &m_read);
}

void GroupsDocument::StoreAtEnd(long row, const LineGroup& group)
{
    if ( At(row) )
        *m_groups[size_t(row)] = group;
}

std::vector<LineGroup> GroupsDocument::HeldGroups() const
{
    std::vector<LineGroup> groups;
    groups.reserve(m_groups.size());
    for ( const auto& group : m_groups )
        groups.push_back(*group);
    return groups;
}

// Read again from the bytes read at the start, rather than kept as a copy that most sessions
// never need.
std::vector<LineGroup> GroupsDocument::OpenedGroups() const
{
    GroupList read;
    ParseGroups(reinterpret_cast<const unsigned char*>(m_seen.bytes.data()), m_seen.bytes.size(), &read);
    std::vector<LineGroup> groups;
    groups.reserve(read.size());
    for ( const auto& group : read )
        groups.push_back(*group);
    return groups;
}

bool GroupsDocument::DiffersFromOpened() const
{
    const std::vector<LineGroup> opened = OpenedGroups();
    if ( long(opened.size()) != Count() )
        return true;
    for ( long row = 0; row < Count(); ++row )
    {
        if ( opened[size_t(row)] != *At(row) )
            return true;
    }
    return false;
}

bool GroupsDocument::Submit(GroupsEdit* edit)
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

void GroupsDocument::Undo()
{
    m_applying = true;
    m_history.Undo();
    m_applying = false;
}

void GroupsDocument::Redo()
{
    m_applying = true;
    m_history.Redo();
    m_applying = false;
}

SaveResult GroupsDocument::Save(bool sessionEnding)
{
    std::vector<const LineGroup*> groups;
    groups.reserve(m_groups.size());
    for ( const auto& group : m_groups )
        groups.push_back(group.get());
    // A save that put its bytes in place, even one whose folder could not be flushed, is what the
    // file holds now: the next one must not take them for another writer's.
    if ( !m_saved )
        m_saved = m_seen;
    // At the session's end nothing waits for us long.
    return SaveGroups(groups, &*m_saved, sessionEnding ? kSaveLockWaitAtEndMs : kSaveLockWaitMs);
}

bool GroupsDocument::FirstFailureSinceChange()
{
    if ( m_saveFailedAt == m_changes )
        return false;
    m_saveFailedAt = m_changes;
    return true;
}

// Counted before anything changes: the view may let go of what said the last change's outcome.
void GroupsDocument::Changing()
{
    ++m_changes;
    if ( m_view )
        m_view->GroupsChanging();
}

void GroupsDocument::SetGroup(long row, const LineGroup& group, bool show)
{
    Changing();
    *m_groups[size_t(row)] = group;
    if ( m_view )
        m_view->GroupSet(row, show);
}

void GroupsDocument::InsertGroup(long row, const LineGroup& group)
{
    Changing();
    row = std::clamp(row, 0L, Count());
    m_groups.insert(m_groups.begin() + row, std::make_unique<LineGroup>(group));
    if ( m_view )
        m_view->GroupInserted(row);
}

void GroupsDocument::RemoveGroup(long row, long then)
{
    Changing();
    m_groups.erase(m_groups.begin() + row);
    if ( m_view )
        m_view->GroupRemoved(row, then);
}

void GroupsDocument::SwapGroups(long from, long to)
{
    Changing();
    std::swap(m_groups[size_t(from)], m_groups[size_t(to)]);
    if ( m_view )
        m_view->GroupsSwapped(from, to);
}

void GroupsDocument::ReplaceGroups(const std::vector<LineGroup>& groups, long current)
{
    Changing();
    m_groups.clear();
    m_groups.reserve(groups.size());
    for ( const LineGroup& group : groups )
        m_groups.push_back(std::make_unique<LineGroup>(group));
    if ( m_view )
        m_view->GroupsReplaced(current);
}
