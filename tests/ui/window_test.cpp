#include "window_fixture.h"

#include "platform.h"

#include <algorithm>
#include <chrono>

#include <wx/display.h>

namespace
{

// ---------------------------------------------------------------------------------------------
// Start, show, save

TEST_F(WindowTest, NoFileGivesAnEmptyListWithOnlyAddAndClosingWritesCountZero)
{
    Open();
    EXPECT_EQ(m_list->GetItemCount(), 0);
    EXPECT_FALSE(m_grid->IsShown());
    EXPECT_EQ(Buttons(), "---");
    EXPECT_TRUE(Button(ID_ADD)->IsEnabled());
    EXPECT_EQ(Hex(Close()), "00 00 00 00");
}

TEST_F(WindowTest, StoredGroupsAreLabelledAndTheFirstIsShown)
{
    Open(Bytes(kThreeGroups));
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 4", "Ostrel Fax 5 - 6" }));
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_TRUE(m_grid->IsShown());
    EXPECT_EQ(Sheet(), "1 | 1 | false | 0301234 | \"11\" \"12\"");
    EXPECT_EQ(Buttons(), "-DX");
}

TEST_F(WindowTest, ClosingUntouchedRewritesTheSameBytes)
{
    Open(Bytes(kThreeGroups));
    EXPECT_EQ(Hex(Close()), Hex(Bytes(kThreeGroups)));
}

TEST_F(WindowTest, TheSheetHasItsPropertiesAndRanges)
{
    Open();
    struct { const char* name; const char* label; const char* min; const char* max; } props[] = {
        { "ctrl", "Controller", "1", "32" },
        { "lines", "Leitungen", "1", "30" },
        { "clip", "CLIP", "", "" },
        { "outbound", "Abgehende Rufnummer", "", "" },
        { "inbound", "Eingehende Rufnummern", "", "" },
    };
    for ( const auto& p : props )
    {
        wxPGProperty* prop = m_grid->GetProperty(p.name);
        ASSERT_TRUE(prop) << p.name;
        EXPECT_EQ(prop->GetLabel().utf8_string(), p.label);
        EXPECT_EQ(prop->GetParent()->GetLabel().utf8_string(), "Einstellungen");
        EXPECT_EQ(prop->GetAttribute("Min").MakeString().utf8_string(), p.min) << p.name;
        EXPECT_EQ(prop->GetAttribute("Max").MakeString().utf8_string(), p.max) << p.name;
    }
    const struct { wxWindowID id; const wchar_t* tip; } tips[] = {
        // Without a catalog: the German words, the keys as the toolkit names them untranslated.
        { ID_ADD, L"Eintrag hinzufügen (Insert, Ctrl+N)" }, { ID_DELETE, L"Eintrag löschen (Delete)" },
        { ID_UP, L"Nach oben (Alt+Up)" }, { ID_DOWN, L"Nach unten (Alt+Down)" },
    };
    for ( const auto& t : tips )
        EXPECT_EQ(Button(t.id)->GetToolTipText(), wxString(t.tip));
    EXPECT_EQ(m_frame->GetTitle(), "Ostrel Fax Provider");
}

TEST_F(WindowTest, ColumnFillsTheListLessTheScrollBar)
{
    Open(Bytes(kThreeGroups));
    const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X);
    for ( int width : { 400, 250, 20 } )
    {
        m_list->SetSize(width, 300);
        // The toolkit delivers the new size through the X server: wait for it.
        for ( int i = 0; i < 200 && m_list->GetClientSize().x > width; ++i )
        {
            wxYield();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        wxSizeEvent size(m_list->GetSize(), m_list->GetId());
        m_list->ProcessWindowEvent(size);
        const int expected = std::max(0, m_list->GetClientSize().x - scrollBar - 6);
        EXPECT_EQ(m_list->GetColumnWidth(0), expected) << width;
    }
    EXPECT_EQ(m_list->GetColumnWidth(0), 0); // narrower than scroll bar and margin
}

// ---------------------------------------------------------------------------------------------
// Select and edit


TEST_F(WindowTest, ButtonsFollowTheSelectedRow)
{
    Open(Bytes(kThreeGroups));
    const struct { long row; const char* buttons; const char* sheet; } cases[] = {
        { 2, "U-X", "3 | 2 | false |  | \"77\"" },      // the last row: no Down
        { 1, "UDX", "2 | 4 | true | 0309999 | " },
        { 0, "-DX", "1 | 1 | false | 0301234 | \"11\" \"12\"" }, // the first row: no Up
    };
    for ( const auto& c : cases )
    {
        Select(c.row);
        EXPECT_EQ(SelectedRow(), c.row);
        EXPECT_EQ(Buttons(), c.buttons) << c.row;
        EXPECT_EQ(Sheet(), c.sheet) << c.row;
    }
}

TEST_F(WindowTest, OneRowHasNeitherUpNorDown)
{
    Open(Bytes("01 00 00 00  05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"));
    EXPECT_EQ(Buttons(), "--X");
}

TEST_F(WindowTest, ChangingLinesRelabelsTheRowsBelow)
{
    Open(Bytes(kThreeGroups));
    Select(1);
    EXPECT_TRUE(m_grid->ChangePropertyValue("lines", 1L));
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1", "Ostrel Fax 2 - 3" }));
    EXPECT_EQ(Saved(), (Rows{ kThreeSaved[0], "2 1 clip '0309999' [ ]", kThreeSaved[2] }));
}

TEST_F(WindowTest, OtherValuesAreStoredAndLeaveTheLabels)
{
    const struct { const char* property; wxVariant value; const char* saved; } cases[] = {
        { "ctrl", wxVariant(17L), "17 4 clip '0309999' [ ]" },
        { "clip", wxVariant(false), "2 4 - '0309999' [ ]" },
        { "outbound", wxVariant("+49301"), "2 4 clip '+49301' [ ]" },
        { "inbound", wxVariant(Numbers({ "1", "22" })), "2 4 clip '0309999' [ 1 22 ]" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.property);
        Open(Bytes(kThreeGroups));
        Select(1);
        EXPECT_TRUE(m_grid->ChangePropertyValue(c.property, c.value));
        EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 4", "Ostrel Fax 5 - 6" }));
        EXPECT_EQ(Saved(), (Rows{ kThreeSaved[0], c.saved, kThreeSaved[2] }));
    }
}

TEST_F(WindowTest, AValueStillBeingTypedLandsInTheGroupItWasTypedFor)
{
    Open(Bytes(kThreeGroups));
    Type("outbound", "555");
    Select(2);
    EXPECT_EQ(Sheet(), "3 | 2 | false |  | \"77\""); // the new row shows its own, untouched
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '555' [ 11 12 ]", kThreeSaved[1], kThreeSaved[2] }));
}

TEST_F(WindowTest, AValueTypedAndNotConfirmedWhenTheWindowClosesIsWritten)
{
    Open(Bytes(kThreeGroups));
    Type("outbound", "0401");
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '0401' [ 11 12 ]", kThreeSaved[1], kThreeSaved[2] }));
}

TEST_F(WindowTest, OutOfRangeControllerIsRefusedAndStoredNowhere)
{
    Open(Bytes(kThreeGroups));
    LogCapture log;
    Type("ctrl", "40");
    EXPECT_FALSE(m_grid->CommitChangesFromEditor()); // what Enter does
    // The editor stays on Controller with the typed text; the group keeps its value.
    ASSERT_TRUE(m_grid->GetSelection());
    EXPECT_EQ(m_grid->GetSelection()->GetName().utf8_string(), "ctrl");
    EXPECT_EQ(wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl)->GetValue().utf8_string(), "40");
    EXPECT_EQ(Sheet(), "1 | 1 | false | 0301234 | \"11\" \"12\"");

