// Undo and redo: every change the user makes goes back, and comes again, as it was made; the copy
// of a group; back to the file as opened.
#include "window_fixture.h"

#include <functional>

namespace
{

class HistoryTest : public WindowTest
{
public:
    // What the window shows: labels, the current row, the buttons, the sheet.
    std::string Shown() const
    {
        std::string s;
        for ( const std::string& label : Labels() )
            s += label + ", ";
        return s + "| row " + std::to_string(SelectedRow()) + " | " + Buttons() + " | " +
               (m_grid->IsShown() ? Sheet() : "(no sheet)");
    }

    // The bytes the window would write now, written without closing it.
    std::string Held()
    {
        EXPECT_TRUE(m_frame->SaveWithoutClosing(false));
        return Hex(ReadFileBytes(m_dir.file()));
    }

    void Undo() { Key('Z', wxMOD_CONTROL); }
    void Redo() { Key('Y', wxMOD_CONTROL); }

    bool CanUndo() const { return Menu()[5].front() != '-'; }
};

struct Edit
{
    const char* what;
    long row; // current before it
    std::function<void(HistoryTest&)> make;
};

const Edit kEdits[] = {
    { "a controller", 1, [](HistoryTest& t) { t.m_grid->ChangePropertyValue("ctrl", 9L); } },
    { "a line count, which relabels the rows below", 0,
      [](HistoryTest& t) { t.m_grid->ChangePropertyValue("lines", 12L); } },
    { "CLIP", 2, [](HistoryTest& t) { t.m_grid->ChangePropertyValue("clip", true); } },
    { "an outgoing number", 2, [](HistoryTest& t) { t.m_grid->ChangePropertyValue("outbound", wxString("0401")); } },
    { "the incoming numbers", 0,
      [](HistoryTest& t) { t.m_grid->ChangePropertyValue("inbound", wxVariant(Numbers({ "5" }))); } },
    { "Add", 0, [](HistoryTest& t) { t.Click(ID_ADD); } },
    { "Ctrl+N", 1, [](HistoryTest& t) { t.Key('N', wxMOD_CONTROL); } },
    { "Delete in the middle", 1, [](HistoryTest& t) { t.Click(ID_DELETE); } },
    { "Delete of the last row", 2, [](HistoryTest& t) { t.Click(ID_DELETE); } },
    { "Up", 2, [](HistoryTest& t) { t.Click(ID_UP); } },
    { "Alt+Down", 0, [](HistoryTest& t) { t.Key(WXK_DOWN, wxMOD_ALT); } },
    { "Duplicate", 1, [](HistoryTest& t) { t.Choose(ID_DUPLICATE); } },
    { "Ctrl+D on the last row", 2, [](HistoryTest& t) { t.Key('D', wxMOD_CONTROL); } },
    { "Discard", 1, [](HistoryTest& t) { t.Choose(ID_DISCARD); } },
};

// Undone, the window is as it was before, on the row that was current; redone, as after the edit.
// The file follows: as read, then as edited.
TEST_F(HistoryTest, EachEditIsUndoneAndRedone)
{
    for ( const Edit& e : kEdits )
    {
        SCOPED_TRACE(e.what);
        Open(Bytes(kThreeGroups));
        if ( std::string(e.what) == "Discard" ) // something to discard: two edits on other rows
        {
            Select(0);
            m_grid->ChangePropertyValue("lines", 3L);
            Select(2);
            Click(ID_DELETE);
        }
        Select(e.row);
        const std::string before = Shown();
        const std::string beforeBytes = Held();
        e.make(*this);
        const std::string after = Shown();
        const std::string afterBytes = Held();
        ASSERT_NE(afterBytes, beforeBytes);

        Undo();
        EXPECT_EQ(Shown(), before);
        EXPECT_EQ(Held(), beforeBytes);
        Redo();
        EXPECT_EQ(Shown(), after);
        EXPECT_EQ(Held(), afterBytes);
        Key('Z', wxMOD_CONTROL | wxMOD_SHIFT); // the other key for redo, and Ctrl+Z once more
        Undo();
        Key('Z', wxMOD_CONTROL | wxMOD_SHIFT);
        EXPECT_EQ(Shown(), after);
        EXPECT_EQ(Hex(Close()), afterBytes);
    }
}

TEST_F(HistoryTest, TheCopyOfAGroupComesRightBelowItAndIsCurrent)
{
    Open(Bytes(kThreeGroups));
    Select(1);
    Type("outbound", "0402"); // still open: stored first, and copied
    Key('D', wxMOD_CONTROL);
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 4", "Ostrel Fax 5 - 8", "Ostrel Fax 9 - 10" }));
    EXPECT_EQ(SelectedRow(), 2);
    EXPECT_EQ(Buttons(), "UDX");
    EXPECT_EQ(Sheet(), "2 | 4 | true | 0402 | ");
    m_grid->ChangePropertyValue("ctrl", 3L); // the copy is a group of its own
    EXPECT_EQ(Saved(), (Rows{ kThreeSaved[0], "2 4 clip '0402' [ ]", "3 4 clip '0402' [ ]", kThreeSaved[2] }));
}

TEST_F(HistoryTest, DeletingEveryRowIsUndoneToTheFullList)
{
    Open(Bytes(kThreeGroups));
    const std::string start = Shown();
    for ( int i = 0; i < 3; ++i )
        Click(ID_DELETE);
    EXPECT_EQ(Shown(), "| row -1 | --- | (no sheet)");
    EXPECT_EQ(Menu()[4], "-Duplizieren\tCtrl+D");
    Undo();
    EXPECT_EQ(Shown(), "Ostrel Fax 0 - 1, | row 0 | --X | 3 | 2 | false |  | \"77\"");
    Undo();
    Undo();
    EXPECT_EQ(Shown(), start);
    EXPECT_EQ(Hex(Close()), Hex(Bytes(kThreeGroups)));
}

// A long history of every kind of edit, undone to the start: the file as read, byte for byte; and
// redone to the end: the file as it was then.
TEST_F(HistoryTest, ALongMixedHistoryGoesBackToTheFileAsReadAndForwardToItsEnd)
{
    Open(Bytes(kThreeGroups));
    const std::string start = Shown();
    unsigned seed = 7;
    auto next = [&seed](unsigned n) { seed = seed * 1103515245 + 12345; return (seed >> 16) % n; };
    int edits = 0;
    for ( int step = 0; step < 200; ++step )
    {
        const long count = m_list->GetItemCount();
        if ( count > 0 )
            Select(long(next(unsigned(count))));
        const unsigned kind = count == 0 ? 0 : next(9);
        wxWindow* button = kind == 3 ? Button(ID_UP) : kind == 4 ? Button(ID_DOWN) : nullptr;
        if ( button && !button->IsEnabled() )
            continue;
        switch ( kind )
        {
            case 0: Click(ID_ADD); break;
            case 1: Click(ID_DELETE); break;
            case 2: Choose(ID_DUPLICATE); break;
            case 3: Click(ID_UP); break;
            case 4: Click(ID_DOWN); break;
            case 5: m_grid->ChangePropertyValue("lines", long(1 + next(30))); break;
            case 6: m_grid->ChangePropertyValue("ctrl", long(1 + next(32))); break;
            case 7: m_grid->ChangePropertyValue("clip", next(2) == 1); break;
            case 8: Type("outbound", wxString::Format("0%u", next(100000))); Select(0); break;
        }
        ++edits;
    }
    ASSERT_GT(edits, 150);
    const std::string end = Shown();
    const std::string endBytes = Held();

    int undone = 0;
    while ( CanUndo() )
    {
        Undo();
        ++undone;
    }
    EXPECT_GT(undone, 150); // some edits set what was there already, which is no edit
    EXPECT_EQ(Shown(), start);
    EXPECT_EQ(Held(), Hex(Bytes(kThreeGroups)));
    EXPECT_EQ(Menu()[7], "-Alle Änderungen verwerfen");
    for ( int i = 0; i < undone; ++i )
        Redo();
    EXPECT_EQ(Shown(), end);
    EXPECT_EQ(Held(), endBytes);
    EXPECT_EQ(Hex(Close()), endBytes);
}

// The menu names what an undo or redo would do, and enables each command only when it can act.
TEST_F(HistoryTest, TheListsMenuNamesWhatWouldBeUndoneOrRedone)
{
    Open(Bytes(kThreeGroups));
    EXPECT_EQ(Menu(), (Rows{ "Eintrag hinzufügen\tCtrl+N", "Eintrag löschen\tDelete", "-Nach oben\tAlt+Up",
                             "Nach unten\tAlt+Down", "Duplizieren\tCtrl+D", "-Rückgängig\tCtrl+Z",
                             "-Wiederholen\tCtrl+Y", "-Alle Änderungen verwerfen" }));
    m_grid->ChangePropertyValue("ctrl", 5L);
    Click(ID_DELETE);
    const Rows menu = Menu();
    EXPECT_EQ(Rows(menu.begin() + 5, menu.end()),
              (Rows{ "Rückgängig: Eintrag löschen\tCtrl+Z", "-Wiederholen\tCtrl+Y", "Alle Änderungen verwerfen" }));
    Choose(ID_UNDO);
    Choose(ID_UNDO);
    const Rows undone = Menu();
    EXPECT_EQ(Rows(undone.begin() + 5, undone.end()),
              (Rows{ "-Rückgängig\tCtrl+Z", "Wiederholen: „Controller“ ändern\tCtrl+Y", "-Alle Änderungen verwerfen" }));
    Choose(ID_REDO);
    EXPECT_EQ(Sheet(), "5 | 1 | false | 0301234 | \"11\" \"12\"");
    // A new edit ends what could be redone.
    m_grid->ChangePropertyValue("lines", 2L);
    EXPECT_EQ(Menu()[6], "-Wiederholen\tCtrl+Y");
}

// Text still being typed when the menu opens: its Undo puts back the text the editor opened with,
// as Ctrl+Z in the editor does, and leaves the history whole; its Redo is not offered, as Ctrl+Y
// there has nothing to redo. Storing the text first ended the redo that the menu still offered.
TEST_F(HistoryTest, TheMenusUndoAndRedoWithTextTypedDoWhatTheKeysDoThere)
{
    Open(Bytes(kThreeGroups));
    m_grid->ChangePropertyValue("lines", 3L);
    m_grid->ChangePropertyValue("ctrl", 7L);
    Choose(ID_UNDO);
    const struct { const char* what; const char* typed; } cases[] = {
        { "a value the sheet takes", "9" },
        { "one it refuses", "40" },
        { "no number", "abc" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Type("ctrl", c.typed);
        const Rows menu = Menu();
        EXPECT_EQ(Rows(menu.begin() + 5, menu.end() - 1),
                  (Rows{ "Rückgängig: Eingabe in „Controller“\tCtrl+Z", "-Wiederholen\tCtrl+Y" }));
        Choose(ID_REDO); // not offered; chosen all the same, it keeps the text and the history
        EXPECT_EQ(wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl)->GetValue(), c.typed);
        Choose(ID_UNDO);
        EXPECT_EQ(wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl)->GetValue(), "1");
        EXPECT_EQ(Sheet(), "1 | 3 | false | 0301234 | \"11\" \"12\"");
        EXPECT_EQ(Menu()[6], "Wiederholen: „Controller“ ändern\tCtrl+Y");
    }
    Choose(ID_REDO);
    EXPECT_EQ(Sheet(), "7 | 3 | false | 0301234 | \"11\" \"12\"");
    Choose(ID_UNDO);
    Choose(ID_UNDO);
    EXPECT_EQ(Sheet(), "1 | 1 | false | 0301234 | \"11\" \"12\"");
    Choose(ID_REDO);
    Choose(ID_REDO);
    EXPECT_EQ(Saved(), (Rows{ "7 3 - '0301234' [ 11 12 ]", kThreeSaved[1], kThreeSaved[2] }));
}

