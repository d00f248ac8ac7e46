// The command-line tool run whole, in process: arguments in, status and text out, files compared
// byte for byte.
#include "cli.h"
#include "configfile.h"
#include "configformat.h"
#include "configjson.h"
#include "configjson_text.h"
#include "dryrun.h"
#include "printable.h"
#include "settings.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// What one run of the tool leaves behind. A test compares the status with the kExit constants and
// searches the two texts; err also holds what the library logged, placed after what the tool
// itself wrote there.
struct Result
{
    int status;
    std::string out, err;
};

// Runs RunCli in this process, with string streams in place of the standard ones, so a test can
// feed input and read all the output without starting a program. The arguments come by value
// because the list is changed here before pointers into it are taken.
Result Cli(std::vector<std::string> args, const std::string& input = std::string())
{
    // The program's name takes place 0, as in a real argument list, so the tests write just what
    // follows it. It must go in before the loop below: an insertion after that could move the
    // strings and leave the pointers in argv dangling.
    args.insert(args.begin(), "revideved-cli");
    std::vector<const char*> argv;
    for ( const std::string& a : args )
        argv.push_back(a.c_str());
    // Commands that read "-" take the document from here; for the others the input is empty unless
    // a test gives one.
    std::istringstream in(input);
    std::ostringstream out, err;
    // Has to exist before RunCli is called, or messages logged during the run would not be
    // collected.
    LogCapture log; // the library's messages, which the program writes to standard error
    const int status = RunCli(int(argv.size()), argv.data(), in, out, err);
    // The tool's own text comes first and the logged messages after it, whatever order they were
    // made in, so a test should search err for each message and not rely on the order between the
    // two kinds.
    return { status, out.str(), err.str() + log.joined() };
}

// Records by hand, as in the file: size_words, ctrl, lines, clip, out_len + bytes, in_count, ...
const char kThree[] =
    "03 00 00 00"
    "  08 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 07 30 33 30 31 32 33 34 02 02 31 31 02 31 32 00"
    "  07 00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 07 30 33 30 39 39 39 39 00 00 00 00"
    "  06 00 00 00 03 00 00 00 02 00 00 00 00 00 00 00 00 01 02 37 37 00 00 00";

// The bytes of one record, made by the editor's own serializer. The strings hold raw bytes, and
// ISO-8859-1 turns each byte into the one character of the same value, so a test can put any byte
// into a number. The CLIP flag is not a parameter: it keeps the default of LineGroup, which the
// schema test below expects to be exported as false.
std::string Group(int ctrl, int lines, const std::string& out, const std::vector<std::string>& in = {})
{
    LineGroup g;
    g.ctrl = ctrl;
    g.lines = lines;
    // The length is given explicitly, so a zero byte inside a number would not end it early.
    g.outbound = wxString(out.data(), wxConvISO8859_1, out.size());
    for ( const std::string& n : in )
        g.inbound.Add(wxString(n.data(), wxConvISO8859_1, n.size()));
    // SerializeGroups makes a whole file, which begins with a four-byte count of groups. Dropping
    // those four bytes leaves the bare record, which File can then join with others under a count
    // of their own.
    return SerializeGroups({ &g }).substr(4);
}

// Joins records into a whole file by putting the count in front, lowest byte first. Two records
// give 02 00 00 00 and then their bytes. Just the lowest byte is filled in, so this holds for up
// to 255 records.
std::string File(std::initializer_list<std::string> records)
{
    std::string f(1, char(records.size()));
    f += std::string(3, '\0');
    for ( const std::string& r : records )
        f += r;
    return f;
}

// Gives each test a configuration folder of its own. googletest makes a new fixture object for
// every TEST_F, so no file passes from one test to the next, but within a test the files stay from
// case to case, which is why the loops write their starting files anew.
class CliTest : public testing::Test
{
protected:
    // Its file() is the configuration that the commands work on when no --file is given; the tests
    // below that leave the option out look for the result there.
    ConfigDir m_dir;
    // Names a file in the same folder as the configuration. Such files count when a test lists the
    // folder.
    std::string Path(const char* name) const { return m_dir.path() + "/" + name; }
};

// ---------------------------------------------------------------------------------------------

TEST_F(CliTest, ExportThenImportGivesTheSameBytes)
{
    // 255 is the most that the one-byte count of incoming numbers in a record can say.
    const std::vector<std::string> in255(255, "1");
    // The last case fills both one-byte limits at once: 16 bytes of fixed fields, 1 + 255 for the
    // outgoing number, 1 for the count and 255 times 2 for the incoming ones make 783 bytes,
    // padded to 784, or 196 words.
    const struct { const char* what; std::string bytes; } cases[] = {
        { "three groups", Bytes(kThree) },
        { "no groups", Bytes("00 00 00 00") },
        { "Latin-1 letters and control bytes in numbers",
          File({ Group(1, 1, "\xE4\xF6\x01\x7F\xFF", { "\t9", "12\xE4", "3\"4\\" }) }) },
        { "the format's limits: 255 characters, 255 incoming numbers",
          File({ Group(32, 30, std::string(255, '7'), in255) }) },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(Path("from.conf"), c.bytes);
        // The export goes to standard output, so it is collected in the result and written to a
        // file by the test itself.
        const Result exported = Cli({ "export", "--file", Path("from.conf") });
        ASSERT_EQ(exported.status, kExitOk) << exported.err;
        // ASCII only, whatever the numbers hold: no console's code page can change it.
        EXPECT_EQ(std::count_if(exported.out.begin(), exported.out.end(), [](char b) { return (b & 0x80) != 0; }), 0)
            << exported.out;
        WriteFileBytes(Path("export.json"), exported.out);
        // On each pass this import has to create to.conf, since the end of the loop removes it;
        // the piped import further down then covers replacing a file.
        const Result imported = Cli({ "import", Path("export.json"), "--file", Path("to.conf") });
        ASSERT_EQ(imported.status, kExitOk) << imported.err;
        // Compared as hex so that a failure prints readable text instead of control bytes. The
        // same is done wherever whole files are compared.
        EXPECT_EQ(Hex(ReadFileBytes(Path("to.conf"))), Hex(c.bytes));
        // and from standard input, over a file that was there
        const Result piped = Cli({ "import", "-", "--file", Path("to.conf") }, exported.out);
        ASSERT_EQ(piped.status, kExitOk) << piped.err;
        EXPECT_EQ(Hex(ReadFileBytes(Path("to.conf"))), Hex(c.bytes));
        // Without this the next case would begin with this case's result in place, and the first
        // import would no longer be one into a missing file.
        unlink(Path("to.conf").c_str());
    }
}

// Compares the whole text, so the order of the fields, the indentation and the final line break
// are all held fixed. A change to any of them is a change to what users' scripts read.
TEST_F(CliTest, ExportIsTheDocumentedSchema)
{
    // The label is worked out and not stored: this is the first group and has 4 lines, so its rows
    // run from 0 to 3. Controller 40 is outside 1-32 and is still exported as it stands, with a
    // good status.
    WriteFileBytes(Path("c.conf"), File({ Group(40, 4, "030", { "11", "12" }) }));
    const Result r = Cli({ "export", "--file", Path("c.conf") });
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.out, R"({
  "format": "revideved",
  "version": 1,
  "groups": [
    {
      "label": "Ostrel Fax 0 - 3",
      "ctrl": 40,
      "lines": 4,
      "clip": false,
      "outbound": "030",
      "inbound": [
        "11",
        "12"
      ]
    }
  ]
}
)");
}