    Select(1); // refused again, and the selection goes ahead all the same
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Sheet(), "2 | 4 | true | 0309999 | ");
    EXPECT_TRUE(log.messages.empty()) << log.joined();
    EXPECT_EQ(Saved(), kThreeSaved);
}

TEST_F(WindowTest, WhatTheFileCannotHoldIsRefused)
{
    wxArrayString tooMany;
    for ( int i = 0; i < 256; ++i )
        tooMany.Add("1");
    wxArrayString justEnough(tooMany);
    justEnough.pop_back();
    const struct { const char* what; const char* property; wxVariant value; bool accepted; } cases[] = {
        { "a 256-character outgoing number", "outbound", wxVariant(wxString('1', 256)), false },
        { "a 255-character outgoing number", "outbound", wxVariant(wxString('1', 255)), true },
        { "a character outside the code page", "outbound", wxVariant(wxString(L"12\u20AC")), false },
        { "a 256-character incoming number", "inbound", wxVariant(Numbers({ std::string(256, '2').c_str() })), false },
        { "256 incoming numbers", "inbound", wxVariant(tooMany), false },
        { "255 incoming numbers", "inbound", wxVariant(justEnough), true },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        EXPECT_EQ(m_grid->ChangePropertyValue(c.property, c.value), c.accepted);
        const std::string saved = Saved()[0];
        EXPECT_EQ(saved == kThreeSaved[0], !c.accepted) << saved.substr(0, 60);
    }

    // Typed into the editor: a beep, the editor stays, nothing stored.
    Open(Bytes(kThreeGroups));
    Type("outbound", wxString('9', 256));
    EXPECT_FALSE(m_grid->CommitChangesFromEditor());
    EXPECT_EQ(m_grid->GetSelection()->GetName().utf8_string(), "outbound");
    EXPECT_EQ(Saved(), kThreeSaved); // closing tries the value once more, and refuses it again
}

// ---------------------------------------------------------------------------------------------
// Add, delete, reorder

TEST_F(WindowTest, AddOnAnEmptyListShowsTheDefaults)
{
    Open();
    Click(ID_ADD);
    EXPECT_EQ(Labels(), Rows{ "Ostrel Fax 0" });
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_TRUE(m_grid->IsShown());
    EXPECT_EQ(Sheet(), "1 | 1 | false |  | ");
    EXPECT_EQ(Buttons(), "--X");
    EXPECT_EQ(Hex(Close()), "01 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00");
}

