// The sheet's editor after Enter, its long values, the keys named in the list's menu and the
// buttons' tooltips, and the tooltips while a dialog is open: on the real window. And the incoming
// numbers' text as the toolkit's list property writes it.
#include "window_fixture.h"

#include "keys.h"
#include "language.h"
#include "numberstext.h"
#include "sheetcells.h"

#include <wx/filename.h>
#include <wx/propgrid/props.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <set>
#include <vector>

namespace
{

class SheetTest : public WindowTest
{
public:
    wxString EditorText() const
    {
        const auto* editor = wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl);
        return editor ? editor->GetValue() : wxString("(no editor)");
    }

    // A character typed while the sheet has the keys, as the toolkit delivers it to the sheet.
    void Char(wxUniChar c, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent key(wxEVT_CHAR);
        key.m_keyCode = int(c.GetValue());
        key.m_uniChar = c;
        key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        key.m_altDown = (modifiers & wxMOD_ALT) != 0;
        key.SetEventObject(m_grid);
        m_grid->ProcessWindowEvent(key);
    }
};

// Enter ends the editing: the cell shows the value in the form it is stored in, the keys go to the
// sheet again (Up and Down choose a setting), and a character typed then opens the editor anew with
// that character in place of the value, as a spreadsheet's cell does.
TEST_F(SheetTest, EnterEndsTheEditingAndTypingOpensTheEditorAgain)
{
    const struct { const char* property; const char* typed; const char* stored; char next; const char* then;
                   std::string saved; } cases[] = {
        { "inbound", "13, 14", R"("13" "14")", '9', R"("9")", "1 1 - '0301234' [ 9 ]" },
        { "outbound", "0401", "0401", '"', "\"", "1 1 - '\"' [ 11 12 ]" },
        { "ctrl", "07", "7", '5', "5", "5 1 - '0301234' [ 11 12 ]" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.property);
        Open(Bytes(kThreeGroups));
        m_grid->SelectProperty(c.property, true);
        ASSERT_TRUE(GiveFocus(m_frame, [this] { return m_grid->IsEditorFocused(); }));
        Type(c.property, wxString::FromUTF8(c.typed));
        Key(WXK_RETURN);
        Settle();
        EXPECT_FALSE(m_grid->IsEditorFocused());
        EXPECT_EQ(EditorText().utf8_string(), c.stored);
        Char(c.next);
        Settle();
        EXPECT_TRUE(m_grid->IsEditorFocused());
        EXPECT_EQ(EditorText(), wxString(c.next));
        Key(WXK_RETURN);
        Settle();
        EXPECT_EQ(EditorText().utf8_string(), c.then);
        EXPECT_EQ(Saved()[0], c.saved);
    }
}

// Tab into the sheet and Enter at once: the toolkit hands out the keys waiting after Tab before the
// window is idle again. Enter opens the editor of a setting, not the heading's (which took it and
// opened nothing, and the value typed next went nowhere).
TEST_F(SheetTest, TheFocusComingIntoTheSheetIsOnASettingBeforeTheNextKey)
{
    Open(Bytes(kThreeGroups));
    m_grid->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return wxWindow::FindFocus() == m_grid; }));
    // The heading current, as the focus comes in: as Tab brings it, within the key's handling.
    m_grid->SelectProperty(m_grid->GetRoot()->Item(0), false);
    ASSERT_TRUE(m_grid->GetSelection()->IsCategory());
    wxFocusEvent focus(wxEVT_SET_FOCUS, m_grid->GetId());
    focus.SetEventObject(m_grid);
    m_grid->ProcessWindowEvent(focus);
    wxKeyEvent enter(wxEVT_KEY_DOWN);
    enter.m_keyCode = WXK_RETURN;
    enter.SetEventObject(m_grid);
    m_grid->ProcessWindowEvent(enter);
    Settle();
    ASSERT_TRUE(m_grid->GetSelection());
    EXPECT_EQ(m_grid->GetSelection()->GetName(), "ctrl");
    EXPECT_TRUE(m_grid->IsEditorFocused());
}

