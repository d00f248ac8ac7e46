#ifndef REVIDEVED_UI_DOCUMENT_H
#define REVIDEVED_UI_DOCUMENT_H

#include "configfile.h"
#include "history.h"

#include <optional>
#include <vector>

// What shows the document's groups, one row per record in the records' order. Each edit, made or
// undone, first says that a change comes, then changes the records, then says which rows to show
// anew: by then the records are as the rows must show them.
class GroupsView
{
public:
    virtual ~GroupsView() = default;

    virtual void GroupsChanging() = 0;
    // The record in `row` took a value; with `show`, its row becomes current.
    virtual void GroupSet(long row, bool show) = 0;
    virtual void GroupInserted(long row) = 0;
    // Row `then` becomes current, or else the group that took the row's place, or else the one above.
    virtual void GroupRemoved(long row, long then) = 0;
    // The records in `from` and `to` swapped places; `to` becomes current.
    virtual void GroupsSwapped(long from, long to) = 0;
    // Every record is new; `current` becomes current, as near as the rows allow.
    virtual void GroupsReplaced(long current) = 0;
};

// The line groups being edited, in row order, and all that belongs to them rather than to the
// window: the file as read, the history of edits, whether anything changed, and the save.
class GroupsDocument
{
public:
    explicit GroupsDocument(GroupsView* view = nullptr) : m_view(view) {}

    // Reads the configuration file: its groups, and its bytes for the save and for Discard.
    void Load();
    // What that read came to.
    const ReadOutcome& Read() const { return m_read; }
    size_t ReadSize() const { return m_seen.bytes.size(); }

    long Count() const { return long(m_groups.size()); }
    // The record shown in `row`, or none outside the rows.
    const LineGroup* At(long row) const
    {
        return row >= 0 && row < Count() ? m_groups[size_t(row)].get() : nullptr;
    }
    // At the end, when nothing is undone any more: `group` is stored in `row` outside the history,
    // and nothing is shown anew.
    void StoreAtEnd(long row, const LineGroup& group);

    std::vector<LineGroup> HeldGroups() const;
    // Of a damaged file, the groups before the damage, as the window showed them.
    std::vector<LineGroup> OpenedGroups() const;
    bool DiffersFromOpened() const;

    // Takes `edit` and makes it; while an edit is being made, undone or redone, none is taken.
    bool Submit(GroupsEdit* edit);
    bool Applying() const { return m_applying; }
    // The edit an undo would take back, and the one a redo would make again.
    const wxCommand* NextUndo() const { return m_history.GetCurrentCommand(); }
    const wxCommand* NextRedo() const { return m_history.NextCommand(); }
    void Undo();
    void Redo();

    // Every change the user makes counts up, also one that no edit records.
    long Changes() const { return m_changes; }
    void CountChange() { ++m_changes; }

    // Writes the groups in their order, in place of what the file held as far as the document
    // knows. At the session's end the wait for another writer's lock is shorter.
    SaveResult Save(bool sessionEnding);
    // A failed save keeps the window open once: closing again with nothing changed since gives up.
    // True, and remembered, when this failure is the first since the last change.
    bool FirstFailureSinceChange();
    // The start found that no save can succeed: as if one had failed just now.
    void SaveFailedAtStart() { m_saveFailedAt = m_changes; }

private:
    // The history's edits change the records, and through the view the rows.
    friend class GroupsEdit;

    void SetGroup(long row, const LineGroup& group, bool show);
    void InsertGroup(long row, const LineGroup& group);
    void RemoveGroup(long row, long then);
    void SwapGroups(long from, long to);
    void ReplaceGroups(const std::vector<LineGroup>& groups, long current);
    void Changing();

    GroupsView* m_view;
    GroupList m_groups;
    ReadOutcome m_read;
    // What the file held when it was read, which Discard goes back to; and from the first save on,
    // what the file holds as far as the document knows, which its next save must find.
    StoredFile m_seen;
    std::optional<StoredFile> m_saved;
    long m_changes = 0;
    long m_saveFailedAt = -1;
    // From the file as opened; its edits hold copies of the groups they concern.
    EditHistory m_history;
    // An edit is being made, undone or redone: nothing else is submitted meanwhile.
    bool m_applying = false;
};

#endif