TEST_F(WindowTest, AddAfterOneAndFourLinesStartsAtFive)
{
    Open(Bytes(kThreeGroups));
    Select(2);
    EXPECT_TRUE(m_grid->ChangePropertyValue("ctrl", 9L));
    Type("outbound", "66"); // still open when Add is clicked: belongs to the third group
    Click(ID_ADD);
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 4", "Ostrel Fax 5 - 6", "Ostrel Fax 7" }));
    EXPECT_EQ(SelectedRow(), 3);
    EXPECT_EQ(Buttons(), "U-X");
    EXPECT_EQ(Saved(), (Rows{ kThreeSaved[0], kThreeSaved[1], "9 2 - '66' [ 77 ]", "1 1 - '' [ ]" }));
}

TEST_F(WindowTest, DeleteMakesTheNextRowOrTheLastCurrent)
{
    const struct { long row; Rows labels; long current; const char* sheet; Rows saved; } cases[] = {
        { 1, { "Ostrel Fax 0", "Ostrel Fax 1 - 2" }, 1, "3 | 2 | false |  | \"77\"",
          { kThreeSaved[0], kThreeSaved[2] } },
        { 2, { "Ostrel Fax 0", "Ostrel Fax 1 - 4" }, 1, "2 | 4 | true | 0309999 | ",
          { kThreeSaved[0], kThreeSaved[1] } },
        { 0, { "Ostrel Fax 0 - 3", "Ostrel Fax 4 - 5" }, 0, "2 | 4 | true | 0309999 | ",
          { kThreeSaved[1], kThreeSaved[2] } },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.row);
        Open(Bytes(kThreeGroups));
        Select(c.row);
        Click(ID_DELETE);
        EXPECT_EQ(Labels(), c.labels);
        EXPECT_EQ(SelectedRow(), c.current);
        EXPECT_EQ(Sheet(), c.sheet);
        EXPECT_EQ(Buttons(), c.current == 0 ? "-DX" : "U-X");
        EXPECT_EQ(Saved(), c.saved);
    }
}

TEST_F(WindowTest, DeletingEveryRowLeavesOnlyAdd)
{
    Open(Bytes(kThreeGroups));
    for ( int i = 0; i < 3; ++i )
        Click(ID_DELETE);
    EXPECT_EQ(m_list->GetItemCount(), 0);
    EXPECT_FALSE(m_grid->IsShown());
    EXPECT_EQ(Buttons(), "---");
    EXPECT_TRUE(Button(ID_ADD)->IsEnabled());
    EXPECT_EQ(Hex(Close()), "00 00 00 00");
}

TEST_F(WindowTest, MovingAGroupSwapsTheRangesAndKeepsItCurrent)
{
    Open(Bytes("02 00 00 00"
               "  05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00"
               "  05 00 00 00 02 00 00 00 04 00 00 00 00 00 00 00 00 00 00 00"));
    Select(1);
    Click(ID_UP);
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0 - 3", "Ostrel Fax 4" }));
    EXPECT_EQ(SelectedRow(), 0);
    EXPECT_EQ(Sheet(), "2 | 4 | false |  | ");
    EXPECT_EQ(Buttons(), "-DX");

    Type("outbound", "42"); // open while Down is clicked: goes with the group it was typed for
    Click(ID_DOWN);
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 4" }));
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Sheet(), "2 | 4 | false | 42 | ");
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '' [ ]", "2 4 - '42' [ ]" }));
}

// ---------------------------------------------------------------------------------------------
// A close that would lose something unseen keeps the window open once, and says why.

// The configuration's place taken by a folder: no save can succeed, whoever runs it.
void BlockTheFile(const ConfigDir& dir)
{
    unlink(dir.file().c_str());
    ASSERT_EQ(mkdir(dir.file().c_str(), 0755), 0);
}

struct AfterFailedSave
{
    const char* what;
    std::function<void(WindowTest&)> then; // between the failed close and the next one
    bool nextCloseGoes;
    bool editsLost;
};

class CloseTest : public WindowTest
{
public:
    void Run(const AfterFailedSave& c)
    {
        Open(Bytes(kThreeGroups));
        m_grid->ChangePropertyValue("outbound", wxString("777"));
        BlockTheFile(m_dir);
        LogCapture log;
        EXPECT_FALSE(CloseWindow());
        EXPECT_TRUE(Contains(Notice(), m_dir.file())) << Notice();
        EXPECT_TRUE(Contains(log.joined(), m_dir.file())) << log.joined(); // and on standard error
        EXPECT_EQ(Sheet(), "1 | 1 | false | 777 | \"11\" \"12\""); // nothing lost from the window
        EXPECT_FALSE(m_editsLost);

        c.then(*this);
        EXPECT_EQ(CloseWindow(), c.nextCloseGoes);
        EXPECT_EQ(m_editsLost, c.editsLost);
    }
};

