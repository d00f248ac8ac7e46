// The window as a user meets it: what the sheet shows is what the group holds, refusals beep and
// never show a box, the highlighted row is the one acted on and stays in view, labels fit.
#include "sheetrules.h"
#include "window_fixture.h"

namespace
{

// Whatever the sheet refuses, it refuses alike: the editor stays open on the property, the group
// keeps its value, and no window of any kind appears. (The editor keeps the typed text or goes
// back to the group's value, as the toolkit has it.)
TEST_F(WindowTest, EveryValueOutOfRangeIsRefusedWithoutAMessageBox)
{
    const struct { const char* property; const char* text; } cases[] = {
        { "ctrl", "7x" },                        // pasted: the toolkit's validator showed a box
        { "lines", "3a" },
        { "ctrl", "18446744073709551616" },      // beyond 64 bits: looked accepted, was not
        { "lines", "99999999999999999999999" },
        { "ctrl", "4294967297" },                // wraps to 1 in 32 bits
        { "ctrl", "40" }, { "lines", "0" }, { "lines", "-1" }, { "ctrl", "" },
    };
    Open(Bytes(kThreeGroups));
    const size_t windows = wxTopLevelWindows.size();
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(std::string(c.property) + " = '" + c.text + "'");
        Type(c.property, c.text);
        PressEnter();
        wxTheApp->ProcessIdle();
        EXPECT_EQ(wxTopLevelWindows.size(), windows);
        ASSERT_TRUE(m_grid->GetSelection());
        EXPECT_EQ(m_grid->GetSelection()->GetName().utf8_string(), c.property);
        EXPECT_TRUE(m_grid->GetEditorControl());
        Select(1);
        Select(0);
        EXPECT_EQ(Sheet(), "1 | 1 | false | 0301234 | \"11\" \"12\"");
    }
    EXPECT_EQ(Saved(), kThreeSaved);
}

TEST_F(WindowTest, StoredValuesOutsideTheRangesShowAsTheyAreAndGoBackUnchanged)
{
    // ctrl -5, lines 40, as another tool may have written them.
    const std::string bytes = Bytes("01 00 00 00  05 00 00 00 FB FF FF FF 28 00 00 00 00 00 00 00 00 00 00 00");
    Open(bytes);
    EXPECT_EQ(Sheet(), "-5 | 40 | false |  | ");
    Type("outbound", "1");
    EXPECT_TRUE(m_grid->CommitChangesFromEditor());
    EXPECT_EQ(Sheet(), "-5 | 40 | false | 1 | ");
    EXPECT_EQ(Saved(), (Rows{ "-5 40 - '1' [ ]" }));
}

TEST_F(WindowTest, ControlCharactersInANumberAreRefused)
{
    Open(Bytes(kThreeGroups));
    const wxString cases[] = { "030\n123", "030\t1", wxString(L"12\u0085") };
    for ( const wxString& number : cases )
    {
        m_grid->ChangePropertyValue("outbound", number);
        m_grid->ChangePropertyValue("inbound", wxVariant(Numbers({ "1" })));
        wxArrayString withIt = Numbers({ "1" });
        withIt.Add(number);
        m_grid->ChangePropertyValue("inbound", withIt);
    }
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '0301234' [ 1 ]", kThreeSaved[1], kThreeSaved[2] }));
}

TEST_F(WindowTest, QuotedTextKeepsASeparatorInsideANumber)
{
    Open(Bytes(kThreeGroups));
    m_grid->SelectProperty("inbound", true);
    auto* editor = wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl);
    ASSERT_TRUE(editor);
    editor->SetValue("\"9,10\" \"11\"");
    EXPECT_TRUE(m_grid->CommitChangesFromEditor());
    EXPECT_EQ(Saved(), (Rows{ "1 1 - '0301234' [ 9,10 11 ]", kThreeSaved[1], kThreeSaved[2] }));
}

// What people type for the incoming numbers reaches the group as they meant it, and the sheet
// shows it back in its quoted form.
TEST_F(WindowTest, IncomingNumbersAreTakenAsTheyAreTyped)
{
    const struct { const char* typed; const char* shown; const char* saved; } cases[] = {
        { "13", "\"13\"", "[ 13 ]" },
        { "11, 12, 13", "\"11\" \"12\" \"13\"", "[ 11 12 13 ]" },
        { "\"11\" \"12\" 13", "\"11\" \"12\" \"13\"", "[ 11 12 13 ]" },
        { "11 12", "\"11\" \"12\"", "[ 11 12 ]" },
        { "\"9,10\", 11", "\"9,10\" \"11\"", "[ 9,10 11 ]" },
        { "\"\" 5", "\"\" \"5\"", "[  5 ]" }, // an empty number, as a stored file may hold
        { "", "", "[ ]" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.typed);
        Open(Bytes(kThreeGroups));
        Type("inbound", c.typed);
        PressEnter();
        EXPECT_EQ(m_grid->GetPropertyValueAsString("inbound").utf8_string(), c.shown);
        EXPECT_EQ(Saved(), (Rows{ std::string("1 1 - '0301234' ") + c.saved, kThreeSaved[1], kThreeSaved[2] }));
    }
}

