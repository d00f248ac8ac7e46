#ifndef REVIDEVED_UI_HISTORY_H
#define REVIDEVED_UI_HISTORY_H

#include "linegroup.h"

#include <wx/cmdproc.h>

#include <vector>

class GroupsDocument;

// The toolkit's history, which also tells what a redo would do next.
class EditHistory : public wxCommandProcessor
{
public:
    wxCommand* NextCommand() const
    {
        const auto next = m_currentCommand ? m_currentCommand->GetNext() : m_commands.GetFirst();
        return next ? static_cast<wxCommand*>(next->GetData()) : nullptr;
    }
};

// One change to the document's groups, as its history keeps it to undo and redo. It holds copies
// of what it needs: records come and go with their rows.
class GroupsEdit : public wxCommand
{
public:
    // The group in `row` set from `before` to `after`, which differ in one setting.
    static GroupsEdit* Value(GroupsDocument* document, long row, const LineGroup& before, const LineGroup& after,
                             const wxString& name);
    // `group` put in at `row` (Add, Duplicate), or the group at `row` taken out (Delete). Undone,
    // an insertion makes current again the row that was current before it, `current`.
    static GroupsEdit* Insert(GroupsDocument* document, long row, const LineGroup& group, long current,
                              const wxString& name);
    static GroupsEdit* Remove(GroupsDocument* document, long row, const LineGroup& group, const wxString& name);
    // The group at `from` moved to the row beside it, `to`.
    static GroupsEdit* Move(GroupsDocument* document, long from, long to, const wxString& name);
    // Every group replaced: `before` with `after`, each with the row that is current with it.
    static GroupsEdit* Replace(GroupsDocument* document, std::vector<LineGroup> before, long currentBefore,
                               std::vector<LineGroup> after, long currentAfter, const wxString& name);

    bool Do() override { return Apply(true); }
    bool Undo() override { return Apply(false); }

private:
    enum class Kind { Value, Insert, Remove, Move, Replace };
    GroupsEdit(GroupsDocument* document, Kind kind, const wxString& name);
    bool Apply(bool forward);

    GroupsDocument* m_document;
    Kind m_kind;
    long m_row = -1;
    long m_other = -1;
    LineGroup m_group, m_groupAfter;
    std::vector<LineGroup> m_groupsBefore, m_groupsAfter;
    // Made by an edit the sheet already shows: the first time, only the group takes the value.
    bool m_done = false;
};

#endif