TEST_F(CloseTest, AFailedSaveKeepsTheWindowOpenUntilAClosesAgainWithNothingChanged)
{
    const AfterFailedSave cases[] = {
        { "closed again at once: gives up without saving", [](WindowTest&) {}, true, true },
        { "the cause is gone: the retry saves", [](WindowTest& t) { rmdir(t.m_dir.file().c_str()); },
          true, false },
        { "changed again: warns again",
          [](WindowTest& t) { t.m_grid->ChangePropertyValue("lines", long(2)); }, false, false },
        { "an edit undone: warns again", [](WindowTest& t) { t.Key('Z', wxMOD_CONTROL); }, false, false },
        { "an undone edit redone: warns again",
          [](WindowTest& t) { t.Key('Z', wxMOD_CONTROL); t.CloseWindow(); t.Key('Y', wxMOD_CONTROL); }, false, false },
    };
    for ( const AfterFailedSave& c : cases )
    {
        SCOPED_TRACE(c.what);
        Run(c);
        if ( m_frame )
        {
            LogCapture log;
            EXPECT_TRUE(CloseWindow()); // the second time with nothing changed
            EXPECT_TRUE(m_editsLost);
            // The close that gives up adds nothing to the save's one line.
            ASSERT_EQ(log.messages.size(), 1u) << log.joined();
            EXPECT_TRUE(Contains(log.joined(), "wurde nicht gespeichert: ")) << log.joined();
        }
        else if ( !c.editsLost )
        {
            EXPECT_EQ(ReadFileBytes(m_dir.file()).find("777"), 21u); // the first group's number
        }
        rmdir(m_dir.file().c_str());
        m_editsLost = false;
    }
}

// Another of our writers in the middle of its save (here the test, holding the lock as it would):
// the close waits for it, then stays open and says so, and goes once the other is done.
TEST_F(WindowTest, ACloseWhileAnotherProgramSavesWaitsThenSaysSo)
{
    Open(Bytes(kThreeGroups));
    m_grid->ChangePropertyValue("outbound", wxString("777"));
    {
        platform::SaveLock other;
        platform::SysError err;
        ASSERT_EQ(other.Acquire(m_dir.file(), 0, err), platform::LockStatus::Held);
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(CloseWindow());
        // It waited for the other to finish before it gave up.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kSaveLockWaitMs));
        EXPECT_TRUE(Contains(Notice(), "ein anderes Programm speichert sie gerade")) << Notice();
        EXPECT_TRUE(Contains(log.joined(), "ein anderes Programm speichert sie gerade")) << log.joined();
        EXPECT_EQ(ReadFileBytes(m_dir.file()), Bytes(kThreeGroups));
    }
    EXPECT_TRUE(CloseWindow());
    EXPECT_FALSE(m_editsLost);
    EXPECT_EQ(ReadFileBytes(m_dir.file()).find("777"), 21u);
}

// At a signal or at the end of a session the window cannot stay: it waits less, and goes.
TEST_F(WindowTest, ACloseThatCannotWaitForAnotherProgramGoesAndSaysSo)
{
    Open(Bytes(kThreeGroups));
    m_grid->ChangePropertyValue("outbound", wxString("777"));
    platform::SaveLock other;
    platform::SysError err;
    ASSERT_EQ(other.Acquire(m_dir.file(), 0, err), platform::LockStatus::Held);
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(CloseWindow(true));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kSaveLockWaitAtEndMs));
    EXPECT_TRUE(m_editsLost);
    EXPECT_TRUE(Contains(log.joined(), "ein anderes Programm speichert sie gerade")) << log.joined();
    EXPECT_EQ(ReadFileBytes(m_dir.file()), Bytes(kThreeGroups));
}

// What the window shows of a file it could not read is an empty list, not the file: even once the
// cause is gone, closing must not put that list in the file's place.
TEST_F(WindowTest, AFileUnreadableWhenTheWindowOpenedIsNeverReplacedByIt)
{
    const std::string loop = m_dir.path() + "/loop";
    ASSERT_EQ(symlink("loop", m_dir.file().c_str()), 0);
    ASSERT_EQ(symlink("ostrelfsp.conf", loop.c_str()), 0);
    {
        LogCapture quiet;
        Open();
    }
    EXPECT_EQ(m_list->GetItemCount(), 0);
    // The administrator mends the link while the window is open, and adds a group.
    ASSERT_EQ(unlink(m_dir.file().c_str()), 0);
    ASSERT_EQ(unlink(loop.c_str()), 0);
    WriteFileBytes(m_dir.file(), Bytes(kThreeGroups));
    Click(ID_ADD);

    LogCapture log;
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(Contains(Notice(), m_dir.file())) << Notice();
    EXPECT_TRUE(Contains(Notice(), "beim Öffnen des Fensters")) << Notice();
    EXPECT_TRUE(CloseWindow());
    EXPECT_TRUE(m_editsLost);
    EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThreeGroups)));
    EXPECT_FALSE(FileExists(m_dir.backup()));
}

// A file larger than the reader takes could never be opened again, by this window or the next.
TEST_F(WindowTest, GroupsTooLargeForTheFileKeepTheWindowOpenWithItsBar)
{
    LineGroup big;
    for ( size_t i = 0; i < 255; ++i )
        big.inbound.Add(wxString(255, '7'));
    // 1,027 such groups fit in 64 MiB; one more does not.
    const std::string fits = SerializeGroups(std::vector<const LineGroup*>(1027, &big));
    Open(fits);
    ASSERT_EQ(m_list->GetItemCount(), 1027);
    Click(ID_ADD);
    m_grid->ChangePropertyValue("inbound", big.inbound);

    LogCapture log;
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(Contains(Notice(), "64 MiB")) << Notice();
    EXPECT_TRUE(Contains(log.joined(), m_dir.file())) << log.joined();
    EXPECT_TRUE(ReadFileBytes(m_dir.file()) == fits);
    Click(ID_DELETE);
    EXPECT_TRUE(CloseWindow());
    EXPECT_FALSE(m_editsLost);
    EXPECT_TRUE(ReadFileBytes(m_dir.file()) == fits);
}