// With the keys on the sheet, a key that prints nothing, a key with Ctrl or Alt alone and a character
// on CLIP open no editor; a character typed with AltGr (Ctrl and Alt on Windows) does.
TEST_F(SheetTest, OnlyPrintableTextOpensTheEditor)
{
    Open(Bytes(kThreeGroups));
    m_grid->SelectProperty("outbound", false);
    m_grid->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return wxWindow::FindFocus() == m_grid; }));
    const struct { wxUniChar c; int modifiers; } ignored[] = {
        { WXK_ESCAPE, wxMOD_NONE }, { 0x7F, wxMOD_NONE }, { 'c', wxMOD_CONTROL }, { 'x', wxMOD_ALT },
    };
    for ( const auto& key : ignored )
    {
        Char(key.c, key.modifiers);
        Settle();
        EXPECT_FALSE(m_grid->IsEditorFocused()) << int(key.c.GetValue());
        EXPECT_EQ(EditorText(), "0301234");
    }
    m_grid->SelectProperty("clip", false);
    Char('x');
    Settle();
    EXPECT_FALSE(m_grid->IsEditorFocused());
    m_grid->SelectProperty("outbound", false);
    m_grid->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return wxWindow::FindFocus() == m_grid; }));
    Char('@', wxMOD_CONTROL | wxMOD_ALT);
    Settle();
    EXPECT_EQ(EditorText(), "@");
    // Typed and not confirmed: a close stores it, as any value still being typed.
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '@' [ 11 12 ]", kThreeSaved[1], kThreeSaved[2] }));
}

// Made as small as it goes, the sheet scrolls for a setting further down; grown again, it scrolls
// back. Each open editor stands on its own setting's row then, and CLIP's choice is closed with the
// focus elsewhere, its value drawn in its cell: on both systems, as the toolkit's scrolling is one.
TEST_F(SheetTest, AnOpenEditorStandsOnItsOwnRowWhateverTheWindowsSizeDid)
{
    Open(Bytes(kThreeGroups));
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return m_frame->IsActive(); }));
    const auto onItsRow = [this](wxWindow* editor) {
        const wxPGProperty* selected = m_grid->GetSelection();
        const wxRect cell(m_grid->CalcScrolledPosition(m_grid->GetPropertyRect(selected, selected).GetTopLeft()),
                          wxSize(1, m_grid->GetRowHeight()));
        const int middle = editor->GetRect().GetTop() + editor->GetRect().GetHeight() / 2;
        return middle >= cell.GetTop() && middle <= cell.GetBottom();
    };
    for ( const char* setting : { "inbound", "outbound", "clip" } )
    {
        SCOPED_TRACE(setting);
        // As small as a window manager lets it be: the sheet shows a setting or two, and scrolls.
        m_frame->SetMinSize(wxSize(1, 1));
        m_frame->SetSize(m_frame->GetSize().x,
                         m_frame->GetSize().y - m_grid->GetClientSize().y + 3 * m_grid->GetRowHeight());
        Settle();
        m_grid->SelectProperty("inbound", true);
        m_grid->SelectProperty("outbound", true);
        m_grid->SelectProperty(setting, true);
        Settle();
        m_frame->SetSize(800, 600);
        Settle();
        ASSERT_TRUE(m_grid->GetEditorControl());
        EXPECT_TRUE(onItsRow(m_grid->GetEditorControl()));
        if ( wxWindow* button = m_grid->GetEditorControlSecondary() )
        {
            EXPECT_TRUE(onItsRow(button));
        }
    }
    m_list->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return wxWindow::FindFocus() == m_list; }));
    wxTheApp->ProcessIdle(); // where the sheet looks where the focus went
    EXPECT_EQ(m_grid->GetEditorControl(), nullptr) << "CLIP's choice stays open with the focus in the list";
    m_grid->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return m_grid->GetEditorControl() != nullptr; }));
}

// A value wider than its cell ends in an ellipsis; one that fits shows whole. The cell's tooltip
// holds the whole value.
TEST_F(SheetTest, ALongValueEndsInAnEllipsisAndItsTooltipShowsItWhole)
{
    Open(Bytes(kThreeGroups));
    const wxString number = "0301234" + wxString('5', 60);
    m_grid->ChangePropertyValue("outbound", number);
    m_frame->SetSize(m_frame->GetMinSize());
    Settle();
    const wxString shown = ShownValue(*m_grid, *m_grid->GetProperty("outbound"));
    wxString start;
    EXPECT_TRUE(shown.EndsWith("...", &start)) << shown; // the toolkit's ellipsis
    EXPECT_FALSE(start.empty());
    EXPECT_TRUE(number.StartsWith(start)) << shown;
    EXPECT_EQ(ShownValue(*m_grid, *m_grid->GetProperty("ctrl")), "1");

    // The pointer over the value's cell, as the toolkit delivers its moves.
    m_grid->SelectProperty("ctrl", false);
    const wxRect cell = m_grid->GetPropertyRect(m_grid->GetProperty("outbound"), m_grid->GetProperty("outbound"));
    for ( int x : { 2, m_grid->GetSplitterPosition() + 10 } )
    {
        wxMouseEvent move(wxEVT_MOTION);
        move.m_x = x;
        move.m_y = cell.y + cell.height / 2;
        move.SetEventObject(m_grid);
        m_grid->ProcessWindowEvent(move);
    }
    EXPECT_EQ(m_grid->GetToolTipText(), number);
    CloseWindow(true);
}