// A document that import must refuse, and how the message about it must go on.
struct BadImport
{
    // Names the case in the trace of a failure.
    const char* what;
    std::string json;
    // Matched directly after the document's path and a colon, so it has to be the beginning of the
    // message: a JSON pointer such as /groups/0/ctrl, or a line and column where the text does not
    // parse.
    const char* where; // what the message must name
};

// Puts the text given into the list of groups of an otherwise valid document. It may be empty, for
// no groups, or several groups joined by commas. The part in front is 49 characters long, which is
// what the columns expected in some messages are counted from.
std::string Doc(const std::string& group)
{
    return R"({"format": "revideved", "version": 1, "groups": [)" + group + "]}";
}

// A group with nothing wrong in it. Placed before a bad one it shows that the message counts the
// groups from 0 and names the second as /groups/1.
const char kGood[] = R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "1", "inbound": []})";

// The editor keeps a stored value outside its ranges as it is, so an export of such a file must
// come back, when asked for: by default the range still catches a typing error.
TEST_F(CliTest, ValuesOutsideTheRangesComeBackOnlyWhenAskedFor)
{
    // All four values lie outside their ranges: 40 and -3 for the controller, 0 and 31 for the
    // lines.
    const std::string bytes = File({ Group(40, 0, "1"), Group(-3, 31, "") });
    WriteFileBytes(Path("from.conf"), bytes);
    const Result exported = Cli({ "export", "--file", Path("from.conf") });
    ASSERT_EQ(exported.status, kExitOk) << exported.err;
    WriteFileBytes(Path("export.json"), exported.out);

    // One run has to report problems of both groups: the reader goes on after the first one, so
    // that a person can correct them all at once. The first message also has to name the option
    // that lifts the check.
    const Result refused = Cli({ "import", Path("export.json"), "--file", Path("to.conf") });
    EXPECT_EQ(refused.status, kExitBadInput);
    EXPECT_TRUE(Contains(refused.err, "/groups/0/ctrl: 40 is outside 1-32 (--keep-out-of-range takes it as it is)"))
        << refused.err;
    EXPECT_TRUE(Contains(refused.err, "/groups/1/lines: 31 is outside 1-30")) << refused.err;
    // The target did not exist before, and a refused import must not create it, not even empty.
    EXPECT_FALSE(FileExists(Path("to.conf")));

    // The same document with the option gives back the very bytes it was exported from, so nothing
    // is clamped into range on the way.
    const Result kept = Cli({ "import", "--keep-out-of-range", Path("export.json"), "--file", Path("to.conf") });
    ASSERT_EQ(kept.status, kExitOk) << kept.err;
    EXPECT_EQ(Hex(ReadFileBytes(Path("to.conf"))), Hex(bytes));

    // What the file cannot hold stays refused either way.
    WriteFileBytes(Path("huge.json"), Doc(R"({"ctrl": 4294967296, "lines": 1, "clip": false, "outbound": "", "inbound": []})"));
    // 4294967296 is 2 to the power of 32, one more than four bytes can hold. The option lifts the
    // editor's ranges but not the width of the field; taking the value would cut it down to 0.
    const Result huge = Cli({ "import", "--keep-out-of-range", Path("huge.json"), "--file", Path("to.conf") });
    EXPECT_EQ(huge.status, kExitBadInput);
    EXPECT_TRUE(Contains(huge.err, "beyond what the file can hold")) << huge.err;
}

// Each case has one thing wrong in a document that is imported over a good file. The status, the
// place named in the message and the untouched folder are checked together.
TEST_F(CliTest, ImportChecksEverythingAndOnAnyErrorWritesNothing)
{
    // A list of 256 numbers, one more than the count byte can say. The comma goes in front of
    // every entry but the first, since JSON allows none at the end.
    const std::string many = "[" + [] {
        std::string s;
        for ( int i = 0; i < 256; ++i )
            s += std::string(i ? "," : "") + "\"1\"";
        return s;
    }() + "]";
    // Lines and columns count from 1. In the first case the colon is missing: two spaces, nine
    // characters of "version" and a space put the stray 1 in column 13. For 1e400, Doc's 49
    // characters and the nine of {"ctrl": with its space put the number's first digit in column
    // 59. The number that is too long has 256 digits, one more than its length byte can say.
    const BadImport cases[] = {
        { "not JSON", "{\n  \"format\": \"revideved\",\n  \"version\" 1\n}", "line 3, column 13" },
        { "not an object", "[]", "the document" },
        { "another format", R"({"format": "x", "version": 1, "groups": []})", "/format" },
        { "another version", R"({"format": "revideved", "version": 2, "groups": []})", "/version" },
        { "groups not a list", R"({"format": "revideved", "version": 1, "groups": {}})", "/groups" },
        { "a number as text", Doc(R"({"ctrl": "1", "lines": 1, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/0/ctrl" },
        { "clip as a number", Doc(R"({"ctrl": 1, "lines": 1, "clip": 1, "outbound": "", "inbound": []})"),
          "/groups/0/clip" },
        { "a fraction", Doc(R"({"ctrl": 1.5, "lines": 1, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/0/ctrl" },
        { "controller out of range", Doc(std::string(kGood) + R"(, {"ctrl": 40, "lines": 1, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/1/ctrl" },
        { "lines out of range, far", Doc(R"({"ctrl": 1, "lines": 18446744073709551616, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/0/lines" },
        { "a whole number beyond any integer type",
          Doc(R"({"ctrl": 99999999999999999999999999, "lines": 1, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/0/ctrl: 1e+26 is outside 1-32" },
        { "a number beyond any floating-point one", Doc(R"({"ctrl": 1e400, "lines": 1, "clip": false, "outbound": "", "inbound": []})"),
          "line 1, column 59: number overflow parsing '1e400'" },
        { "lines 0", Doc(R"({"ctrl": 1, "lines": 0, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/0/lines" },
        { "a number too long", Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": ")" + std::string(256, '5') + R"(", "inbound": []})"),
          "/groups/0/outbound" },
        { "too many incoming numbers", Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "", "inbound": )" + many + "}"),
          "/groups/0/inbound" },
        { "a character the code page cannot store", Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "", "inbound": ["12€"]})"),
          "/groups/0/inbound/0" },
        { "a field missing", Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "inbound": []})"), "/groups/0/outbound" },
        { "a field misspelt", Doc(R"({"ctrl": 1, "line": 1, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/0/line" },
        // A name with an escape is read into the walk's buffer, which the longer text after it
        // outgrows: the pointer still names the field.
        { "a name with an escape, then a longer text with one",
          Doc(R"({"label": "\u00e9)" + std::string(40, 'z') + R"(", "\u0063trl": "\u00e9)" + std::string(300, 'y') +
              R"(", "lines": 1, "clip": false, "outbound": "", "inbound": []})"),
          "/groups/0/ctrl: must be a whole number" },
    };
    const std::string before = Bytes(kThree);
    for ( const BadImport& c : cases )
    {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that a case which wrongly changes the file does not make
        // the following ones fail too.
        WriteFileBytes(m_dir.file(), before);
        WriteFileBytes(Path("in.json"), c.json);
        // Without --file the import aims at the configuration just written, the file that must
        // come through unchanged.
        const Result r = Cli({ "import", Path("in.json") });
        EXPECT_EQ(r.status, kExitBadInput) << r.err;
        EXPECT_TRUE(Contains(r.err, Path("in.json") + ": " + c.where)) << r.err;
        EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(before));
        // The two are the configuration and in.json. A third entry would mean that the import
        // began to write before it had checked the whole document.
        EXPECT_EQ(ListDirectory(m_dir.path()).size(), 2u); // no .bak, no temporary file
    }
}