TEST_F(WindowTest, AValueItsRangeRefusesKeepsTheWindowOpenOnceThenIsDropped)
{
    Open(Bytes(kThreeGroups));
    Type("ctrl", "40");
    EXPECT_FALSE(CloseWindow());
    EXPECT_TRUE(Contains(Notice(), "Bereich")) << Notice();
    EXPECT_EQ(m_grid->GetSelection()->GetName().utf8_string(), "ctrl"); // still on the value
    EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThreeGroups))); // nothing written yet
    EXPECT_TRUE(CloseWindow());
    EXPECT_FALSE(m_editsLost);
    EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThreeGroups)));
}

// A typed value that the sheet refuses, the setting's label and the reason the window gives.
struct RefusedValue
{
    const char* what;
    const char* property;
    wxString typed;
    std::string label;
    std::string reason;
};

std::vector<RefusedValue> RefusedValues()
{
    wxString tooMany;
    for ( int i = 0; i < 256; ++i )
        tooMany += "1 ";
    return {
        { "out of range", "ctrl", "40", "Controller", "er liegt außerhalb des Bereichs 1–32" },
        { "below the range", "lines", "0", "Leitungen", "er liegt außerhalb des Bereichs 1–30" },
        { "beyond a long", "ctrl", "9999999999", "Controller", "er liegt außerhalb des Bereichs 1–32" },
        { "beyond any integer", "ctrl", "99999999999999999999", "Controller", "er liegt außerhalb des Bereichs 1–32" },
        { "not a number", "lines", "3a", "Leitungen", "er ist keine ganze Zahl" },
        { "nothing", "ctrl", "", "Controller", "er ist keine ganze Zahl" },
        { "a character the file cannot store", "outbound", wxString(L"030 \u20AC"), "Abgehende Rufnummer",
          "er enthält ein Zeichen, das die Datei nicht speichern kann: „€“" },
        { "a control character", "outbound", "030\t1", "Abgehende Rufnummer", "er enthält ein Steuerzeichen (U+0009)" },
        { "too long", "outbound", wxString('1', 256), "Abgehende Rufnummer", "er ist länger als 255 Zeichen" },
        { "numbers that cannot be read", "inbound", "\"13", "Eingehende Rufnummern",
          "er lässt sich nicht als Liste von Rufnummern lesen" },
        { "one number the file cannot store", "inbound", wxString(L"11 1\u20AC"), "Eingehende Rufnummern",
          "eine der Rufnummern enthält ein Zeichen, das die Datei nicht speichern kann: „€“" },
        { "one number too long", "inbound", "11 " + wxString('2', 256), "Eingehende Rufnummern",
          "eine der Rufnummern ist länger als 255 Zeichen" },
        { "too many numbers", "inbound", tooMany, "Eingehende Rufnummern", "er enthält mehr als 255 Rufnummern" },
    };
}

TEST_F(WindowTest, TheBarNamesWhyATypedValueWasRefused)
{
    for ( const RefusedValue& c : RefusedValues() )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        Type(c.property, c.typed);
        ASSERT_FALSE(CloseWindow()); // the window stays, with its bar
        EXPECT_TRUE(Contains(Notice(), "„" + c.label + "“ wurde nicht übernommen: " + c.reason + ".\n")) << Notice();
        // Only a value outside a range is said to be.
        EXPECT_EQ(Contains(Notice(), "Bereich"), Contains(c.reason, "Bereich")) << Notice();
        EXPECT_TRUE(CloseWindow());
        EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThreeGroups)));
    }
}

// Refused, a value is explained at once below the sheet, in the words the bar would use, without
// a dialog, the focus and the sheet where they were.
TEST_F(WindowTest, ARefusedValueIsExplainedAtOnceBelowTheSheet)
{
    for ( const RefusedValue& c : RefusedValues() )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        m_grid->SelectProperty(c.property, true);
        wxYield();
        Type(c.property, c.typed);
        wxWindow* focus = wxWindow::FindFocus();
        const wxRect sheet = m_grid->GetScreenRect();
        const size_t windows = wxTopLevelWindows.size();
        EXPECT_EQ(Refusal(), "");
        PressEnter();
        const std::string said = "Der eingegebene Wert für „" + c.label + "“ wurde nicht übernommen: " + c.reason + ".";
        EXPECT_EQ(Refusal(), said);
        EXPECT_EQ(wxWindow::FindFocus(), focus);
        EXPECT_EQ(m_grid->GetScreenRect(), sheet);
        EXPECT_EQ(wxTopLevelWindows.size(), windows);
        EXPECT_EQ(Notice(), "(no notice bar)");
        ASSERT_FALSE(CloseWindow());
        EXPECT_TRUE(Contains(Notice(), said + "\n")) << Notice();
        EXPECT_TRUE(CloseWindow());
    }
    // A value refused without its editor: set through a screen reader.
    Open(Bytes(kThreeGroups));
    EXPECT_FALSE(m_grid->ChangePropertyValue("outbound", wxString('1', 256)));
    EXPECT_EQ(Refusal(), "Der eingegebene Wert für „Abgehende Rufnummer“ wurde nicht übernommen: er ist länger als 255 Zeichen.");
}

