// The incoming numbers' dialog on the real window: opened with F4 on the setting, driven with the
// keys the toolkit delivers to its controls, and what reaches the file when the window closes.
// Escape never changes a number nor adds one; an empty number is made only on purpose.
#include "dialogplace.h"
#include "window_fixture.h"

#include <wx/display.h>
#include <wx/listbox.h>
#include <wx/stattext.h>

#include <functional>
#include <sstream>

namespace
{

// The dialog's controls, found by their names, and a user's keys on them. A dialog that was closed
// is hidden at once; on Windows it is modal until its loop has ended, after the test's steps.
struct Dialog
{
    explicit Dialog(wxDialog* dialog)
        : window(dialog),
          list(wxDynamicCast(wxWindow::FindWindowByName("list", dialog), wxListBox)),
          entry(wxDynamicCast(wxWindow::FindWindowByName("entry", dialog), wxTextCtrl)),
          why(wxDynamicCast(wxWindow::FindWindowByName("why", dialog), wxStaticText)),
          count(wxDynamicCast(wxWindow::FindWindowByName("count", dialog), wxStaticText))
    {
    }

    // A key in a control, as the toolkit delivers it: to the control, then up to the dialog.
    static void Key(wxWindow* control, int code)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.SetEventObject(control);
        control->ProcessWindowEvent(key);
    }

    // Steps as the e2e tests write them: "list:Insert", "entry:Escape", "type:777", "ok".
    void Run(const std::vector<std::string>& steps)
    {
        static const std::map<std::string, int> keys = {
            { "Return", WXK_RETURN }, { "F2", WXK_F2 }, { "Insert", WXK_INSERT },
            { "Delete", WXK_DELETE }, { "Escape", WXK_ESCAPE },
        };
        for ( const std::string& step : steps )
        {
            if ( !window->IsShown() )
            {
                ADD_FAILURE() << "the dialog closed before " << step;
                return;
            }
            const std::string where = step.substr(0, step.find(':'));
            const std::string what = step.substr(step.find(':') + 1);
            if ( where == "type" )
                entry->SetValue(wxString::FromUTF8(what)); // what the user's keys make of its text
            else if ( where == "ok" || where == "cancel" )
                Press(where == "ok" ? wxID_OK : wxID_CANCEL);
            else if ( where == "list" || where == "entry" )
            {
                ASSERT_TRUE(keys.count(what)) << step;
                Key(where == "list" ? static_cast<wxWindow*>(list) : entry, keys.at(what));
            }
            else if ( where == "button" )
                Press(wxWindow::FindWindowByLabel(wxString::FromUTF8(what), window)->GetId());
            else
                ADD_FAILURE() << "no such step: " << step;
        }
    }

    void Press(wxWindowID id)
    {
        wxWindow* button = wxWindow::FindWindowById(id, window);
        ASSERT_TRUE(button && button->IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for ( unsigned i = 0; i < list->GetCount(); ++i )
            rows.push_back(list->GetString(i).utf8_string());
        return rows;
    }

    wxDialog* window;
    wxListBox* list;
    wxTextCtrl* entry;
    wxStaticText* why;
    wxStaticText* count;
};

class NumbersDialogTest : public WindowTest
{
public:
    // F4 on the setting, as the keyboard opens the dialog; `use` runs while it is open, and the
    // dialog is closed with Cancel if it is still open after that, which the test reports.
    void WithDialog(const std::function<void(Dialog&)>& use)
    {
        m_grid->SelectProperty("inbound", false);
        m_grid->SetFocus();
        wxYield();
        bool leftOpen = false;
        WhenShown when([&](wxDialog* dialog) {
            Dialog d(dialog);
            if ( dialog->GetName() == "numbers" && d.list && d.entry && d.why && d.count )
                use(d);
            else
                ADD_FAILURE() << "not the numbers' dialog, or its controls are not all there";
            if ( dialog->IsShown() )
            {
                leftOpen = true;
                dialog->EndModal(wxID_CANCEL);
            }
        });
        Dialog::Key(m_grid, WXK_F4);
        wxTheApp->ProcessPendingEvents(); // the window presses the setting's button from there
        EXPECT_EQ(when.shown, 1);
        EXPECT_FALSE(leftOpen) << "the dialog was still open";
    }

