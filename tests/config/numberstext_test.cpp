// The incoming numbers' text form: what people type is read as they mean it, what cannot be read
// without guessing is refused whole, and what the sheet writes reads back unchanged.
#include "numberstext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Numbers = std::vector<std::string>;

wxArrayString ToArray(const Numbers& numbers)
{
    wxArrayString a;
    for ( const std::string& n : numbers )
        a.Add(wxString::FromUTF8(n));
    return a;
}

Numbers FromArray(const wxArrayString& a)
{
    Numbers numbers;
    for ( const wxString& n : a )
        numbers.push_back(n.utf8_string());
    return numbers;
}

TEST(NumbersText, TypedTextIsReadAsMeant)
{
    const struct { const char* text; Numbers numbers; } cases[] = {
        { "", {} },
        { "   ", {} },
        { "13", { "13" } },
        { "11, 12, 13", { "11", "12", "13" } },
        { "11,12", { "11", "12" } },
        { "11 ,12", { "11", "12" } },
        { "11 12", { "11", "12" } },
        { "  11\t12  ", { "11", "12" } },
        { "\"11\" \"12\"", { "11", "12" } },
        { "\"11\",\"12\"", { "11", "12" } },
        { "\"11\" \"12\" 13", { "11", "12", "13" } },
        { "13 \"11\"", { "13", "11" } },
        { "\"9,10\"", { "9,10" } },
        { "\"030 1234\", 5", { "030 1234", "5" } },
        { "\"\"", { "" } },                     // an empty number, as a stored file may hold
        { "\"\" \"\"", { "", "" } },
        { "\"a\\\"b\"", { "a\"b" } },           // the toolkit's escapes in quotes
        { "\"1\\\\\"", { "1\\" } },
        { "\"1\\t2\"", { "1\\t2" } },           // any other backslash is itself
        { "1\\2", { "1\\2" } },
        { "+49-30", { "+49-30" } },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.text);
        wxArrayString numbers = ToArray({ "old" });
        EXPECT_TRUE(SplitNumbers(wxString::FromUTF8(c.text), &numbers));
        EXPECT_EQ(FromArray(numbers), c.numbers);
    }
}

TEST(NumbersText, TextThatCouldMeanMoreThanOneListIsRefusedWhole)
{
    const char* const cases[] = {
        "\"11",            // a quote left open
        "11 \"12",
        "\"11\\\"",        // its closing quote escaped
        "\"11\"12",        // a quote glued to other characters
        "11\"12\"",
        "1\"2",
        "\"11\"\"12\"",
        "11,,12",          // a comma with no number on one side
        "11, ,12",
        ",11",
        "11,",
        "11, 12, ",
        ",",
    };
    for ( const char* text : cases )
    {
        SCOPED_TRACE(text);
        wxArrayString numbers = ToArray({ "old" });
        EXPECT_FALSE(SplitNumbers(wxString::FromUTF8(text), &numbers));
        EXPECT_EQ(FromArray(numbers), Numbers{ "old" }); // nothing taken in part
    }
}

// Written with every number quoted, and read back unchanged, whatever a number holds. That the
// toolkit's own list property writes the same, as the sheet showed it, the window tests check.
TEST(NumbersText, WrittenTextReadsBackUnchanged)
{
    const struct { Numbers numbers; const char* text; } cases[] = {
        { {}, "" },
        { { "" }, "\"\"" },
        { { "11", "12" }, "\"11\" \"12\"" },
        { { "9,10", "0 30" }, "\"9,10\" \"0 30\"" },
        { { "a\"b" }, "\"a\\\"b\"" },
        { { "1\\", "\\\"" }, "\"1\\\\\" \"\\\\\\\"\"" },
        { { "", "5", "" }, "\"\" \"5\" \"\"" },
    };
    for ( const auto& c : cases )
    {
        const wxArrayString numbers = ToArray(c.numbers);
        const wxString text = JoinNumbers(numbers);
        SCOPED_TRACE(text.utf8_string());
        EXPECT_EQ(text.utf8_string(), c.text);
        wxArrayString back;
        EXPECT_TRUE(SplitNumbers(text, &back));
        EXPECT_EQ(FromArray(back), c.numbers);
    }
}

} // namespace