// The JSON that an export and a person write is read by a quick walk of the tool's own, anything
// else by the library's parser: each form gives the same groups and the same problems either way.
TEST(JsonReadTest, EveryFormOfJsonGivesTheSameGroups)
{
    // Builds a group in which only the controller, the outgoing number and the white space vary.
    // Both values are pasted in as raw JSON, so the caller supplies the quotes and can pass forms
    // that are not valid. The lines, the CLIP flag and the incoming number are fixed and are
    // checked as 1, true and "7" below.
    const auto group = [](const std::string& ctrl, const std::string& outbound, const std::string& space = " ") {
        return "{" + space + "\"ctrl\":" + space + ctrl + "," + space + "\"lines\": 1, \"clip\": true, \"outbound\": " +
               outbound + ", \"inbound\": [\"7\"]" + space + "}";
    };
    // Forms at the border between the two readers. 7.0 and 0.7e1 are both the whole number 7 and
    // must be taken. The nested case drops the opening brace of the usual group with substr(1) and
    // puts its own in front, with an unknown field that has to be skipped whole before the rest is
    // read. The document cut to 40 characters ends inside the name "groups".
    const struct
    {
        const char* what;
        std::string json;
        // Looked at only when the document is to be taken; the refused cases fill it and the
        // outgoing number with placeholders.
        int32_t ctrl;
        const wchar_t* outbound;
        // A null pointer means that the document must be taken; otherwise this is a part of the
        // single problem expected.
        const char* problem; // or none
    } cases[] = {
        { "plain", Doc(group("7", "\"0301\"")), 7, L"0301", nullptr },
        { "every escape of JSON", Doc(group("7", R"("\u00e4\u00E4\"\\\/\b\f\n\r\t")")), 7, L"\u00e4\u00e4\"\\/\b\f\n\r\t", nullptr },
        { "raw characters of UTF-8", Doc(group("7", "\"\xc3\xa4\"")), 7, L"\u00e4", nullptr },
        { "tabs and line breaks between tokens", Doc(group("7", "\"1\"", "\t\r\n ")), 7, L"1", nullptr },
        { "a whole number as a fraction (the library's)", Doc(group("7.0", "\"1\"")), 7, L"1", nullptr },
        { "a whole number with an exponent (the library's)", Doc(group("0.7e1", "\"1\"")), 7, L"1", nullptr },
        { "minus zero", Doc(group("-0", "\"1\"")), 0, nullptr, "/groups/0/ctrl: 0 is outside 1-32" },
        { "18 digits", Doc(group("123456789012345678", "\"1\"")), 0, nullptr,
          "/groups/0/ctrl: 123456789012345678 is outside 1-32, and beyond what the file can hold" },
        { "19 digits (the library's)", Doc(group("1234567890123456789", "\"1\"")), 0, nullptr,
          "/groups/0/ctrl: 1234567890123456789 is outside 1-32, and beyond what the file can hold" },
        { "a negative number", Doc(group("-5", "\"1\"")), 0, nullptr, "/groups/0/ctrl: -5 is outside 1-32" },
        { "a pair of surrogates: a character the code page lacks", Doc(group("7", R"("\ud83d\ude00")")), 0, nullptr,
          "/groups/0/outbound: holds a character that the file's code page cannot store" },
        { "a value where none belongs, nested", Doc(R"({"x": [1, {"y": null}, true, "z"], )" + group("7", "\"1\"").substr(1)),
          0, nullptr, "/groups/0/x: is not a field of a line group" },
        { "a leading zero (the library's)", Doc(group("07", "\"1\"")), 0, nullptr, "syntax error" },
        { "text after the document (the library's)", Doc(group("7", "\"1\"")) + " x", 0, nullptr, "syntax error" },
        { "a control character in a string (the library's)", Doc(group("7", "\"1\x01\"")), 0, nullptr, "syntax error" },
        { "a lone high surrogate (the library's)", Doc(group("7", R"("\ud83d")")), 0, nullptr, "syntax error" },
        { "a document cut short", Doc(group("7", "\"1\"")).substr(0, 40), 0, nullptr, "syntax error" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        GroupList groups;
        JsonProblems problems;
        // Called without options, so the ranges are enforced and the cases with numbers such as -5
        // are refused.
        const bool taken = GroupsFromJson(c.json, groups, problems);
        if ( !c.problem )
        {
            // If a good document is refused, the first problem listed is printed, as the bare
            // false would not say which reader objected or why. The list may be empty, so that is
            // asked first.
            ASSERT_TRUE(taken) << (problems.listed.empty() ? "" : problems.listed[0].where + ": " + problems.listed[0].what);
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(groups[0]->ctrl, c.ctrl);
            EXPECT_EQ(groups[0]->lines, 1);
            EXPECT_TRUE(groups[0]->clip);
            EXPECT_EQ(groups[0]->outbound, wxString(c.outbound));
            EXPECT_EQ(groups[0]->inbound, wxArrayString(1, "7"));
            continue;
        }
        // A refusal has to leave the list of groups empty and report exactly one problem. The
        // second half guards against one mistake being listed twice, for instance by both readers
        // in turn.
        EXPECT_FALSE(taken);
        EXPECT_TRUE(groups.empty());
        ASSERT_EQ(problems.listed.size(), 1u);
        // The place and the description are joined as the tool prints them, so an expected text
        // can run across both.
        EXPECT_TRUE(Contains(problems.listed[0].where + ": " + problems.listed[0].what, c.problem))
            << problems.listed[0].where << ": " << problems.listed[0].what;
    }
}

// What an import makes of a document as a whole text: the file's bytes in hex, or each problem, or
// why it is no text.
std::string Taken(const std::string& bytes, const JsonProblems& problems)
{
    if ( problems.listed.empty() )
        return Hex(bytes);
    std::string said;
    for ( const JsonProblem& p : problems.listed )
        said += p.where + ": " + p.what + "\n";
    return said + std::to_string(problems.unlisted) + " more";
}

std::string FromText(std::string text)
{
    const std::string encoding = DocumentAsUtf8(text);
    if ( !encoding.empty() )
        return "not text: " + encoding;
    std::string bytes;
    size_t count = 0;
    JsonProblems problems;
    FileFromJson(text, bytes, count, problems);
    return Taken(bytes, problems);
}

// The same from a stream that gives it `piece` bytes at a time, refused above `limit` bytes.
std::string FromStream(const std::string& text, size_t piece, uint64_t limit = 1 << 20)
{
    size_t at = 0;
    StreamedDocument doc = ReadStreamedDocument(
        [&](char* buf, size_t size, size_t& got) {
            got = std::min({ size, piece, text.size() - at });
            std::memcpy(buf, text.data() + at, got);
            at += got;
            return true;
        },
        limit);
    switch ( doc.end )
    {
        case StreamedDocument::TooLarge: return "larger than " + std::to_string(doc.limit);
        case StreamedDocument::Unreadable: return "unreadable";
        case StreamedDocument::NotText: return "not text: " + doc.encoding;
        case StreamedDocument::NotJson: return Taken(std::string(), doc.problems);
        case StreamedDocument::Read: break;
    }
    std::string bytes;
    size_t count = 0;
    JsonProblems problems;
    FileFromJson(doc.text, bytes, count, problems);
    doc.Place(problems);
    return Taken(bytes, problems);
}

std::string Nested(size_t depth, const std::string& inner = std::string())
{
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

// A list or an object deeper than the readers take is refused where it begins, by the quick walk,
// by the library's parser after it, and by the stream's reader, before any of them spends memory
// on the levels: 64 levels are read, as any value, and what is wrong with it named.
TEST(JsonReadTest, NestingDeeperThanTheBoundIsRefusedAtItsPlace)
{
    const std::string start = "{\"format\": \"revideved\", \"version\": 1,\n \"groups\": [";
    const std::string deep = configjson::kTooDeep;
    const struct { const char* what; std::string json; std::string said; } cases[] = {
        { "lists alone", std::string(100000, '['), "line 1, column 65: " + deep },
        { "64 deep", start + Nested(62) + "]}", "/groups/0: must be an object" },
        { "65 deep", start + Nested(63) + "]}", "line 2, column 75: " + deep },
        { "objects", start + "{\"label\": {\"a\": {\"b\": " + Nested(61) + "}}}]}", "line 2, column 94: " + deep },
        { "after a fraction, which the library reads", start + "1.5, " + Nested(63) + "]}", "line 2, column 80: " + deep },
        { "after a mark", "[\"\\udc41\",\n " + Nested(64) + "]", "line 2, column 65: " + deep },
        { "brackets in strings", start + "\"[[[\\\"[[[\", " + Nested(62, "\"" + std::string(70, '[') + "\"") + "]}",
          "/groups/0: must be an object\n/groups/1: must be an object" },
        { "after a syntax error", "[" + std::string(3, ',') + Nested(70), "line 1, column 2: syntax error while parsing value - "
          "unexpected ','; expected '[', '{', or a literal" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        const std::string said = FromText(c.json);
        EXPECT_EQ(said.substr(0, said.rfind('\n')), c.said);
        for ( const size_t piece : { size_t(1), size_t(7), size_t(65536) } )
            EXPECT_EQ(FromStream(c.json, piece), said) << piece;
    }
}

// A document read as it arrives is taken or refused as its whole text is, in whatever pieces it
// comes: every encoding, escapes and marks cut anywhere, and the first fault of a stream where
// nothing else comes before it.
TEST(JsonReadTest, AStreamIsReadAsItsWholeTextIs)
{
    const auto group = [](const std::string& outbound, const std::string& inbound) {
        return "{\"label\": \"x\", \"ctrl\": 1, \"lines\": 2, \"clip\": false, \"outbound\": " + outbound +
               ", \"inbound\": [" + inbound + "]}";
    };
    const auto utf16 = [](const std::string& ascii, bool le) {
        std::string out = le ? "\xFF\xFE" : "\xFE\xFF";
        for ( const char c : ascii )
            out += le ? std::string{ c, '\0' } : std::string{ '\0', c };
        return out;
    };
    const std::string plain = Doc(group("\"0301\"", "\"7\", \"\\u00e4\\\"\"") + ",\n  " + group("\"\"", ""));
    const struct { const char* what; std::string json; } cases[] = {
        { "plain", plain },
        { "UTF-8 with a byte order mark", "\xEF\xBB\xBF" + plain },
        { "UTF-16LE", utf16(plain, true) },
        { "UTF-16BE", utf16(plain, false) },
        { "a character of four bytes", Doc(group("\"\xF0\x9F\x98\x80\"", "")) },
        { "its pair in UTF-16", std::string("\xFF\xFE") + "[\0\"\0\x3D\xD8\x00\xDE\"\0]\0" },
        { "half a pair in UTF-16", std::string("\xFF\xFE") + "[\0\"\0\x3D\xD8\"\0]\0" },
        { "an odd byte in UTF-16", utf16("[1]", true) + "x" },
        { "UTF-32", std::string("\xFF\xFE\0\0[\0\0\0", 8) },
        { "not UTF-8", "[\"\xC3\"]" },
        { "cut in a character", "[\"\xE2\x82" },
        { "a NUL byte", std::string("[1,\0]", 5) },
        { "empty", "" },
        { "white space alone", " \n\t\r " },
        { "raw bytes, marked", Doc(group("\"\\udc41\\uDCff\"", "\"\\udc80\"")) },
        { "raw bytes with \\udbff elsewhere, unmarked", Doc(group("\"\\udc41\"", "\"\\udbff\\udfaa\"")) },
        { "the same, and an error after them", "[\"\\udc41\",\n \"\\udbff\" 1]" },
        { "the same, and an error before them", "[\"x\" 1, \"\\udc41\",\n \"\\udbff\"]" },
        { "an escape cut short", "[\"\\u12\"]" },
        { "a document cut in an escape", "[\"\\u12" },
        { "a number too large", "[1,\n  1e400]" },
        { "text after it", plain + " x" },
        { "a name twice", "{\"a\": 1, \"a\": 2}" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        const std::string said = FromText(c.json);
        for ( const size_t piece : { size_t(1), size_t(2), size_t(3), size_t(65536) } )
            EXPECT_EQ(FromStream(c.json, piece), said) << piece;
    }
    EXPECT_EQ(FromStream(plain, 5, plain.size()), FromText(plain));
    EXPECT_EQ(FromStream(plain, 5, plain.size() - 1), "larger than " + std::to_string(plain.size() - 1));
    // In UTF-16 twice the limit: the byte order mark and each character's two bytes.
    EXPECT_EQ(FromStream(utf16(plain, true), 5, plain.size() + 1), FromText(utf16(plain, true)));
    EXPECT_EQ(FromStream(utf16(plain, true), 5, plain.size()), "larger than " + std::to_string(2 * plain.size()));
    EXPECT_EQ(FromStream(std::string(100, ' '), 5, 99), "larger than 99");
}

// An import writes the bytes that its reader makes as it checks the document, not the groups saved
// as the editor saves them: both must be the same bytes, in every length of a record and its padding,
// and a document with any problem gives none.
TEST(JsonReadTest, TheFileAnImportWritesIsTheEditorsSaveOfItsGroups)
{
    // Every group carries the label "x", which is not the name of any row. The document is still
    // taken, so a label edited by hand does not stop an import.
    const auto group = [](const std::string& fields) { return "{\"label\": \"x\", " + fields + "}"; };
    // The numbers "0" to "254": the full 255 entries, with lengths of one, two and three digits.
    std::string many = "[";
    for ( int i = 0; i < 255; ++i )
        many += std::string(i ? ", " : "") + "\"" + std::to_string(i) + "\"";
    many += "]";
    // For the padding, the four records hold 20, 21, 22 and 23 bytes before they are filled up to
    // whole words: 16 of fixed fields, the outgoing number with its length byte, the count, and 2
    // for the incoming "1". They need 0, 3, 2 and 1 bytes of padding. The values outside the
    // ranges are the lowest and the highest that four signed bytes can hold.
    const struct
    {
        const char* what;
        std::string json;
        // Empty for the usual checks. The one case that sets it to true lets values outside the
        // ranges through, and both readers must be given the same options for the comparison to
        // mean anything.
        JsonOptions options;
    } cases[] = {
        { "no groups", Doc(""), {} },
        { "one group", Doc(group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": "0301", "inbound": ["11", "12"])")), {} },
        { "empty numbers, no incoming ones",
          Doc(group(R"("ctrl": 32, "lines": 30, "clip": true, "outbound": "", "inbound": [])")), {} },
        { "fields in another order", Doc(group(R"("inbound": ["7"], "outbound": "1", "clip": true, "lines": 2, "ctrl": 3)")), {} },
        { "each length of padding",
          Doc(group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": "", "inbound": ["1"])") + ", " +
              group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": "1", "inbound": ["1"])") + ", " +
              group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": "12", "inbound": ["1"])") + ", " +
              group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": "123", "inbound": ["1"])")), {} },
        { "characters of the code page", Doc(group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": "\u00e4\u00ff", "inbound": ["\u00a0"])")), {} },
        { "the longest number and the most numbers",
          Doc(group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": ")" + std::string(255, '9') + R"(", "inbound": )" + many)), {} },
        { "values outside the ranges, asked for",
          Doc(group(R"("ctrl": -2147483648, "lines": 2147483647, "clip": false, "outbound": "1", "inbound": [])")), { true } },
        { "a document the library reads", Doc(group(R"("ctrl": 1.0, "lines": 2e0, "clip": false, "outbound": "1", "inbound": [])")), {} },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        GroupList groups;
        JsonProblems problems;
        // The first way: read the document into groups, which are then saved as the editor would
        // save them.
        ASSERT_TRUE(GroupsFromJson(c.json, groups, problems, c.options))
            << (problems.listed.empty() ? "" : problems.listed[0].where + ": " + problems.listed[0].what);
        // The serializer takes plain pointers. They stay owned by groups, which must not be
        // changed or go away before the bytes have been made.
        std::vector<const LineGroup*> pointers;
        for ( const auto& g : groups )
            pointers.push_back(g.get());
        std::string bytes;
        size_t count = 0;
        // The second way: the same text straight to bytes, with no groups in between. This is the
        // path whose result has to match.
        ASSERT_TRUE(FileFromJson(c.json, bytes, count, problems, c.options));
        EXPECT_EQ(Hex(bytes), Hex(SerializeGroups(pointers)));
        // The count is returned beside the bytes and has to agree with the groups really read,
        // including 0 for an empty document.
        EXPECT_EQ(count, groups.size());
    }

    // Whatever was read before a problem is not given.
    std::string bytes = "left over";
    // Both results begin with something in them, so the checks below show that a failure clears
    // them and does not merely leave them alone.
    size_t count = 1;
    JsonProblems problems;
    // The first group is good, and its record may already have been made when controller 99 in the
    // second is found.
    EXPECT_FALSE(FileFromJson(Doc(group(R"("ctrl": 1, "lines": 1, "clip": false, "outbound": "1", "inbound": [])") + ", " +
                                  group(R"("ctrl": 99, "lines": 1, "clip": false, "outbound": "1", "inbound": [])")),
                              bytes, count, problems));
    EXPECT_EQ(bytes, "");
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(problems.listed.size(), 1u);
    EXPECT_EQ(problems.listed[0].where, "/groups/1/ctrl");
}