// What counts as a whole number, for Controller and Leitungen: ASCII digits after a + or - or none,
// nothing else. Confirmed, the rest is refused in words and stays in the editor as typed, the
// group keeping its value; the sheet never takes part of it.
TEST_F(WindowTest, TypedTextIsTakenAsAWholeNumberOrRefusedAsTyped)
{
    const std::string notANumber = "er ist keine ganze Zahl", outside = "er liegt außerhalb des Bereichs 1–32";
    const struct { const char* what; wxString typed; std::string reason; const char* stored; } cases[] = {
        { "a decimal point", "2.5", notANumber, "1" },
        { "a decimal comma", "2,5", notANumber, "1" },
        { "letters", "abc", notANumber, "1" },
        { "one letter", "q", notANumber, "1" },
        { "digits among other characters", "7x.,-9", notANumber, "1" },
        { "a dash between digits", "7-9", notANumber, "1" },
        { "a space before", " 7", notANumber, "1" },
        { "a space after", "7 ", notANumber, "1" },
        { "a sign alone", "-", notANumber, "1" },
        { "a plus alone", "+", notANumber, "1" },
        { "two signs", "+-7", notANumber, "1" },
        { "full-width digits", wxString(L"\uFF11\uFF12"), notANumber, "1" },
        { "Arabic-Indic digits", wxString(L"\u0663"), notANumber, "1" },
        { "a minus sign that is no hyphen", wxString(L"\u22127"), notANumber, "1" },
        { "a negative number", "-5", outside, "1" },
        { "zero", "0", outside, "1" },
        { "a plus", "+7", "", "7" },
        { "leading zeros", "007", "", "7" },
        { "leading zeros after a plus, in base 10", "+010", "", "10" },
        { "the top of the range", "32", "", "32" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        m_grid->SelectProperty("ctrl", true);
        wxYield();
        Type("ctrl", c.typed);
        PressEnter();
        EXPECT_EQ(Refusal(), c.reason.empty() ? std::string()
                                              : "Der eingegebene Wert für „Controller“ wurde nicht übernommen: " + c.reason + ".");
        EXPECT_EQ(m_grid->GetSelection()->GetName().utf8_string(), "ctrl");
        if ( !c.reason.empty() )
        {
            // Still open, with the text as typed.
            const auto* editor = wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl);
            ASSERT_TRUE(editor);
            EXPECT_EQ(editor->GetValue(), c.typed);
            EXPECT_TRUE(m_grid->IsEditorsValueModified());
        }
        EXPECT_EQ(m_grid->GetPropertyValueAsString("ctrl").utf8_string(), c.stored);
        LogCapture log; // a forced close says what it dropped
        EXPECT_TRUE(CloseWindow(true));
        EXPECT_EQ(Groups(ReadFileBytes(m_dir.file()))[0], std::string(c.stored) + " 1 - '0301234' [ 11 12 ]");
    }
}

// A refused value that a click on another group drops is not dropped without a word: the line
// below the sheet keeps why, after the selection has gone ahead.
TEST_F(WindowTest, AValueDroppedByChoosingAnotherGroupIsExplained)
{
    const struct { const char* typed; const char* reason; } cases[] = {
        { "40", "er liegt außerhalb des Bereichs 1–32" },
        { "abc", "er ist keine ganze Zahl" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.typed);
        Open(Bytes(kThreeGroups));
        Type("ctrl", c.typed);
        Select(1);
        EXPECT_EQ(SelectedRow(), 1);
        EXPECT_EQ(Sheet(), "2 | 4 | true | 0309999 | ");
        const auto* editor = wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl);
        EXPECT_EQ(editor ? editor->GetValue() : wxString("(closed)"), "2"); // the new group's, not the text dropped
        EXPECT_EQ(Refusal(), std::string("Der eingegebene Wert für „Controller“ wurde nicht übernommen: ") + c.reason + ".");
        Select(2); // nothing open any more: nothing to explain
        EXPECT_EQ(Refusal(), "");
        EXPECT_EQ(Saved(), kThreeSaved);
    }
}

// A close held up by a refused value says why once, in its bar: the line below the sheet, which
// said it at Enter, is cleared.
TEST_F(WindowTest, AClosesRefusalIsSaidOnce)
{
    for ( bool enteredFirst : { false, true } )
    {
        SCOPED_TRACE(enteredFirst ? "after Enter" : "at the close");
        Open(Bytes(kThreeGroups));
        Type("ctrl", "40");
        if ( enteredFirst )
            PressEnter();
        ASSERT_FALSE(CloseWindow());
        EXPECT_TRUE(Contains(Notice(), "„Controller“ wurde nicht übernommen: er liegt außerhalb")) << Notice();
        EXPECT_EQ(Refusal(), "");
        EXPECT_TRUE(CloseWindow());
    }
}