// In the open editor, Ctrl+Z first puts back the text it opened with and leaves it open; with
// nothing typed, it closes the editor and undoes the last edit. Ctrl+Y after typing has nothing to
// redo, and keeps the text.
TEST_F(HistoryTest, CtrlZInTheOpenEditorTakesBackTheTypingFirst)
{
    Open(Bytes(kThreeGroups));
    m_grid->ChangePropertyValue("ctrl", 7L);
    m_grid->SelectProperty("outbound", true);
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return m_grid->IsEditorFocused(); }));
    Type("outbound", "0123");
    auto editorText = [this] { return wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl)->GetValue().utf8_string(); };
    Redo();
    EXPECT_EQ(editorText(), "0123");
    Undo();
    EXPECT_EQ(editorText(), "0301234");
    EXPECT_TRUE(m_grid->IsEditorFocused());
    EXPECT_EQ(Sheet(), "7 | 1 | false | 0301234 | \"11\" \"12\"");
    Undo();
    EXPECT_FALSE(m_grid->IsEditorFocused());
    EXPECT_EQ(Sheet(), "1 | 1 | false | 0301234 | \"11\" \"12\"");
    EXPECT_EQ(Saved(), kThreeSaved);
}

// Undoing edits on other rows while the sheet's editor is open on a setting: the selections that
// the undos make store nothing, so that everything undone can be redone.
TEST_F(HistoryTest, TheSelectionsAnUndoMakesKeepWhatCanBeRedone)
{
    Open(Bytes(kThreeGroups));
    m_grid->ChangePropertyValue("outbound", wxString("10"));
    Select(2);
    m_grid->ChangePropertyValue("outbound", wxString("12"));
    Select(1);
    m_grid->SelectProperty("outbound", true);
    Undo();
    EXPECT_EQ(SelectedRow(), 2);
    Undo();
    EXPECT_EQ(SelectedRow(), 0);
    Redo();
    Redo();
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '10' [ 11 12 ]", kThreeSaved[1], "3 2 - '12' [ 77 ]" }));
}