// What Windows PowerShell 5.1's `>` writes (UTF-16LE with a byte order mark), what Notepad and
// editors write, and what they may write by mistake: the first kinds are taken, the others refused in
// one line that says what import takes.
TEST_F(CliTest, ImportTakesUtf8AndUtf16WithAByteOrderMarkAndRefusesTheRest)
{
    // Holds one letter as an escape and one as raw UTF-8, so the outgoing number tests the JSON
    // and the incoming one tests the encoding. The raw letter takes two bytes and begins eight
    // bytes before the end, which the Latin-1 case relies on.
    const std::string doc = Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "\u00e4", "inbound": ["ö1"]})");
    // Writes one unit of two bytes for each wchar_t, low byte first when le is true. That is right
    // as long as the text has no character beyond U+FFFF, which would need a pair. No byte order
    // mark is added; the cases put it in front themselves.
    const auto utf16 = [](const std::string& utf8, bool le) {
        const std::wstring w = wxString::FromUTF8(utf8).ToStdWstring();
        std::string out;
        for ( const wchar_t c : w )
            out += le ? std::string{ char(c & 0xFF), char(c >> 8) } : std::string{ char(c >> 8), char(c & 0xFF) };
        return out;
    };
    // Four bytes for each character, lowest first. The upper two are fixed at zero, so this too
    // holds for characters up to U+FFFF.
    const auto utf32le = [](const std::string& utf8) {
        std::string out;
        // A copy: the string the toolkit hands out belongs to the temporary it came from.
        const std::wstring w = wxString::FromUTF8(utf8).ToStdWstring();
        for ( const wchar_t c : w )
            out += std::string{ char(c & 0xFF), char(c >> 8 & 0xFF), '\0', '\0' };
        return out;
    };
    // The literal is split after \xF6 because a hexadecimal escape takes every hex digit that
    // follows and would swallow the 1.
    const std::string expected = File({ Group(1, 1, "\xE4", { "\xF6" "1" }) });
    // Kept in a variable of its own because the table below stores a pointer into it. The place is
    // the offset of the raw letter, counted from 0.
    const std::string latin1 = "byte " + std::to_string(doc.size() - 8) + " is not UTF-8";
    // Offsets count from 0 and include the byte order mark: two bytes of mark and three characters
    // of two bytes put the half pair at bytes 8-9. The UTF-32LE mark begins with the same two
    // bytes as the UTF-16LE one, so four bytes have to be looked at before choosing. Strings that
    // hold zero bytes are given their length, as a plain literal would end at the first.
    const struct { const char* what; std::string bytes; const char* refused; } cases[] = {
        { "UTF-8", doc, nullptr },
        { "UTF-8 with a byte order mark", "\xEF\xBB\xBF" + doc, nullptr },
        { "UTF-16LE with a byte order mark", "\xFF\xFE" + utf16(doc, true), nullptr },
        { "UTF-16BE with a byte order mark", "\xFE\xFF" + utf16(doc, false), nullptr },
        { "Latin-1", doc.substr(0, doc.size() - 8) + "\xF6" "1\"]}]}", latin1.c_str() },
        { "an overlong form", doc.substr(0, 10) + "\xC0\xAF" + doc.substr(10), "byte 10 is not UTF-8" },
        { "a surrogate as UTF-8", doc.substr(0, 10) + "\xED\xB2\x80" + doc.substr(10), "byte 10 is not UTF-8" },
        { "UTF-16LE without a byte order mark", utf16(doc, true), "NUL bytes" },
        { "UTF-16BE without a byte order mark", utf16(doc, false), "NUL bytes" },
        { "UTF-32LE with a byte order mark", std::string("\xFF\xFE\0\0", 4) + utf32le(doc), "UTF-32's" },
        { "UTF-32BE with a byte order mark", std::string("\0\0\xFE\xFF", 4), "UTF-32's" },
        { "UTF-16 with half a surrogate pair", "\xFF\xFE" + utf16(doc.substr(0, 3), true) + std::string("\x00\xD8", 2) +
          utf16(doc.substr(3), true), "bytes 8-9 are half of a UTF-16 surrogate pair" },
        { "UTF-16 of an odd length", "\xFF\xFE" + utf16(doc, true) + "x", "odd number of bytes" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(m_dir.file(), Bytes(kThree));
        WriteFileBytes(Path("in.json"), c.bytes);
        const Result r = Cli({ "import", Path("in.json") });
        // The same bytes through standard input must be judged in the same way, but the message
        // has to name standard input in place of a file.
        const Result piped = Cli({ "import", "-" }, c.bytes);
        if ( !c.refused )
        {
            EXPECT_EQ(r.status, kExitOk) << r.err;
            EXPECT_EQ(piped.status, kExitOk) << piped.err;
            EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(expected));
            continue;
        }
        EXPECT_EQ(r.status, kExitBadInput) << r.err;
        // The fixed beginning and end of the one-line message. What lies between them is the
        // reason, which differs from case to case.
        const std::string start = "revideved-cli: " + Path("in.json") + ": ", end = "; import takes UTF-8, with or "
            "without a byte order mark, or UTF-16 (LE or BE) with one; " + m_dir.file() + " was not changed\n";
        EXPECT_EQ(r.err.substr(0, start.size()), start) << r.err;
        EXPECT_TRUE(Contains(r.err, c.refused)) << r.err;
        // The min keeps the starting position from wrapping below zero when the message is shorter
        // than the expected end; substr would then throw and hide the real text.
        EXPECT_EQ(r.err.substr(r.err.size() - std::min(r.err.size(), end.size())), end) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(piped.status, kExitBadInput) << piped.err;
        EXPECT_TRUE(Contains(piped.err, "revideved-cli: standard input: ")) << piped.err;
        EXPECT_TRUE(Contains(piped.err, c.refused)) << piped.err;
        EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThree)));
    }
}