// Text that could mean more than one list is refused as any refused value is (the editor stays
// open, with the text as typed), rather than being taken in part.
TEST_F(WindowTest, IncomingNumbersThatCannotBeReadAreRefusedAndKept)
{
    const char* const cases[] = { "\"11", "\"11\"12", "11\"12\"", "11,,12", "11, 12,", "\"1\\\"" };
    Open(Bytes(kThreeGroups));
    const size_t windows = wxTopLevelWindows.size();
    for ( const char* typed : cases )
    {
        SCOPED_TRACE(typed);
        Type("inbound", typed);
        PressEnter();
        auto* editor = wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl);
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->GetValue().utf8_string(), typed); // still there to be put right
        wxTheApp->ProcessIdle();
        EXPECT_EQ(wxTopLevelWindows.size(), windows);
        ASSERT_TRUE(m_grid->GetSelection());
        EXPECT_EQ(m_grid->GetSelection()->GetName().utf8_string(), "inbound");
        EXPECT_TRUE(m_grid->GetEditorControl());
        EXPECT_EQ(Sheet(), "1 | 1 | false | 0301234 | \"11\" \"12\"");
    }
    Select(1); // refused once more, and dropped as the selection moves on
    EXPECT_EQ(Saved(), kThreeSaved);
}

std::string ManyGroups(int count)
{
    std::string bytes(1, char(count));
    bytes += std::string(3, '\0');
    for ( int i = 0; i < count; ++i )
        bytes += Bytes("05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00");
    return bytes;
}

bool RowInView(const GroupListCtrl* list, long row)
{
    const long top = list->GetTopItem();
    return row >= top && row < top + list->GetCountPerPage();
}

TEST_F(WindowTest, TheSelectedRowIsAlwaysInView)
{
    Open(ManyGroups(40));
    Click(ID_ADD);
    EXPECT_EQ(SelectedRow(), 40);
    EXPECT_TRUE(RowInView(m_list, 40));
    for ( int i = 0; i < 30; ++i )
        Click(ID_UP);
    EXPECT_EQ(SelectedRow(), 10);
    EXPECT_TRUE(RowInView(m_list, 10));
}

TEST_F(WindowTest, TheHighlightTheSheetAndTheButtonsAlwaysAgree)
{
    Open(Bytes(kThreeGroups));
    Select(1);
    // What a click below the rows or Ctrl+Space does: no row highlighted at all.
    m_list->SetItemState(1, 0, wxLIST_STATE_SELECTED);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(SelectedRow(), 1);
    EXPECT_EQ(Sheet(), "2 | 4 | true | 0309999 | ");
    EXPECT_EQ(Buttons(), "UDX");
    Click(ID_DELETE);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(Labels(), (Rows{ "Ostrel Fax 0", "Ostrel Fax 1 - 2" }));
    EXPECT_EQ(SelectedRow(), 1);
}

TEST_F(WindowTest, NoLabelIsCut)
{
    // 1,020 lines before the last group: "Ostrel Fax 1020 - 1049".
    std::string bytes(1, char(35));
    bytes += std::string(3, '\0');
    for ( int i = 0; i < 34; ++i )
        bytes += Bytes("05 00 00 00 01 00 00 00 1E 00 00 00 00 00 00 00 00 00 00 00");
    bytes += Bytes("05 00 00 00 01 00 00 00 1E 00 00 00 00 00 00 00 00 00 00 00");
    Open(bytes);
    wxTheApp->ProcessIdle();
    const wxString last = m_list->GetItemText(34);
    EXPECT_EQ(last.utf8_string(), "Ostrel Fax 1020 - 1049");
    EXPECT_GT(m_list->GetColumnWidth(0), m_list->GetTextExtent(last).x + 8);

    m_grid->ChangePropertyValue("lines", long(30)); // the first group: no wider
    Select(34);
    m_grid->ChangePropertyValue("lines", long(1));  // and narrower again is fine too
    wxYield();
    EXPECT_GT(m_list->GetColumnWidth(0), m_list->GetTextExtent(m_list->GetItemText(33)).x + 8);
}

} // namespace

namespace
{

// The list of incoming numbers typed in the sheet's field is checked as one text, in the sheet's
// text form.
TEST_F(WindowTest, TheIncomingNumbersAreCheckedInTheirQuotedForm)
{
    Open(Bytes(kThreeGroups));
    const struct { const char* text; bool fits; } cases[] = {
        { "\"9,10\" \"11\"", true },
        { "", true },
        { "\"12\xE2\x82\xAC\" \"5\"", false }, // a euro sign: ISO-8859-1 has none
        { "\"1\\t2\"", true },                 // a backslash and a t, not a tab
        { "13, 14", true },
        { "\"9,10", false },                    // the quote left open
    };
    auto* field = new wxTextCtrl(m_frame, wxID_ANY);
    field->Hide();
    NumbersValidator validator;
    validator.SetWindow(field);
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.text);
        field->SetValue(wxString::FromUTF8(c.text));
        EXPECT_EQ(validator.Validate(m_frame), c.fits);
    }
}

TEST_F(WindowTest, AButtonDisabledWhileFocusedHandsTheFocusOn)
{
    Open(Bytes(kThreeGroups));
    Select(1);
    Button(ID_UP)->SetFocus();
    ASSERT_TRUE(GiveFocus(m_frame, [this] { return wxWindow::FindFocus() == Button(ID_UP); }));
    Click(ID_UP);
    wxYield();
    EXPECT_FALSE(Button(ID_UP)->IsEnabled());
    EXPECT_EQ(wxWindow::FindFocus(), Button(ID_DOWN));
}

} // namespace