// The English catalog quotes in straight quotes only, where the German has „…“: no curly one in
// any of its translations.
TEST(Catalog, TheEnglishQuotesStraight)
{
    const std::string catalog = ReadFileBytes(REVIDEVED_SOURCE_DIR "/po/en.po");
    bool inMsgstr = false;
    size_t start = 0;
    for ( size_t line = 1; start < catalog.size(); ++line )
    {
        const size_t end = std::min(catalog.find('\n', start), catalog.size());
        const std::string text = catalog.substr(start, end - start);
        start = end + 1;
        if ( text.rfind("msgstr", 0) == 0 )
            inMsgstr = true;
        else if ( text.empty() || text[0] != '"' )
            inMsgstr = false;
        for ( const char* curly : { "\u201C", "\u201D", "\u2018", "\u2019", "\u201E" } )
        {
            EXPECT_FALSE(inMsgstr && text.find(curly) != std::string::npos) << "po/en.po:" << line << ": " << text;
        }
    }
}

// The reason goes once it no longer holds: a valid value confirmed, the typing cancelled, another
// setting or another group chosen. (Typed text that is refused keeps the sheet on its setting; one
// set from outside does not.)
TEST_F(WindowTest, TheReasonGoesWhenItNoLongerHolds)
{
    const auto typed = [](WindowTest& t) { t.Type("ctrl", "40"); t.PressEnter(); };
    const auto fromOutside = [](WindowTest& t) { t.m_grid->ChangePropertyValue("outbound", wxString('1', 256)); };
    const struct { const char* what; std::function<void(WindowTest&)> refuse, then; } cases[] = {
        { "a valid value confirmed", typed, [](WindowTest& t) { t.Type("ctrl", "7"); t.PressEnter(); } },
        { "Escape", typed, [](WindowTest& t) { t.Key(WXK_ESCAPE); } },
        { "another setting", fromOutside, [](WindowTest& t) { t.Key(WXK_DOWN); } },
        // The group chosen while the value is open drops it and says so; the next one clears that.
        { "another group, after the one that dropped the value", typed, [](WindowTest& t) {
             t.Select(2);
             EXPECT_NE(t.Refusal(), "");
             t.Select(1);
         } },
        { "Ctrl+Z in the editor", typed, [](WindowTest& t) { t.Key('Z', wxMOD_CONTROL); } },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        m_grid->SelectProperty("ctrl", true);
        ASSERT_TRUE(GiveFocus(m_frame, [this] { return m_grid->IsEditorFocused(); }));
        c.refuse(*this);
        ASSERT_NE(Refusal(), "");
        c.then(*this);
        EXPECT_EQ(Refusal(), "");
        CloseWindow(true);
    }
}

// Escape cancels a value that a close refused: the bar that says so goes, and the next close saves.
TEST_F(WindowTest, EscapeTakesBackTheBarsWordOnARefusedValue)
{
    Open(Bytes(kThreeGroups));
    m_grid->SelectProperty("lines", true);
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return m_grid->IsEditorFocused(); }));
    m_grid->ChangePropertyValue("outbound", wxString("0404"));
    Type("lines", "99");
    ASSERT_FALSE(CloseWindow());
    EXPECT_TRUE(Contains(Notice(), "Leitungen")) << Notice();
    Key(WXK_ESCAPE);
    wxTheApp->ProcessIdle();
    EXPECT_EQ(Notice(), "(hidden)");
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '0404' [ 11 12 ]", kThreeSaved[1], kThreeSaved[2] }));
}

// The value as the log line shows it: a control character as a terminal can take it.
std::string Logged(const wxString& typed)
{
    wxString shown(typed);
    shown.Replace("\t", "\\u0009");
    return shown.utf8_string();
}

TEST_F(WindowTest, ACloseThatCannotBeRefusedGoesAndSaysWhatWasLost)
{
    for ( const RefusedValue& c : RefusedValues() )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        Type(c.property, c.typed);
        LogCapture log;
        EXPECT_TRUE(CloseWindow(true)); // a refused value does not hold it up
        EXPECT_FALSE(m_editsLost);
        EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThreeGroups)));
        // ... but it is not dropped without a word: the setting, the value, the bar's reason.
        EXPECT_EQ(log.joined(), c.label + ": der eingegebene Wert „" + Logged(c.typed) + "“ wurde verworfen: " + c.reason + "\n");
    }

    Open(Bytes(kThreeGroups));
    Type("lines", "5"); // a value the sheet takes is stored, not reported
    LogCapture quiet;
    EXPECT_TRUE(CloseWindow(true));
    EXPECT_TRUE(quiet.messages.empty()) << quiet.joined();
    EXPECT_EQ(Groups(ReadFileBytes(m_dir.file()))[0], "1 5 - '0301234' [ 11 12 ]");

    Open(Bytes(kThreeGroups));
    BlockTheFile(m_dir);
    LogCapture log;
    EXPECT_TRUE(CloseWindow(true)); // nor a failed save
    EXPECT_TRUE(m_editsLost);
    // Said in one line, the save's: which file was not saved, and why.
    ASSERT_EQ(log.messages.size(), 1u) << log.joined();
    EXPECT_TRUE(Contains(log.joined(), "„" + m_dir.file() + "“ wurde nicht gespeichert: ")) << log.joined();
}

