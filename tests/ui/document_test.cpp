// The document without a window: what its edits do to the records, in which order the view hears
// of them, whether the groups differ from the file as opened, and what a save writes.
#include "configfile.h"
#include "configformat.h"
#include "document.h"
#include "support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

// The controllers of the records, in row order, as "1 2 3".
std::string Rows(const GroupsDocument& document)
{
    std::string rows;
    for ( long row = 0; row < document.Count(); ++row )
        rows += (row ? " " : "") + std::to_string(document.At(row)->ctrl);
    return rows;
}

// What the view is told, each with the rows as the records stand when it is told.
class RecordingView : public GroupsView
{
public:
    GroupsDocument* document = nullptr;
    std::vector<std::string> heard;

    void GroupsChanging() override { Hear("changing"); }
    void GroupSet(long row, bool show) override { Hear("set " + std::to_string(row) + (show ? " shown" : "")); }
    void GroupInserted(long row) override { Hear("inserted " + std::to_string(row)); }
    void GroupRemoved(long row, long then) override
    {
        Hear("removed " + std::to_string(row) + " then " + std::to_string(then));
    }
    void GroupsSwapped(long from, long to) override
    {
        Hear("swapped " + std::to_string(from) + " " + std::to_string(to));
    }
    void GroupsReplaced(long current) override { Hear("replaced " + std::to_string(current)); }

    std::string Take()
    {
        std::string all;
        for ( const std::string& line : heard )
            all += (all.empty() ? "" : "; ") + line;
        heard.clear();
        return all;
    }

private:
    void Hear(const std::string& what) { heard.push_back(what + " [" + Rows(*document) + "]"); }
};

LineGroup Group(int32_t ctrl, int32_t lines)
{
    LineGroup group;
    group.ctrl = ctrl;
    group.lines = lines;
    return group;
}

// A file of three groups, with controllers 1, 2 and 3, in a folder of its own, and a document
// that read it.
struct Opened
{
    explicit Opened(RecordingView* shown = nullptr)
        : view(shown ? shown : &ownView), document(view)
    {
        const LineGroup groups[] = { Group(1, 1), Group(2, 4), Group(3, 2) };
        WriteFileBytes(dir.file(), SerializeGroups({ &groups[0], &groups[1], &groups[2] }));
        view->document = &document;
        document.Load();
    }

    ConfigDir dir;
    RecordingView ownView;
    RecordingView* view;
    GroupsDocument document;
};

struct Edit
{
    const char* what;
    std::function<GroupsEdit*(GroupsDocument*)> make;
    const char* after;  // the rows once made
    const char* made;   // what the view hears as it is made, undone and redone
    const char* undone;
    const char* redone;
};

const Edit kEdits[] = {
    { "a value, shown by the sheet already when made",
      [](GroupsDocument* d) { return GroupsEdit::Value(d, 1, *d->At(1), Group(9, 4), "value"); }, "1 9 3",
      "changing [1 2 3]; set 1 [1 9 3]", "changing [1 9 3]; set 1 shown [1 2 3]", "changing [1 2 3]; set 1 shown [1 9 3]" },
    { "Add, undone back to the row current before it",
      [](GroupsDocument* d) { return GroupsEdit::Insert(d, 3, LineGroup(), 0, "add"); }, "1 2 3 1",
      "changing [1 2 3]; inserted 3 [1 2 3 1]", "changing [1 2 3 1]; removed 3 then 0 [1 2 3]",
      "changing [1 2 3]; inserted 3 [1 2 3 1]" },
    { "Duplicate, the copy below its group",
      [](GroupsDocument* d) { return GroupsEdit::Insert(d, 2, *d->At(1), 1, "duplicate"); }, "1 2 2 3",
      "changing [1 2 3]; inserted 2 [1 2 2 3]", "changing [1 2 2 3]; removed 2 then 1 [1 2 3]",
      "changing [1 2 3]; inserted 2 [1 2 2 3]" },
    { "Delete",
      [](GroupsDocument* d) { return GroupsEdit::Remove(d, 1, *d->At(1), "delete"); }, "1 3",
      "changing [1 2 3]; removed 1 then -1 [1 3]", "changing [1 3]; inserted 1 [1 2 3]",
      "changing [1 2 3]; removed 1 then -1 [1 3]" },
    { "Up, undone back down",
      [](GroupsDocument* d) { return GroupsEdit::Move(d, 2, 1, "up"); }, "1 3 2",
      "changing [1 2 3]; swapped 2 1 [1 3 2]", "changing [1 3 2]; swapped 1 2 [1 2 3]",
      "changing [1 2 3]; swapped 2 1 [1 3 2]" },
    { "every group replaced, by none",
      [](GroupsDocument* d) { return GroupsEdit::Replace(d, d->HeldGroups(), 2, {}, 0, "replace"); }, "",
      "changing [1 2 3]; replaced 0 []", "changing []; replaced 2 [1 2 3]", "changing [1 2 3]; replaced 0 []" },
};