TEST_F(HistoryTest, DiscardPutsBackTheGroupsAsReadAndIsOneStep)
{
    Open(Bytes(kThreeGroups));
    EXPECT_EQ(Menu()[7], "-Alle Änderungen verwerfen");
    Select(1);
    Click(ID_DELETE);
    Click(ID_ADD);
    m_grid->ChangePropertyValue("lines", 9L);
    Type("outbound", "0403"); // still open: stored, and discarded with the rest
    Choose(ID_DISCARD);
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 4", "Ostrel Fax 5 - 6" }));
    EXPECT_EQ(Menu()[7], "-Alle Änderungen verwerfen");
    EXPECT_EQ(Menu()[5], "Rückgängig: Alle Änderungen verwerfen\tCtrl+Z");
    Undo();
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 2", "Ostrel Fax 3 - 11" }));
    EXPECT_EQ(Sheet(), "1 | 9 | false | 0403 | ");
    Redo();
    EXPECT_EQ(Hex(Close()), Hex(Bytes(kThreeGroups)));
}

// A file that another program wrote, with more after its groups than they take: put back, the
// groups are those read, and closing writes what a close without any change writes.
TEST_F(HistoryTest, DiscardThenCloseWritesWhatAnUntouchedCloseWrites)
{
    const std::string bytes = Bytes((std::string(kThreeGroups) + " 00 00").c_str());
    Open(bytes);
    const std::string untouched = Hex(Close());
    Open(bytes);
    Click(ID_DELETE);
    Choose(ID_DISCARD);
    EXPECT_EQ(Hex(Close()), untouched);
}

} // namespace