// When the display is gone there is no close: the window saves what it holds all the same, with
// the value still being typed when it is asked to and the sheet would take it.
TEST_F(WindowTest, SavingWithoutAClose)
{
    const struct { const char* what; const char* property; const char* typed; bool withOpenValue; const char* first; } cases[] = {
        { "a value being typed", "lines", "5", true, "1 5 - '0301234' [ 11 12 ]" },
        { "not asked for the value", "lines", "5", false, kThreeSaved[0].c_str() },
        { "a value its range refuses", "ctrl", "40", true, kThreeSaved[0].c_str() },
        { "not a number", "lines", "3a", true, kThreeSaved[0].c_str() },
        { "an outgoing number", "outbound", "0401", true, "1 1 - '0401' [ 11 12 ]" },
        { "incoming numbers as typed", "inbound", "13, \"9,10\"", true, "1 1 - '0301234' [ 13 9,10 ]" },
        { "incoming numbers that cannot be read", "inbound", "\"13", true, kThreeSaved[0].c_str() },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        Click(ID_ADD); // not saved by anything yet
        Select(0);
        Type(c.property, c.typed);
        LogCapture quiet; // what is left out says so; below
        EXPECT_TRUE(m_frame->SaveWithoutClosing(c.withOpenValue));
        EXPECT_EQ(Groups(ReadFileBytes(m_dir.file())),
                  (Rows{ c.first, kThreeSaved[1], kThreeSaved[2], "1 1 - '' [ ]" }));
        m_frame->Destroy();
        wxTheApp->ProcessIdle();
        m_frame = nullptr;
    }

    // A value left out is said to be, as a close that cannot wait says it: without the display.
    for ( const RefusedValue& c : RefusedValues() )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        Type(c.property, c.typed);
        LogCapture log;
        EXPECT_TRUE(m_frame->SaveWithoutClosing(true));
        EXPECT_EQ(log.joined(), c.label + ": der eingegebene Wert „" + Logged(c.typed) + "“ wurde verworfen: " + c.reason + "\n");
        EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThreeGroups)));
        m_frame->Destroy();
        wxTheApp->ProcessIdle();
        m_frame = nullptr;
    }

    Open(Bytes(kThreeGroups));
    {
        // Another writer of ours in the middle of its save: the display is gone, so no long wait.
        platform::SaveLock other;
        platform::SysError err;
        ASSERT_EQ(other.Acquire(m_dir.file(), 0, err), platform::LockStatus::Held);
        LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(m_frame->SaveWithoutClosing(true));
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kSaveLockWaitAtEndMs));
        EXPECT_TRUE(Contains(log.joined(), "ein anderes Programm speichert sie gerade")) << log.joined();
    }
    BlockTheFile(m_dir);
    LogCapture log;
    EXPECT_FALSE(m_frame->SaveWithoutClosing(true));
    EXPECT_TRUE(Contains(log.joined(), m_dir.file())) << log.joined();
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The window's size: what it opens at, what it may be made, and what the bar does to it.

TEST_F(WindowTest, TheWindowOpensShowingManyRowsAndMayBeMadeSmaller)
{
    std::string bytes = "e8 03 00 00"; // 1,000 groups of one line each
    for ( int i = 0; i < 1000; ++i )
        bytes += " 05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00";
    Open(Bytes(bytes.c_str()));
    Settle();
    ASSERT_EQ(m_list->GetItemCount(), 1000);
    const int rowHeight = m_list->RowHeight();
    // Thirty rows, where the screen has room for them, as the test's server has.
    EXPECT_GE(m_list->GetClientSize().y, 29 * rowHeight) << "rows shown: " << m_list->GetClientSize().y / rowHeight;
    const wxSize start = m_frame->GetSize();
    const wxSize least = m_frame->GetMinSize();
    EXPECT_LT(least.x, start.x);
    EXPECT_LT(least.y, start.y);
    // No wider or taller than the screen it opens on.
    const wxRect screen = wxDisplay(m_frame).GetClientArea();
    EXPECT_LE(start.x, screen.width * 9 / 10);
    EXPECT_LE(start.y, screen.height * 9 / 10);
}

TEST_F(WindowTest, TheBarWrapsItsTextAndTheWindowShrinksBackWhenItGoes)
{
    Open(Bytes(kThreeGroups));
    Settle();
    const wxSize before = m_frame->GetSize();
    const wxSize leastBefore = m_frame->GetMinSize();
    BlockTheFile(m_dir);
    m_grid->ChangePropertyValue("lines", long(2));
    EXPECT_FALSE(CloseWindow());
    Settle();
    NoticeBar* bar = nullptr;
    for ( wxWindow* child : m_frame->GetChildren() )
        if ( (bar = dynamic_cast<NoticeBar*>(child)) != nullptr )
            break;
    ASSERT_TRUE(bar && bar->IsShown());
    // Not one long line: the window keeps its width, and the bar is tall enough for every line.
    EXPECT_EQ(m_frame->GetSize().x, before.x);
    EXPECT_LE(m_frame->GetMinSize().x, before.x);
    EXPECT_GE(bar->GetSize().y, 4 * bar->GetCharHeight()) << bar->GetSize().y;
    EXPECT_GT(m_frame->GetSize().y, before.y);

    // A change takes the bar away, and with it what it asked of the window's size.
    m_grid->ChangePropertyValue("lines", long(3));
    Settle();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(m_frame->GetMinSize(), leastBefore);
    rmdir(m_dir.file().c_str());
}