// Each edit changes the records before the view hears of it, counts as a change made, undone and
// redone alike, and is written as the rows stand; undone, the groups are the file's again.
TEST(DocumentTest, EditsUndoneAndRedone)
{
    for ( const Edit& edit : kEdits )
    {
        SCOPED_TRACE(edit.what);
        Opened opened;
        GroupsDocument& document = opened.document;
        RecordingView& view = *opened.view;
        ASSERT_EQ(Rows(document), "1 2 3");
        EXPECT_FALSE(document.DiffersFromOpened());

        EXPECT_TRUE(document.Submit(edit.make(&document)));
        EXPECT_EQ(view.Take(), edit.made);
        EXPECT_EQ(Rows(document), edit.after);
        EXPECT_TRUE(document.DiffersFromOpened());
        EXPECT_EQ(document.Changes(), 1);

        ASSERT_NE(document.NextUndo(), nullptr);
        EXPECT_EQ(document.NextRedo(), nullptr);
        document.Undo();
        EXPECT_EQ(view.Take(), edit.undone);
        EXPECT_EQ(Rows(document), "1 2 3");
        EXPECT_FALSE(document.DiffersFromOpened());
        EXPECT_EQ(document.Changes(), 2);
        EXPECT_EQ(document.NextUndo(), nullptr);

        ASSERT_NE(document.NextRedo(), nullptr);
        document.Redo();
        EXPECT_EQ(view.Take(), edit.redone);
        EXPECT_EQ(Rows(document), edit.after);
        EXPECT_TRUE(document.DiffersFromOpened());

        ASSERT_TRUE(document.Save(false).ok());
        GroupsDocument saved;
        saved.Load();
        EXPECT_EQ(Rows(saved), edit.after);
    }
}

// Whatever an edit's view does meanwhile, no other edit is taken until it is made.
TEST(DocumentTest, NoEditWhileOneIsMade)
{
    struct SubmittingView : RecordingView
    {
        bool taken = true;
        void GroupInserted(long) override
        {
            taken = document->Submit(GroupsEdit::Move(document, 0, 1, "move"));
        }
    } view;
    Opened opened(&view);
    GroupsDocument& document = opened.document;
    EXPECT_TRUE(document.Submit(GroupsEdit::Insert(&document, 0, Group(7, 1), 0, "add")));
    EXPECT_FALSE(view.taken);
    EXPECT_EQ(Rows(document), "7 1 2 3");
    document.Undo();
    EXPECT_EQ(document.NextUndo(), nullptr);
}

// A failed save keeps the window open once; closing again with nothing changed gives up. A start
// that found no save can succeed counts as that first failure.
TEST(DocumentTest, FailedSaveStopsOnceInEachChange)
{
    Opened opened;
    GroupsDocument& document = opened.document;
    EXPECT_TRUE(document.FirstFailureSinceChange());
    EXPECT_FALSE(document.FirstFailureSinceChange());
    document.CountChange();
    EXPECT_TRUE(document.FirstFailureSinceChange());

    GroupsDocument refused;
    refused.Load();
    refused.SaveFailedAtStart();
    EXPECT_FALSE(refused.FirstFailureSinceChange());
    EXPECT_TRUE(refused.Submit(GroupsEdit::Move(&refused, 0, 1, "down")));
    EXPECT_TRUE(refused.FirstFailureSinceChange());
}

} // namespace
