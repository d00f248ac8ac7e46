#ifndef REVIDEVED_UI_HISTORY_H
#define REVIDEVED_UI_HISTORY_H

#include "linegroup.h"

#include <wx/cmdproc.h>
#include <wx/variant.h>

#include <vector>

class MainFrame;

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

// One change to the list of groups, as the window's history keeps it to undo and redo. It holds
// copies of what it needs: a row's record belongs to its row, and rows come and go.
class GroupsEdit : public wxCommand
{
public:
    // A setting of the group in `row` set from `before` to `after`.
    static GroupsEdit* Value(MainFrame* frame, long row, const wxString& property, const wxVariant& before,
                             const wxVariant& after, const wxString& name);
    // `group` put in at `row` (Add, Duplicate), or the group at `row` taken out (Delete). Undone,
    // an insertion makes current again the row that was current before it.
    static GroupsEdit* Insert(MainFrame* frame, long row, const LineGroup& group, const wxString& name);
    static GroupsEdit* Remove(MainFrame* frame, long row, const LineGroup& group, const wxString& name);
    // The group at `from` moved to the row beside it, `to`.
    static GroupsEdit* Move(MainFrame* frame, long from, long to, const wxString& name);
    // Every group replaced: `before` with `after`, each with the row that is current with it.
    static GroupsEdit* Replace(MainFrame* frame, std::vector<LineGroup> before, long currentBefore,
                               std::vector<LineGroup> after, long currentAfter, const wxString& name);

    bool Do() override { return Apply(true); }
    bool Undo() override { return Apply(false); }

private:
    enum class Kind { Value, Insert, Remove, Move, Replace };
    GroupsEdit(MainFrame* frame, Kind kind, const wxString& name);
    bool Apply(bool forward);

    MainFrame* m_frame;
    Kind m_kind;
    long m_row = -1;
    long m_other = -1;
    wxString m_property;
    wxVariant m_before, m_after;
    LineGroup m_group;
    std::vector<LineGroup> m_groupsBefore, m_groupsAfter;
    // Made by an edit the sheet already shows: the first time, only the group takes the value.
    bool m_done = false;
};

#endif