// A byte that a Windows code page gives no character for is exported as a lone surrogate, U+DC00
// plus the byte; ISO-8859-1 has a character for every byte, so here such an escape is a character
// like any other that the file cannot hold, named where it is, and the JSON around it is read as
// JSON: a pair stays a pair, an escaped backslash escapes nothing, and an error after it is placed
// where it is in the document.
TEST_F(CliTest, LoneSurrogatesAreCharactersTheFileCannotHold)
{
    const struct { const char* what; std::string json; std::string said; } cases[] = {
        { "a lone surrogate", Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "1\udce42", "inbound": []})"),
          "/groups/0/outbound: holds a character that the file's code page cannot store" },
        { "a pair", Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "", "inbound": ["\ud83d\udc82"]})"),
          "/groups/0/inbound/0: holds a character that the file's code page cannot store" },
        { "one after a pair", Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "\ud83d\udc82\udc82", "inbound": []})"),
          "/groups/0/outbound: holds a character that the file's code page cannot store" },
        { "an error after two", "{\"a\": [\"\\udc80\", \"\\udcff\"]\n  \"b\": 1}", "line 2, column 5" },
        { "a lone high surrogate", R"({"a": "\ud800"})", "line 1, column" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(m_dir.file(), Bytes(kThree));
        WriteFileBytes(Path("in.json"), c.json);
        const Result r = Cli({ "import", Path("in.json") });
        EXPECT_EQ(r.status, kExitBadInput) << r.err;
        EXPECT_TRUE(Contains(r.err, Path("in.json") + ": " + c.said)) << r.err;
        EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThree)));
    }

    // A backslash, then text: no escape at all.
    WriteFileBytes(Path("in.json"), Doc(R"({"ctrl": 1, "lines": 1, "clip": false, "outbound": "\\udce4", "inbound": []})"));
    const Result r = Cli({ "import", Path("in.json") });
    EXPECT_EQ(r.status, kExitOk) << r.err;
    EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(File({ Group(1, 1, "\\udce4") })));
}