// The build's folder that holds the catalogs, de/LC_MESSAGES/…: the nearest above the tests.
wxString CatalogFolder()
{
    wxFileName folder(wxStandardPaths::Get().GetExecutablePath());
    while ( folder.GetDirCount() > 0 && !wxFileName(folder.GetPath() + "/de/LC_MESSAGES/revideved.mo").FileExists() )
        folder.RemoveLastDir();
    return folder.GetPath();
}

// The window shown in a language, with its catalogs as the program has them beside it.
class ShownIn
{
public:
    explicit ShownIn(const char* language)
    {
        auto* translations = new wxTranslations;
        wxTranslations::Set(translations);
        translations->SetLanguage(language);
        translations->SetLoader(new CatalogsBeside(CatalogFolder()));
        translations->AddCatalog("revideved", wxLANGUAGE_GERMAN);
        translations->AddStdCatalog();
    }
    ~ShownIn() { wxTranslations::Set(nullptr); }
};

// In each language: every command of the list's menu has an access key of its own, and the buttons'
// tooltips name their keys as the menu draws them.
TEST_F(SheetTest, TheMenuHasAnAccessKeyForEachCommandAndNamesKeysAsTheTooltips)
{
    const struct { const char* language; const char* first; const char* addTip; } cases[] = {
        { "de", "&Eintrag hinzufügen", "Eintrag hinzufügen (" },
        { "en", "&Add entry", "Add entry (" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.language);
        const ShownIn shown(c.language);
        Open(Bytes(kThreeGroups));
        std::unique_ptr<wxMenu> menu(m_frame->MakeListMenu());
        std::set<wxUniChar> letters;
        for ( wxMenuItem* item : menu->GetMenuItems() )
        {
            if ( item->IsSeparator() )
                continue;
            const wxString label = item->GetItemLabel().BeforeFirst('\t');
            size_t at = label.find('&');
            while ( at != wxString::npos && at + 1 < label.length() && label[at + 1] == '&' )
                at = label.find('&', at + 2);
            ASSERT_TRUE(at != wxString::npos && at + 1 < label.length()) << label;
            EXPECT_TRUE(letters.insert(wxString(label[at + 1]).Lower()[0]).second) << label;
        }
        EXPECT_EQ(menu->GetMenuItems().front()->GetItemLabel().BeforeFirst('\t').utf8_string(), c.first);

        const struct { wxWindowID id; bool insertToo; } buttons[] = {
            { ID_ADD, true }, { ID_DELETE, false }, { ID_UP, false }, { ID_DOWN, false },
        };
        for ( const auto& b : buttons )
        {
            wxMenuItem* item = menu->FindItem(b.id);
            ASSERT_TRUE(item);
            const wxString key = DrawnKey(item);
            EXPECT_FALSE(key.empty());
            const wxString tip = Button(b.id)->GetToolTipText();
            EXPECT_TRUE(tip.EndsWith(" (" + key + ")") || tip.EndsWith(", " + key + ")")) << tip << " / " << key;
            EXPECT_EQ(tip.Contains(KeyLabel(wxAcceleratorEntry(wxACCEL_NORMAL, WXK_INSERT))), b.insertToo) << tip;
        }
        EXPECT_TRUE(Button(ID_ADD)->GetToolTipText().utf8_string().rfind(c.addTip, 0) == 0)
            << Button(ID_ADD)->GetToolTipText();
        CloseWindow(true);
    }
}

// The English quotes as straight ones, where the German has „…“: as the window shows them in the
// menu and in a refusal's sentence. (The catalog as a whole: window_test.cpp.)
TEST_F(SheetTest, TheEnglishWordsQuoteOneWay)
{
    const ShownIn shown("en");
    Open(Bytes(kThreeGroups));
    m_grid->ChangePropertyValue("ctrl", 5L);
    Choose(ID_UNDO);
    EXPECT_EQ(Menu()[6], "Redo: Change \"Controller\"\tCtrl+Y");
    m_grid->SelectProperty("ctrl", true);
    wxYield();
    Type("ctrl", "x");
    EXPECT_EQ(Menu()[5], "Undo: typing in \"Controller\"\tCtrl+Z");
    PressEnter();
    EXPECT_EQ(Refusal(), "The value typed for \"Controller\" was not taken: it is not a whole number.");
    CloseWindow(true);
}