    // What the first group's numbers are once the window has closed.
    std::string SavedNumbers() { return Saved()[0].substr(std::string("1 1 - '0301234' ").size()); }
};

struct Walk
{
    const char* what;
    std::vector<std::string> steps; // from the dialog just opened on "11" "12"
    std::vector<std::string> shown; // the list after them
    const char* saved;              // the first group's numbers after OK and the window's close
};

TEST_F(NumbersDialogTest, EscapeNeverChangesANumberNorAddsOne)
{
    const Walk walks[] = {
        { "Insert, typed, Escape", { "list:Insert", "type:777", "entry:Escape" },
          { "\"11\"", "\"12\"" }, "[ 11 12 ]" },
        { "Insert, Escape", { "list:Insert", "entry:Escape" }, { "\"11\"", "\"12\"" }, "[ 11 12 ]" },
        { "a refused new number, Escape", { "list:Insert", "type:30Ω", "entry:Return", "entry:Escape" },
          { "\"11\"", "\"12\"" }, "[ 11 12 ]" },
        { "Enter on a number, typed, Escape", { "list:Return", "type:9", "entry:Escape" },
          { "\"11\"", "\"12\"" }, "[ 11 12 ]" },
        { "F2 on a number, emptied, Escape", { "list:F2", "type:", "entry:Escape" },
          { "\"11\"", "\"12\"" }, "[ 11 12 ]" },
        { "a refused change, Escape", { "list:Return", "type:1\t2", "entry:Return", "entry:Escape" },
          { "\"11\"", "\"12\"" }, "[ 11 12 ]" },
        // Under Wine the toolkit's dialog emptied the number here and showed it still.
        { "Escape on a number, then one added", { "list:Return", "entry:Escape", "list:Insert", "type:7", "entry:Return" },
          { "\"11\"", "\"12\"", "\"7\"" }, "[ 11 12 7 ]" },
        { "Escape twice in the entry", { "list:Insert", "type:5", "entry:Escape", "entry:Escape", "list:Delete" },
          { "\"12\"" }, "[ 12 ]" },
    };
    for ( const Walk& walk : walks )
    {
        SCOPED_TRACE(walk.what);
        Open(Bytes(kThreeGroups));
        WithDialog([&](Dialog& d) {
            d.Run(walk.steps);
            ASSERT_TRUE(d.window->IsShown()); // Escape in the entry never closes it
            EXPECT_EQ(d.Rows(), walk.shown);
            const size_t n = walk.shown.size();
            EXPECT_EQ(d.count->GetLabel().utf8_string(), std::to_string(n) + (n == 1 ? " Rufnummer" : " Rufnummern"));
            d.Run({ "ok" });
        });
        EXPECT_EQ(SavedNumbers(), walk.saved);
    }
}

TEST_F(NumbersDialogTest, OkWritesWhatTheListShows)
{
    const Walk walks[] = {
        { "a number edited", { "list:Return", "type:99", "entry:Return" }, { "\"99\"", "\"12\"" }, "[ 99 12 ]" },
        { "one added", { "list:Insert", "type:77", "entry:Return" }, { "\"11\"", "\"12\"", "\"77\"" }, "[ 11 12 77 ]" },
        { "one added with the button", { "button:&Hinzufügen", "type:8", "entry:Return" },
          { "\"11\"", "\"12\"", "\"8\"" }, "[ 11 12 8 ]" },
        { "the selected one deleted", { "list:Delete" }, { "\"12\"" }, "[ 12 ]" },
        { "every one deleted", { "list:Delete", "list:Delete" }, {}, "[ ]" },
        { "moved down", { "button:Nach &unten" }, { "\"12\"", "\"11\"" }, "[ 12 11 ]" },
        { "an empty number on purpose", { "list:Insert", "entry:Return" }, { "\"11\"", "\"12\"", "\"\"" }, "[ 11 12  ]" },
        { "one made empty on purpose", { "list:F2", "type:", "entry:Return" }, { "\"\"", "\"12\"" }, "[  12 ]" },
        { "two quote marks", { "list:Insert", "type:\"\"", "entry:Return" },
          { "\"11\"", "\"12\"", "\"\\\"\\\"\"" }, "[ 11 12 \"\" ]" },
        { "a comma and a backslash", { "list:F2", "type:9,1\\0", "entry:Return" },
          { "\"9,1\\\\0\"", "\"12\"" }, "[ 9,1\\0 12 ]" },
        // OK confirms an edit left open, as the sheet takes a value still being typed.
        { "an edit left open", { "list:Return", "type:44" }, { "\"11\"", "\"12\"" }, "[ 44 12 ]" },
        // ... but a row added and left empty was never meant.
        { "a row added and left empty", { "list:Insert" }, { "\"11\"", "\"12\"", "" }, "[ 11 12 ]" },
        { "cancelled", { "list:Insert", "type:5", "entry:Return", "cancel" }, {}, "[ 11 12 ]" },
        { "Escape in the list cancels", { "list:Insert", "type:5", "entry:Return", "list:Escape" }, {}, "[ 11 12 ]" },
    };
    for ( const Walk& walk : walks )
    {
        SCOPED_TRACE(walk.what);
        Open(Bytes(kThreeGroups));
        WithDialog([&](Dialog& d) {
            d.Run(walk.steps);
            if ( !d.window->IsShown() )
                return; // cancelled
            EXPECT_EQ(d.Rows(), walk.shown);
            d.Run({ "ok" });
            EXPECT_FALSE(d.window->IsShown());
        });
        EXPECT_EQ(SavedNumbers(), walk.saved);
    }
}

TEST_F(NumbersDialogTest, AnEmptyNumberReachesTheFileAsOne)
{
    Open(Bytes(kThreeGroups));
    WithDialog([](Dialog& d) { d.Run({ "list:Insert", "entry:Return", "ok" }); });
    EXPECT_EQ(m_grid->GetPropertyValueAsString("inbound").utf8_string(), "\"11\" \"12\" \"\"");
    // Three numbers: "11", "12" and one of no characters.
    EXPECT_EQ(Hex(Close()), Hex(Bytes(
        "03 00 00 00"
        "  08 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 07 30 33 30 31 32 33 34 03 02 31 31 02 31 32 00"
        "  07 00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 07 30 33 30 39 39 39 39 00 00 00 00"
        "  06 00 00 00 03 00 00 00 02 00 00 00 00 00 00 00 00 01 02 37 37 00 00 00")));
}

// A number the file cannot hold beeps, stays in the entry with its text and says why below it;
// the list keeps what it had until the number is mended, or the edit is cancelled.
TEST_F(NumbersDialogTest, ARefusedNumberStaysInTheEntryAndTheDialogSaysWhy)
{
    const struct { const char* what; wxString typed; const char* why; } cases[] = {
        // Neither ISO-8859-1 nor Windows' code page 1252 has an omega.
        { "a character the file cannot store", wxString(L"30\u03A9"),
          "er enthält ein Zeichen, das die Datei nicht speichern kann: „Ω“" },
        { "a control character", "030\t1", "er enthält ein Steuerzeichen (U+0009)" },
        { "too long", wxString('1', 256), "er ist länger als 255 Zeichen" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        const size_t windows = wxTopLevelWindows.size();
        WithDialog([&](Dialog& d) {
            const int width = d.window->GetSize().x;
            d.Run({ "list:Insert" });
            d.entry->SetValue(c.typed);
            d.Run({ "entry:Return" });
            wxString why = d.why->GetLabel();
            why.Replace("\n", " "); // wrapped to the dialog's width, which stays
            EXPECT_EQ(d.window->GetSize().x, width);
            // Taller for the reason's lines, though the user cannot resize the dialog: none is cut.
            wxYield();
            EXPECT_LE(d.why->GetRect().GetBottom(), d.window->GetClientSize().y);
            EXPECT_GE(d.why->GetSize().y, d.why->GetBestSize().y);
            EXPECT_EQ(d.entry->GetValue(), c.typed);
            EXPECT_EQ(d.Rows(), (Rows{ "\"11\"", "\"12\"", "" }));
            EXPECT_EQ(why.utf8_string(),
                      std::string("Der eingegebene Wert für „Rufnummer“ wurde nicht übernommen: ") + c.why + ".");
            EXPECT_EQ(wxTopLevelWindows.size(), windows + 1); // the dialog, and no message box
            d.Run({ "ok" }); // refused again: the dialog stays
            EXPECT_TRUE(d.window->IsShown());
            d.Run({ "type:30", "entry:Return" });
            EXPECT_EQ(d.Rows(), (Rows{ "\"11\"", "\"12\"", "\"30\"" }));
            EXPECT_EQ(d.why->GetLabel(), "");
            d.Run({ "ok" });
        });
        EXPECT_EQ(SavedNumbers(), "[ 11 12 30 ]");
    }
}

#ifdef __WINDOWS__
// On a double-byte code page the dialog opens on the numbers the file holds in two-byte characters,
// shows them as the code page has them and writes them back unchanged; a number it takes may have
// 255 bytes, and one beyond is refused in bytes.
TEST_F(NumbersDialogTest, OnADoubleByteCodePageItTakesWhatTheFileHolds)
{
    const StorageCodePageForTest page(932);
    // One group whose one incoming number is あ, 82 A0.
    const std::string kana =
        Bytes("01 00 00 00  06 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 01 02 82 A0 00 00 00");
    Open(kana);
    WithDialog([](Dialog& d) {
        EXPECT_EQ(d.Rows(), (Rows{ "\"\u3042\"" }));
        EXPECT_EQ(d.entry->GetValue(), Kana(1));
        d.Run({ "list:Return", "entry:Return", "ok" });
    });
    EXPECT_EQ(Hex(Close()), Hex(kana));

    Open(kana);
    WithDialog([](Dialog& d) {
        d.Run({ "list:Insert" });
        d.entry->SetValue(Kana(128));
        d.Run({ "entry:Return" });
        wxString why = d.why->GetLabel();
        why.Replace("\n", " ");
        EXPECT_EQ(why.utf8_string(), "Der eingegebene Wert für „Rufnummer“ wurde nicht übernommen: er ist länger als "
                                     "255 Bytes in der Codepage der Datei.");
        d.entry->SetValue(Kana(127, "1"));
        d.Run({ "entry:Return", "ok" });
    });
    std::string most = "\xFF";
    for ( int i = 0; i < 127; ++i )
        most += Bytes("82 A0");
    const std::string saved = Close();
    EXPECT_TRUE(Contains(saved, Bytes("02 02 82 A0") + most + "1")) << Hex(saved);
}
#endif

TEST_F(NumbersDialogTest, ItOpensOnTheFirstNumberAndCountsThem)
{
    const struct { long group; const char* selected; const char* entry; const char* count; } cases[] = {
        { 0, "\"11\"", "11", "2 Rufnummern" },
        { 1, "", "", "0 Rufnummern" },
        { 2, "\"77\"", "77", "1 Rufnummer" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.group);
        Open(Bytes(kThreeGroups));
        Select(c.group);
        WithDialog([&](Dialog& d) {
            EXPECT_EQ(d.window->GetTitle(), "Eingehende Rufnummern");
            EXPECT_EQ(d.window->GetWindowStyle() & (wxMINIMIZE_BOX | wxMAXIMIZE_BOX), 0);
            const int row = d.list->GetSelection();
            EXPECT_EQ(row == wxNOT_FOUND ? "" : d.list->GetString(row).utf8_string(), c.selected);
            EXPECT_EQ(d.entry->GetValue().utf8_string(), c.entry);
            EXPECT_EQ(d.count->GetLabel().utf8_string(), c.count);
            if ( wxWindow::FindFocus() )
            {
                EXPECT_EQ(wxWindow::FindFocus(), d.list);
            }
            d.Run({ "cancel" });
        });
    }
}

// With no number in the list, Enter adds one, as Insert does.
TEST_F(NumbersDialogTest, EnterOnAnEmptyListAddsANumber)
{
    Open(Bytes(kThreeGroups));
    Select(1);
    WithDialog([](Dialog& d) { d.Run({ "list:Return", "type:99", "entry:Return", "ok" }); });
    EXPECT_EQ(Saved()[1], "2 4 clip '0309999' [ 99 ]");
}

TEST_F(NumbersDialogTest, TheFocusGoesWhereTheKeysSay)
{
    Open(Bytes(kThreeGroups));
    WithDialog([](Dialog& d) {
        if ( !GiveFocus(d.window, [&d] { return wxWindow::FindFocus() == d.list; }) )
        {
            d.Run({ "cancel" });
            FAIL() << "the dialog has no keyboard focus";
        }
        const struct { const char* step; bool inEntry; } steps[] = {
            { "list:Return", true }, { "entry:Escape", false }, { "list:Insert", true },
            { "entry:Return", false }, { "list:F2", true }, { "type:1Ω", true },
            { "entry:Return", true }, // refused: the entry keeps it
            { "entry:Escape", false },
        };
        for ( const auto& s : steps )
        {
            d.Run({ s.step });
            wxYield();
            EXPECT_EQ(wxWindow::FindFocus(), s.inEntry ? static_cast<wxWindow*>(d.entry) : d.list) << s.step;
        }
        d.Run({ "cancel" });
    });
}

// Up and Down move the selected number, and are there only where it can go.
TEST_F(NumbersDialogTest, UpAndDownMoveTheSelectedNumber)
{
    Open(Bytes("01 00 00 00  06 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 03 01 31 01 32 01 33"));
    WithDialog([](Dialog& d) {
        wxWindow* up = wxWindow::FindWindowByLabel("Nach o&ben", d.window);
        wxWindow* down = wxWindow::FindWindowByLabel("Nach &unten", d.window);
        ASSERT_TRUE(up && down);
        EXPECT_FALSE(up->IsEnabled());
        d.Run({ "button:Nach &unten", "button:Nach &unten" });
        EXPECT_EQ(d.Rows(), (Rows{ "\"2\"", "\"3\"", "\"1\"" }));
        EXPECT_FALSE(down->IsEnabled());
        d.Run({ "button:Nach o&ben" });
        EXPECT_EQ(d.Rows(), (Rows{ "\"2\"", "\"1\"", "\"3\"" }));
        EXPECT_TRUE(up->IsEnabled() && down->IsEnabled());
        d.Run({ "ok" });
    });
    EXPECT_EQ(Saved(), Rows{ "1 1 - '' [ 2 1 3 ]" });
}

// A group of thirty numbers, "10" to "39": a list that needs scrolling, in pages.
std::string ThirtyNumbers()
{
    // 27 words: the record's size word, 12 bytes of settings, an empty outgoing number, the count
    // and thirty numbers of three bytes.
    std::string bytes = "01 00 00 00  1b 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 1e";
    for ( int n = 10; n < 40; ++n )
        bytes += " 02 3" + std::to_string(n / 10) + " 3" + std::to_string(n % 10);
    return bytes;
}

// Twelve rows at once, so that thirty numbers take three pages, and below them how many there are.
TEST_F(NumbersDialogTest, ItShowsTwelveRowsAndTheCountBelowThem)
{
    Open(Bytes(ThirtyNumbers().c_str()));
    WithDialog([](Dialog& d) {
        wxYield(); // the list's rows are measured once it has its size
        EXPECT_GE(d.list->GetCountPerPage(), 12);
        EXPECT_EQ(d.count->GetLabel(), "30 Rufnummern");
        EXPECT_TRUE(d.count->IsShownOnScreen());
        const wxRect list = d.list->GetScreenRect(), count = d.count->GetScreenRect();
        EXPECT_GE(count.y, list.GetBottom());
        EXPECT_GT(count.width, 0);
        EXPECT_GT(count.height, 0);
        d.Run({ "cancel" });
    });
}

// Beside the window, never over its list of groups, wherever the window stands on the screen.
TEST_F(NumbersDialogTest, ItStaysOffTheListOfGroups)
{
    const wxRect screen = wxDisplay(0u).GetClientArea();
    const struct { const char* what; bool right; } cases[] = {
        { "the window at the screen's left edge", false },
        { "the window at the screen's right edge", true },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        const wxSize size = m_frame->GetSize();
        m_frame->Move(c.right ? screen.GetRight() + 1 - size.x : screen.x, screen.y);
        wxYield();
        WithDialog([&](Dialog& d) {
            wxYield();
            const wxRect dialog(d.window->GetScreenPosition(), d.window->GetSize());
            EXPECT_FALSE(dialog.Intersects(m_list->GetScreenRect())) << dialog.x << " " << m_list->GetScreenRect().x;
            EXPECT_TRUE(screen.Contains(dialog)) << dialog.x << "," << dialog.y;
            d.Run({ "cancel" });
        });
    }
}

// Right of the window, else left of it; with room on neither side, at the screen's right edge,
// over the sheet; its top at the setting's row, but on the screen.
TEST(DialogPlace, BesideTheWindowOrOverItsSheet)
{
    const wxSize dialog(400, 480);
    const struct { const char* what; wxRect screen; wxRect window; int top; wxPoint at; } cases[] = {
        { "room on the right", { 0, 0, 1280, 1024 }, { 0, 0, 650, 500 }, 200, { 650, 200 } },
        { "room on the left only", { 0, 0, 1280, 1024 }, { 630, 0, 650, 500 }, 200, { 230, 200 } },
        { "1024 pixels wide: over the sheet", { 0, 0, 1024, 768 }, { 0, 0, 650, 500 }, 200, { 624, 200 } },
        { "1024 wide, the window in the middle", { 0, 0, 1024, 768 }, { 187, 100, 650, 500 }, 300, { 624, 288 } },
        { "a panel above the work area", { 0, 30, 1280, 994 }, { 0, 30, 650, 500 }, 0, { 650, 30 } },
        { "a second screen right of the first", { 1280, 0, 1024, 768 }, { 1280, 0, 650, 500 }, 100, { 1904, 100 } },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaceBesideWindow(c.window, dialog, c.top, c.screen), c.at);
    }
}

} // namespace