TEST_F(CliTest, ShowAndCheckSayWhatTheFileHolds)
{
    const std::string three = Bytes(kThree);
    // Each command works on the same default file. The damaged one lacks its last 5 of 88 bytes:
    // the records are 32, 28 and 24 bytes long, so the third begins at byte 64 and is incomplete.
    // In the check case two records of 20 bytes follow the count, which puts the stray "xx" at
    // byte 44. A row's last number is its first plus the lines minus 1, so -2 lines from row 1
    // give "1 - -2".
    const struct { const char* what; std::string bytes; const char* command; int status; std::vector<std::string> out; const char* err; } cases[] = {
        { "show", three, "show", kExitOk,
          { "Row               Controller  Lines  CLIP  Outgoing  Incoming",
            "Ostrel Fax 0               1      1  no    0301234   \"11\" \"12\"",
            "Ostrel Fax 1 - 4           2      4  yes   0309999",
            "Ostrel Fax 5 - 6           3      2  no              \"77\"" }, "" },
        { "show a damaged file", three.substr(0, three.size() - 5), "show", kExitFindings,
          { "Row               Controller  Lines  CLIP  Outgoing  Incoming",
            "Ostrel Fax 0               1      1  no    0301234   \"11\" \"12\"",
            "Ostrel Fax 1 - 4           2      4  yes   0309999" },
          "is damaged from byte 64 on: the 2 line groups before it were read, nothing after it" },
        { "check a good file", three, "check", kExitOk,
          { "FILE: 3 line groups, all whole and within the editor's ranges" }, "" },
        { "check a file of one group", File({ Group(1, 1, "") }), "check", kExitOk,
          { "FILE: 1 line group, all whole and within the editor's ranges" }, "" },
        // An escape sequence in a number would set the terminal's title and clear its screen.
        { "show control characters escaped", File({ Group(1, 1, "\x1b]0;owned\x07\x1b[2J", { "1\\2", "\x9b" }) }),
          "show", kExitOk,
          { "Row           Controller  Lines  CLIP  Outgoing                       Incoming",
            "Ostrel Fax 0           1      1  no    \\u001b]0;owned\\u0007\\u001b[2J  \"1\\\\2\" \"\\u009b\"" }, "" },
        { "check values out of range and damage", File({ Group(0, 1, ""), Group(33, -2, "") }) + "xx", "check",
          kExitFindings,
          { "FILE: /groups/0/ctrl: 0 is outside 1-32 (row Ostrel Fax 0)",
            "FILE: /groups/1/ctrl: 33 is outside 1-32 (row Ostrel Fax 1 - -2)",
            "FILE: /groups/1/lines: -2 is outside 1-30 (row Ostrel Fax 1 - -2)",
            "FILE: byte 44: the file is damaged here; no line group after it can be read" }, "" },
        { "export a damaged file", three.substr(0, 10), "export", kExitFindings, {},
          "is damaged from byte 4 on: the 0 line groups before it were read, nothing after it" },
        { "export a file damaged after one group", three.substr(0, 40), "export", kExitFindings, {},
          "is damaged from byte 36 on: the 1 line group before it was read, nothing after it" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        WriteFileBytes(m_dir.file(), c.bytes);
        const Result r = Cli({ c.command });
        EXPECT_EQ(r.status, c.status) << r.err;
        // The cases that export a damaged file leave the expected lines empty, and their standard
        // output is then not compared.
        if ( !c.out.empty() )
        {
            std::string expected;
            // Each line is copied, since the placeholder in it is about to be replaced and the
            // table is constant.
            for ( std::string line : c.out )
            {
                // FILE stands for the configuration's path, which is known only once the test is
                // running.
                const size_t at = line.find("FILE");
                if ( at != std::string::npos )
                    line.replace(at, 4, m_dir.file());
                expected += line + "\n";
            }
            // The whole output is compared and not searched, so the width of every column and any
            // extra line count too.
            EXPECT_EQ(r.out, expected);
        }
        EXPECT_TRUE(Contains(r.err, c.err)) << r.err;
        EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(c.bytes)); // only read, never written
    }
}

TEST_F(CliTest, WhatCannotBeDoneSaysSoWithItsOwnStatus)
{
    EXPECT_EQ(Cli({}).status, kExitUsage);
    EXPECT_EQ(Cli({ "frobnicate" }).status, kExitUsage);
    EXPECT_EQ(Cli({ "import" }).status, kExitUsage); // no document named
    const Result help = Cli({ "--help" });
    EXPECT_EQ(help.status, kExitOk);
    EXPECT_TRUE(Contains(help.out, "Exit status")) << help.out;
    EXPECT_EQ(Cli({ "--version" }).out, "revideved-cli " REVIDEVED_VERSION "\n");

    // This has to come before the test writes the configuration, as it needs the file to be
    // missing. A missing file has a status of its own, apart from that of a wrong command line.
    const Result missing = Cli({ "show" });
    EXPECT_EQ(missing.status, kExitFile);
    EXPECT_TRUE(Contains(missing.err, m_dir.file())) << missing.err;

    // Skipping leaves the test function here. The checks above have been made by then, whoever
    // runs the tests.
    if ( geteuid() != 0 )
        GTEST_SKIP() << "needs root, to become a user without the right to replace the file";
    // Someone without the right to replace the file is told so, and nothing is touched.
    WriteFileBytes(m_dir.file(), Bytes(kThree));
    WriteFileBytes(Path("in.json"), Doc(kGood));
    // The other user must be able to read the document and to enter the folder but not to write in
    // it. Then the import gets as far as replacing the file, and that is the step that fails.
    ASSERT_EQ(chmod(Path("in.json").c_str(), 0644), 0);
    ASSERT_EQ(chmod(m_dir.path().c_str(), 0755), 0);
    // The rights are given up in a child process, because this one needs its own for the tests
    // that follow.
    const int status = InChild([&] {
        BecomeNobody();
        const Result r = Cli({ "import", Path("in.json") });
        // The verdict travels as the exit status, since a failed expectation inside the child
        // would not be counted in this process. _exit ends the child at once, without running the
        // exit handlers or writing out the buffers it inherited.
        _exit(r.status == kExitFile && Contains(r.err, "cannot be replaced: run the command as root") ? 0 : 1);
    });
    // A child killed by a signal also counts as a failure, so it is asked first whether it ended
    // by itself.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Hex(ReadFileBytes(m_dir.file())), Hex(Bytes(kThree)));
}