// While the numbers' dialog is open the window's tooltips are gone, so that none shown as it opened
// stays drawn over it; once it has closed, they are back.
TEST_F(SheetTest, TheWindowsTooltipsGoWhileTheNumbersDialogIsOpen)
{
    Open(Bytes(kThreeGroups));
    const wxWindowID buttons[] = { ID_ADD, ID_DELETE, ID_UP, ID_DOWN };
    std::vector<wxString> tips;
    for ( wxWindowID id : buttons )
        tips.push_back(Button(id)->GetToolTipText());
    m_grid->SelectProperty("inbound", false);
    m_grid->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return wxWindow::FindFocus() == m_grid; }));
    WhenShown when([&](wxDialog* dialog) {
        for ( wxWindowID id : buttons )
            EXPECT_EQ(Button(id)->GetToolTip(), nullptr) << Button(id)->GetToolTipText();
        dialog->EndModal(wxID_CANCEL);
    });
    Key(WXK_F4);
    wxTheApp->ProcessPendingEvents(); // the window presses the setting's button from there
    EXPECT_EQ(when.shown, 1);
    for ( size_t i = 0; i < tips.size(); ++i )
        EXPECT_EQ(Button(buttons[i])->GetToolTipText(), tips[i]);
    EXPECT_EQ(Saved(), kThreeSaved);
}

// The incoming numbers' text is what the toolkit's own list property writes with quotes, so the
// sheet shows them as it always showed them, whatever a number holds.
TEST(NumbersText, WrittenAsTheToolkitsListPropertyWritesIt)
{
    const std::vector<std::vector<const char*>> cases = {
        {}, { "" }, { "11", "12" }, { "9,10", "0 30" }, { "a\"b" }, { "1\\", "\\\"" }, { "", "5", "" },
    };
    for ( const auto& c : cases )
    {
        wxArrayString numbers;
        for ( const char* n : c )
            numbers.Add(wxString::FromUTF8(n));
        EXPECT_EQ(JoinNumbers(numbers), wxArrayStringProperty::ArrayStringToString(
                      numbers, '"', wxArrayStringProperty::Escape | wxArrayStringProperty::QuoteStrings));
    }
}

#ifdef __WINDOWS__
// On a double-byte code page the sheet takes every character the code page has, as the tool's import
// does, up to the 255 bytes the file holds a number, and says beyond that that the limit is bytes.
TEST_F(SheetTest, OnADoubleByteCodePageANumberTakesUpTo255Bytes)
{
    const StorageCodePageForTest page(932);
    const struct { const char* what; const char* property; wxString typed; const char* refusal;
                   const char* stored; } cases[] = {
        { "one double-byte character", "outbound", Kana(1), "", "02 82 A0" },
        { "255 bytes", "outbound", Kana(127, "1"), "", nullptr },
        { "256 bytes", "outbound", Kana(128),
          "Der eingegebene Wert für „Abgehende Rufnummer“ wurde nicht übernommen: er ist länger als 255 Bytes in "
          "der Codepage der Datei.", nullptr },
        { "incoming numbers as the sheet's text", "inbound", "\"" + Kana(1) + "\" 1", "", "02 02 82 A0 01 31" },
        { "an incoming number of 256 bytes", "inbound", "1 " + Kana(128),
          "Der eingegebene Wert für „Eingehende Rufnummern“ wurde nicht übernommen: eine der Rufnummern ist länger "
          "als 255 Bytes in der Codepage der Datei.", nullptr },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        Open(Bytes(kThreeGroups));
        m_grid->SelectProperty(c.property, true);
        Type(c.property, c.typed);
        PressEnter();
        EXPECT_EQ(Refusal(), c.refusal);
        if ( *c.refusal )
        {
            // The first close is held by the value still open, the second leaves the file as it was.
            ASSERT_FALSE(CloseWindow());
            EXPECT_TRUE(CloseWindow());
            EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThreeGroups)));
            continue;
        }
        const std::string saved = Close();
        if ( c.stored )
            EXPECT_TRUE(Contains(saved, Bytes(c.stored))) << Hex(saved);
        else
        {
            std::string number = "\xFF";
            for ( int i = 0; i < 127; ++i )
                number += Bytes("82 A0");
            EXPECT_TRUE(Contains(saved, number + "1")) << Hex(saved);
        }
    }
}
#endif

} // namespace