// What may reach a terminal of a file's numbers or a document's names: a character that acts, or
// that reorders or hides the text around it, is escaped; every other one stays as it is.
TEST(PrintableTest, EscapesWhatWouldActOrHideAndKeepsTheRest)
{
    // Wide literals are split where a digit follows a hexadecimal escape, which would otherwise
    // take the digit in. The zero character is added as a wchar_t because a literal converted to a
    // string would stop there. The last case holds characters just outside the escaped ranges, to
    // catch a range drawn one too wide.
    const struct { const char* what; std::wstring text; std::string shown; } cases[] = {
        { "digits and signs", L"+49 (30) 1234-5", "+49 (30) 1234-5" },
        { "a backslash, doubled", L"1\\u0007", "1\\\\u0007" },
        { "the C0 controls", std::wstring(L"\x1b]0;t\a\n\r\t") + wchar_t(0) + L"\x1f", "\\u001b]0;t\\u0007\\u000a\\u000d\\u0009\\u0000\\u001f" },
        { "DEL and the C1 controls", L"\x7f\x80\x9b\x9f", "\\u007f\\u0080\\u009b\\u009f" },
        { "Latin-1 beyond them", L"\xa1\xac\xae\xe4\xff", "\xc2\xa1\xc2\xac\xc2\xae\xc3\xa4\xc3\xbf" },
        // "11 12" and "11\u00a012" would look alike, and "030" and "0\u00ad30".
        { "the no-break space and the soft hyphen", L"1\xa0" L"2\xad" L"3", "1\\u00a02\\u00ad3" },
        { "the other spaces", L"\x2000\x2007\x200a\x202f\x205f\x3000", "\\u2000\\u2007\\u200a\\u202f\\u205f\\u3000" },
        { "fillers and selectors with no mark of their own", L"\x034f\x115f\x1160\x17b4\x17b5\x180b\x180e\x3164\xfe00\xfe0f\xffa0\xfff9\xfffb",
          "\\u034f\\u115f\\u1160\\u17b4\\u17b5\\u180b\\u180e\\u3164\\ufe00\\ufe0f\\uffa0\\ufff9\\ufffb" },
        { "a lone surrogate, a byte kept raw", std::wstring(1, wchar_t(0xDCE4)), "\\udce4" },
        { "embeddings and overrides", L"\x202a\x202b\x202c\x202d\x202e", "\\u202a\\u202b\\u202c\\u202d\\u202e" },
        { "isolates", L"\x2066\x2067\x2068\x2069", "\\u2066\\u2067\\u2068\\u2069" },
        { "direction marks", L"\x200e\x200f\x061c", "\\u200e\\u200f\\u061c" },
        { "zero-width characters", L"\x200b\x200c\x200d\x2060\xfeff", "\\u200b\\u200c\\u200d\\u2060\\ufeff" },
        { "line and paragraph separators", L"\x2028\x2029", "\\u2028\\u2029" },
        // Their neighbours are text: a space of another width, a dash, a superscript, a letter.
        { "neighbours stay", L"\x2010\x205e\x2070\x05d0\x060c\x3001\xfe10",
          "\xe2\x80\x90\xe2\x81\x9e\xe2\x81\xb0\xd7\x90\xd8\x8c\xe3\x80\x81\xef\xb8\x90" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        // Passed with its length, so that the zero character among the C0 controls reaches the
        // function.
        EXPECT_EQ(TerminalSafe(wxString(c.text.data(), c.text.size())), c.shown);
    }
    // Beyond the Basic Multilingual Plane, a pair of UTF-16 units where wchar_t has 16 bits.
    EXPECT_EQ(TerminalSafe(wxString::FromUTF8("\xf0\x9f\x92\x82")), "\xf0\x9f\x92\x82");
    // A tag character, which shows nothing, escaped as JSON writes it: its UTF-16 pair.
    EXPECT_EQ(TerminalSafe(wxString::FromUTF8("a\xf3\xa0\x80\x81")), "a\\udb40\\udc01");
}

// The incoming numbers as the sheet writes them: what differs looks different.
TEST(PrintableTest, NumbersAreQuotedAsTheSheetQuotesThem)
{
    // The quotes around each number keep one number that holds a comma and a space apart from two
    // numbers, and make an empty one visible. A quote or backslash inside a number gets one
    // backslash, not two layers of them.
    const struct { const char* what; std::vector<std::wstring> numbers; std::string shown; } cases[] = {
        { "none", {}, "" },
        { "an empty one", { L"" }, "\"\"" },
        { "two", { L"11", L"12" }, "\"11\" \"12\"" },
        { "one with a comma and a space", { L"11, 12" }, "\"11, 12\"" },
        { "a quote and a backslash, escaped once", { L"a\"b", L"1\\2" }, "\"a\\\"b\" \"1\\\\2\"" },
        { "a backslash before what looks like an escape", { L"1\\u0007" }, "\"1\\\\u0007\"" },
        { "a control character and a no-break space", { L"\x1b[2J", L"1\xa0" L"2" }, "\"\\u001b[2J\" \"1\\u00a02\"" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        wxArrayString numbers;
        for ( const std::wstring& n : c.numbers )
            numbers.Add(wxString(n.data(), n.size()));
        // No numbers at all must give an empty text, whereas a single empty number gives a pair of
        // quotes.
        EXPECT_EQ(TerminalSafeNumbers(numbers), c.shown);
    }
}

TEST(PrintableTest, TextInUtf8EscapesWhatIsNotUtf8AsRawBytes)
{
    // A sequence that is cut short or not allowed is escaped byte by byte and not as one unit: E2
    // 80 gives two escapes. ED B2 80 would decode to the surrogate U+DC80, and F4 90 80 80 to
    // 0x110000, one past the last character, so both count as raw bytes.
    const struct { const char* what; std::string utf8, shown; } cases[] = {
        { "characters of every length", "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x92\x82", "a\xc3\xa4\xe2\x82\xac\xf0\x9f\x92\x82" },
        { "characters that act", "\x1b[2J\xe2\x80\xae", "\\u001b[2J\\u202e" },
        { "a byte that begins nothing", "1\xff" "2", "1\\udcff2" },
        { "a character cut short", "\xe2\x80", "\\udce2\\udc80" },
        { "an overlong form", "\xc0\xaf", "\\udcc0\\udcaf" },
        { "a surrogate in UTF-8", "\xed\xb2\x80", "\\udced\\udcb2\\udc80" },
        { "beyond U+10FFFF", "\xf4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80" },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TerminalSafeUtf8(c.utf8), c.shown);
    }
}

// Groups told apart by their outbound number alone: `kinds` of them, drawn at random.
GroupList RandomGroups(std::mt19937& rng, size_t count, unsigned kinds)
{
    GroupList groups;
    for ( size_t k = 0; k < count; ++k )
    {
        groups.push_back(std::make_unique<LineGroup>());
        groups.back()->outbound = wxString::Format("%u", unsigned(rng() % kinds));
    }
    return groups;
}

size_t LongestCommonRunByTable(const GroupList& a, const GroupList& b)
{
    std::vector<std::vector<size_t>> longest(a.size() + 1, std::vector<size_t>(b.size() + 1));
    for ( size_t i = a.size(); i-- > 0; )
        for ( size_t j = b.size(); j-- > 0; )
            longest[i][j] = a[i]->outbound == b[j]->outbound ? longest[i + 1][j + 1] + 1
                                                            : std::max(longest[i + 1][j], longest[i][j + 1]);
    return longest[0][0];
}

// Every group of either list accounted for once: a moved one equal where it goes, the staying ones
// equal pair by pair in order; the number that stay.
size_t CheckComparison(const GroupList& a, const GroupList& b, const cli::GroupComparison& c)
{
    std::vector<int> seenA(a.size()), seenB(b.size());
    for ( const cli::GroupChange& g : c.changes )
    {
        if ( g.kind != cli::GroupChange::Added )
            ++seenA.at(g.before);
        if ( g.kind != cli::GroupChange::Removed )
            ++seenB.at(g.after);
        if ( g.kind == cli::GroupChange::Moved )
        {
            EXPECT_EQ(a[g.before]->outbound, b[g.after]->outbound);
        }
        else if ( g.kind == cli::GroupChange::Changed )
        {
            EXPECT_NE(a[g.before]->outbound, b[g.after]->outbound);
        }
    }
    std::vector<size_t> stayA, stayB;
    for ( size_t i = 0; i < a.size(); ++i )
        if ( seenA[i] == 0 )
            stayA.push_back(i);
        else
            EXPECT_EQ(seenA[i], 1) << i;
    for ( size_t j = 0; j < b.size(); ++j )
        if ( seenB[j] == 0 )
            stayB.push_back(j);
        else
            EXPECT_EQ(seenB[j], 1) << j;
    EXPECT_EQ(stayA.size(), stayB.size());
    for ( size_t k = 0; k < std::min(stayA.size(), stayB.size()); ++k )
        EXPECT_EQ(a[stayA[k]]->outbound, b[stayB[k]]->outbound) << k;
    return stayA.size();
}

// The dry run's matching of the file's groups against the document's: of small lists, few kinds
// of groups among them so that many are equal, as many stay as the longest common run holds.
TEST(DryRunTest, AsManyGroupsStayAsTheLongestCommonRunHolds)
{
    std::mt19937 rng(7);
    for ( int round = 0; round < 3000; ++round )
    {
        const GroupList a = RandomGroups(rng, rng() % 14, 1 + rng() % 5);
        const GroupList b = RandomGroups(rng, rng() % 14, 1 + rng() % 5);
        SCOPED_TRACE(round);
        const cli::GroupComparison c = cli::CompareGroups(a, b);
        EXPECT_EQ(CheckComparison(a, b, c), LongestCommonRunByTable(a, b));
        EXPECT_EQ(c.inOrderBefore, SIZE_MAX);
    }
}

// Lists that differ in too many places for the search: still every group accounted for; before
// the places named, matched (a group equal to one elsewhere moves); from them on, paired in order,
// an equal pair staying, and none moved.
TEST(DryRunTest, ListsThatDifferThroughoutArePairedInOrderFromWhereTheSearchStopped)
{
    std::mt19937 rng(8);
    const GroupList a = RandomGroups(rng, 12000, 1000000), b = RandomGroups(rng, 11000, 1000000);
    const cli::GroupComparison c = cli::CompareGroups(a, b);
    ASSERT_NE(c.inOrderBefore, SIZE_MAX);
    EXPECT_GT(c.inOrderBefore + c.inOrderAfter, 0u);
    EXPECT_LT(c.inOrderAfter, b.size());
    CheckComparison(a, b, c);
    for ( const cli::GroupChange& g : c.changes )
    {
        if ( g.kind == cli::GroupChange::Moved )
        {
            EXPECT_LT(g.before, c.inOrderBefore);
            EXPECT_LT(g.after, c.inOrderAfter);
        }
        else if ( g.kind == cli::GroupChange::Changed && g.after >= c.inOrderAfter )
        {
            EXPECT_EQ(g.before - c.inOrderBefore, g.after - c.inOrderAfter);
        }
    }
}

} // namespace

namespace
{

// A group that differs from the default one in this setting alone.
LineGroup ChangedIn(const Setting& s)
{
    LineGroup g;
    switch ( s.kind )
    {
        case SettingKind::Count: g.*s.count = g.*s.count == s.range.max ? s.range.min : s.range.max; break;
        case SettingKind::Flag: g.*s.flag = !(g.*s.flag); break;
        case SettingKind::Number: g.*s.number = "0301234"; break;
        case SettingKind::Numbers:
            (g.*s.numbers).Add("11");
            (g.*s.numbers).Add("12");
            break;
    }
    return g;
}

} // namespace

// The settings' table is what every place takes them from: a name given twice, or a setting that
// one place leaves out, shows here, one setting at a time. Each differs from the default group
// alone, and comes back through the file, the export and the import, and the dry run's matching.
TEST(SettingsTest, EverySettingIsComparedStoredExportedAndImported)
{
    std::set<std::string> names, labels, columns;
    for ( const Setting& s : kSettings )
    {
        SCOPED_TRACE(s.name);
        EXPECT_TRUE(names.insert(s.name).second);
        EXPECT_TRUE(labels.insert(s.label).second);
        EXPECT_TRUE(columns.insert(s.column).second);
        EXPECT_EQ(FindSetting(s.name), &s);

        const LineGroup plain, changed = ChangedIn(s);
        EXPECT_FALSE(changed == plain);
        EXPECT_TRUE(changed != plain);
        EXPECT_TRUE(LineGroup(changed) == changed);

        const std::string bytes = SerializeGroups({ &changed });
        GroupList read;
        ASSERT_TRUE(ParseGroups(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &read));
        ASSERT_EQ(read.size(), 1u);
        EXPECT_TRUE(*read[0] == changed);

        GroupList exported;
        exported.push_back(std::make_unique<LineGroup>(changed));
        const std::string json = GroupsToJson(exported);
        size_t named = 0;
        for ( size_t at = json.find(std::string("\"") + s.name + "\":"); at != std::string::npos;
              at = json.find(std::string("\"") + s.name + "\":", at + 1) )
            ++named;
        EXPECT_EQ(named, 1u) << json;
        GroupList imported;
        JsonProblems problems;
        ASSERT_TRUE(GroupsFromJson(json, imported, problems)) << (problems.listed.empty() ? "" : problems.listed[0].what);
        ASSERT_EQ(imported.size(), 1u);
        EXPECT_TRUE(*imported[0] == changed);
        std::string imports;
        size_t count = 0;
        ASSERT_TRUE(FileFromJson(json, imports, count, problems));
        EXPECT_EQ(Hex(imports), Hex(bytes));

        GroupList before;
        before.push_back(std::make_unique<LineGroup>(plain));
        const cli::GroupComparison c = cli::CompareGroups(before, exported);
        ASSERT_EQ(c.changes.size(), 1u);
        EXPECT_EQ(c.changes[0].kind, cli::GroupChange::Changed);
        EXPECT_TRUE(cli::CompareGroups(exported, imported).changes.empty());
    }
}
