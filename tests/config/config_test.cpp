/*
 * Holds the line-group configuration file to its byte format and to its promises on loading and
 * saving. Hand-written hex is compared with what SerializeGroups writes and what ParseGroups
 * reads, first for sound data, then for data that is damaged or over the format's limits. The
 * later tests go through LoadGroups and SaveGroups on a real file in a ConfigDir folder, and check
 * the bytes left there, the files beside it and the logged messages. Groups are compared as text
 * from Describe, so a mismatch prints readable fields. Tests that change the user or process
 * limits make the save in a child process, because those changes would otherwise outlast the test.
 */
#include "codepage.h"
#include "configfile.h"
#include "configformat.h"
#include "platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace
{

LineGroup Group(int32_t ctrl, int32_t lines, bool clip, const wxString& out,
                std::initializer_list<const char*> in = {})
{
    LineGroup g;
    g.ctrl = ctrl;
    g.lines = lines;
    g.clip = clip;
    g.outbound = out;
    for ( const char* n : in )
        g.inbound.Add(wxString::FromUTF8(n));
    return g;
}

// Puts all five fields into the text, so equal texts stand for equal groups in the comparisons
// below. A field added to LineGroup has to be added here too, or the round-trip tests will not
// notice when it is lost.
std::string Describe(const LineGroup& g)
{
    std::string s = "{" + std::to_string(g.ctrl) + ", " + std::to_string(g.lines) + ", " +
                    (g.clip ? "clip" : "noclip") + ", \"" + g.outbound.utf8_string() + "\", [";
    for ( const wxString& n : g.inbound )
        s += "\"" + n.utf8_string() + "\" ";
    return s + "]}";
}

std::string Describe(const std::vector<LineGroup>& groups)
{
    std::string s;
    for ( const LineGroup& g : groups )
        s += Describe(g) + "\n";
    return s;
}

// Must give the same text as the overload for a plain vector, since the tests compare parsed
// groups with the expected ones through the two.
std::string Describe(const GroupList& groups)
{
    std::string s;
    for ( const auto& g : groups )
        s += Describe(*g) + "\n";
    return s;
}

// The pointers lead into the vector passed in, so it must outlive the result and must not grow
// meanwhile. A temporary vector is good only within the same full expression.
std::vector<const LineGroup*> Pointers(const std::vector<LineGroup>& groups)
{
    std::vector<const LineGroup*> p;
    for ( const LineGroup& g : groups )
        p.push_back(&g);
    return p;
}

// Returns the groups even when ParseGroups reports failure. The verdict goes to whole, which may
// be null when the caller does not need it.
GroupList Parse(const std::string& bytes, bool* whole = nullptr)
{
    GroupList groups;
    const bool ok = ParseGroups(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &groups);
    if ( whole )
        *whole = ok;
    return groups;
}

// ---------------------------------------------------------------------------------------------
// Each format rule as hand-made bytes: what the writer must produce and the reader must take back.

struct FormatCase
{
    const char* name;
    std::vector<LineGroup> groups;
    // Hex text with free spacing, turned into real bytes by Bytes.
    const char* bytes;
};

TEST(FileFormat, FixedBytesBothWays)
{
    // The size in front of a record counts four-byte words and includes itself. In the second case
    // four 32-bit fields take 16 bytes, "123" with its length 4, the inbound count 1, "45" 3 and
    // "678" 4: together 28 bytes, or 7 words. The next case has 16 + 1 + 1 = 18 bytes, so two zero
    // bytes fill it up to 5 words.
    const FormatCase cases[] = {
        { "no groups: the count alone", {}, "00 00 00 00" },
        { "the documented 28-byte record, no fill",
          { Group(1, 2, true, "123", { "45", "678" }) },
          "01 00 00 00  07 00 00 00 01 00 00 00 02 00 00 00 01 00 00 00 03 31 32 33 02 02 34 35 03 36 37 38" },
        { "empty numbers: 18 bytes padded to 20",
          { Group(1, 1, false, "") },
          "01 00 00 00  05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00" },
        { "two records back to back, one fill byte then none",
          { Group(3, 30, false, "1"), Group(32, 4, true, "", { "12345" }) },
          "02 00 00 00"
          "  05 00 00 00 03 00 00 00 1E 00 00 00 00 00 00 00 01 31 00 00"
          "  06 00 00 00 20 00 00 00 04 00 00 00 01 00 00 00 00 01 05 31 32 33 34 35" },
        { "three fill bytes",
          { Group(1, 1, false, "123") },
          "01 00 00 00  06 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 03 31 32 33 00 00 00 00" },
        { "full 32-bit fields: negative and large values little-endian",
          { Group(-2, 0x12345678, false, "") },
          "01 00 00 00  05 00 00 00 FE FF FF FF 78 56 34 12 00 00 00 00 00 00 00 00" },
#ifndef _WIN32
        // ISO-8859-1; each Windows code page has its own cases.
        { "bytes 0x80-0xFF are one character each and come back unchanged",
          { Group(1, 1, false, wxString(L"\u00E4\u00FF\u0080"), { "\xC2\xA0" }) },
          "01 00 00 00  06 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 03 E4 FF 80 01 01 A0 00" },
#endif
    };
    for ( const FormatCase& c : cases )
    {
        SCOPED_TRACE(c.name);
        const std::string expected = Bytes(c.bytes);
        EXPECT_EQ(Hex(SerializeGroups(Pointers(c.groups))), Hex(expected));
        bool whole = false;
        EXPECT_EQ(Describe(Parse(expected, &whole)), Describe(c.groups));
        EXPECT_TRUE(whole);
    }
}

TEST(FileFormat, ReaderToleratesWhatTheWriterNeverProduces)
{
    // clip stored as 7, and a record four words longer than its content: both are read, the extra
    // bytes skipped; the writer then gives clip as 1 and the record its own length.
    const std::string stored = Bytes(
        "02 00 00 00"
        "  09 00 00 00 01 00 00 00 01 00 00 00 07 00 00 00 01 39 00 00  AA BB CC DD EE FF 11 22 33 44 55 66 77 88 99 00"
        "  05 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00");
    bool whole = false;
    const GroupList groups = Parse(stored, &whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_TRUE(groups[0]->clip);
    EXPECT_EQ(groups[0]->outbound, "9");
    // Shows that the reader steps by the stored size and not by the content: the second record
    // starts 36 bytes after the first, though the first one's content with its fill ends after 20.
    EXPECT_EQ(groups[1]->ctrl, 2);

    std::vector<const LineGroup*> p = { groups[0].get(), groups[1].get() };
    EXPECT_EQ(Hex(SerializeGroups(p)),
              Hex(Bytes("02 00 00 00"
                        "  05 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 01 39 00 00"
                        "  05 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00")));
}

TEST(FileFormat, RoundTripKeepsEveryGroupInOrder)
{
    // Outbound numbers have 7 characters and inbound ones 4, so a record needs 25 + 5k bytes for k
    // inbound numbers. With k from 0 to 4 that is 25, 30, 35, 40 and 45 bytes, which take 3, 2, 1,
    // 0 and 3 fill bytes: every possible fill occurs.
    std::vector<LineGroup> groups;
    for ( int i = 0; i < 50; ++i )
    {
        LineGroup g = Group(1 + i % 32, 1 + i % 30, i % 3 == 0, wxString::Format("0%d", 301234 + i * 7919));
        for ( int k = 0; k < i % 5; ++k )
            g.inbound.Add(wxString::Format("%d", 4000 + i * 10 + k));
        groups.push_back(g);
    }
    // The longest number a one-byte length can state, with an empty inbound number that must come
    // back as an entry and not vanish.
    groups.push_back(Group(1, 1, false, wxString('9', 255), { "" }));
    bool whole = false;
    EXPECT_EQ(Describe(Parse(SerializeGroups(Pointers(groups)), &whole)), Describe(groups));
    EXPECT_TRUE(whole);
}

TEST(GroupLabel, NumbersLinesFromTheFirst)
{
    // The last line is first + lines - 1: 1 and 4 give 4, 7 and 0 give 6, 3 and -2 give 0. Only a
    // count of exactly 1 gets the short form. The last case needs 64 bits throughout.
    struct { int64_t first, lines; const char* label; } cases[] = {
        { 0, 1, "Ostrel Fax 0" },                       // one line: a single number
        { 1, 4, "Ostrel Fax 1 - 4" },
        { 5, 2, "Ostrel Fax 5 - 6" },
        { 7, 0, "Ostrel Fax 7 - 6" },                   // 0 from a file still takes the range form
        { 3, -2, "Ostrel Fax 3 - 0" },                  // so does a negative count
        { 2147483647, 2147483647, "Ostrel Fax 2147483647 - 4294967293" }, // no 32-bit overflow
    };
    for ( const auto& c : cases )
        EXPECT_EQ(GroupLabel(c.first, c.lines).utf8_string(), c.label) << c.first << ", " << c.lines;
}

// ---------------------------------------------------------------------------------------------
// Damaged files: the records before the damage are kept, a warning is logged, and the first save
// keeps the original as .bak.

struct DamageCase
{
    const char* damage;
    std::string bytes;
    // How many groups must survive. The same number is looked for in the warning.
    size_t kept;
};

// One sound record without the file's count: 19 bytes of content and one fill byte, with outbound
// number "7". The space at the end lets more hex be appended directly.
const char kGood[] = "05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 37 00 00 ";

TEST(DamagedFile, KeepsRecordsBeforeTheDamageAndBacksUpTheOriginal)
{
    const std::string good = kGood;
    // Reading stops at the first bad record and does not look for a later one: after a size of 0 a
    // sound record follows, yet only the one before it is kept. Bytes left over after the last
    // counted record are damage too, though no group is lost.
    const DamageCase cases[] = {
        { "empty file", "", 0 },
        { "shorter than the count", "01 00 00", 0 },
        { "count larger than the records present", "02 00 00 00 " + good, 1 },
        { "a count of four billion", "00 28 6B EE " + good + "00 00", 1 }, // in a 30-byte file
        { "out_len past the end", "01 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 03 31", 0 },
        { "in_count past the record's end",
          "02 00 00 00 " + good + "05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 05 31 32 00 00", 1 },
        { "a number's length past the end",
          "01 00 00 00 06 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 01 09 31 32 33", 0 },
        { "size_words past the end of the data",
          "02 00 00 00 " + good + "09 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00 00 00", 1 },
        { "size_words 0", "02 00 00 00 " + good + "00 00 00 00 " + good, 1 },
        { "size_words smaller than the content needs",
          "01 00 00 00 04 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00", 0 },
        { "bytes after the last record", "01 00 00 00 " + good + "00 00 00 00", 1 },
        { "record truncated mid-fill", "01 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 00 00", 0 },
    };
    for ( const DamageCase& c : cases )
    {
        SCOPED_TRACE(c.damage);
        ConfigDir dir;
        const std::string original = Bytes(c.bytes.c_str());
        WriteFileBytes(dir.file(), original);

        GroupList groups;
        {
            LogCapture log;
            groups = LoadGroups();
            ASSERT_EQ(log.messages.size(), 1u) << log.joined();
            EXPECT_NE(log.joined().find(dir.file()), std::string::npos) << log.joined();
            // One group is said in the singular.
            const std::string read = "read the " + std::to_string(c.kept) + (c.kept == 1 ? " line group before" : " line groups before");
            EXPECT_NE(log.joined().find(read), std::string::npos) << log.joined();
        }
        // The number check alone would accept wrong groups, so each survivor is also checked for
        // the "7" that the sound record carries.
        ASSERT_EQ(groups.size(), c.kept);
        for ( const auto& g : groups )
            EXPECT_EQ(g->outbound, "7");
        // Loading by itself must not touch the folder; the copy is made only when a save is about
        // to replace the damaged file.
        EXPECT_FALSE(FileExists(dir.backup()));

        // Borrowed from groups, which keeps ownership and has to live until the last use of p.
        std::vector<const LineGroup*> p;
        for ( const auto& g : groups )
            p.push_back(g.get());
        SaveGroups(p);
        EXPECT_EQ(Hex(ReadFileBytes(dir.backup())), Hex(original));
        EXPECT_EQ(ReadFileBytes(dir.file()), SerializeGroups(p));
    }
}

// The counterpart to the damage cases. The log is captured over both the load and the save, and
// writing back the unchanged group must give the same bytes.
TEST(DamagedFile, WholeFileLeavesNoBackupAndLogsNothing)
{
    ConfigDir dir;
    const std::string original = Bytes((std::string("01 00 00 00 ") + kGood).c_str());
    WriteFileBytes(dir.file(), original);
    LogCapture log;
    GroupList groups = LoadGroups();
    ASSERT_EQ(groups.size(), 1u);
    SaveGroups({ groups[0].get() });
    EXPECT_TRUE(log.messages.empty()) << log.joined();
    EXPECT_EQ(ListSaved(dir), std::vector<std::string>{ "ostrelfsp.conf" });
    EXPECT_EQ(ReadFileBytes(dir.file()), original);
}

// ---------------------------------------------------------------------------------------------
// The format's limits: nothing that does not fit is ever written with a wrong length.

TEST(FileLimits, WriterShortensWhatDoesNotFitAndSaysSo)
{
    // Both the length of a number and the count of inbound numbers are stored in one byte, so 300
    // of either has to be cut to 255.
    LineGroup g = Group(1, 1, false, wxString('1', 300));
    for ( int i = 0; i < 300; ++i )
        g.inbound.Add("5");
    // The literal is split before the 3 because a hex escape takes in every hex digit that follows
    // it, and \x9E3 would be read as one escape.
    g.inbound[0] = wxString::FromUTF8("12\xF0\x9D\x84\x9E" "3"); // no 8-bit code page has the G clef

    LogCapture log;
    bool whole = false;
    const GroupList back = Parse(SerializeGroups({ &g }), &whole);
    EXPECT_TRUE(whole);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0]->outbound, wxString('1', 255));
    EXPECT_EQ(back[0]->inbound.size(), 255u);
    EXPECT_EQ(back[0]->inbound[0], "12?3"); // the number stays, the one character is marked
    // One message for each kind of loss: the cut outbound number, the cut inbound list and the
    // replaced character. The 45 inbound numbers dropped do not each bring their own.
    EXPECT_EQ(log.messages.size(), 3u) << log.joined();
}

TEST(FileLimits, NumberFitsFileAsTyped)
{
    struct { const wchar_t* number; bool fits; } cases[] = {
        { L"", true },
        { L"+49 (30) 1234-5", true },
#ifndef _WIN32
        // ISO-8859-1; each Windows code page has its own cases.
        { L"\u00E4\u00FF", true },       // Latin-1 letters are one byte each
        { L"12\u20AC", false },          // the euro sign is not in the code page
#endif
        { L"\u4E2D", false },            // never one byte
    };
    for ( const auto& c : cases )
        EXPECT_EQ(NumberFitsFileAsTyped(c.number), c.fits) << wxString(c.number).utf8_string();
    // The limit is inclusive: 255 characters still fit the one-byte length, 256 do not.
    EXPECT_TRUE(NumberFitsFileAsTyped(wxString('7', 255)));
    EXPECT_FALSE(NumberFitsFileAsTyped(wxString('7', 256)));
}

// ---------------------------------------------------------------------------------------------
// Reading and saving the real file.

TEST(ConfigFile, PathIsTheFolderAndTheFixedName)
{
    ConfigDir dir;
    EXPECT_EQ(ConfigFilePath().utf8_string(), dir.file());
}

TEST(ConfigFile, NoFileOrAFolderInItsPlaceIsAnEmptyListWithoutAWord)
{
    ConfigDir dir;
    LogCapture log;
    EXPECT_TRUE(LoadGroups().empty());
    // Takes the configuration file's own name, so opening that path meets a folder.
    std::filesystem::create_directory(dir.file());
    EXPECT_TRUE(LoadGroups().empty());
    EXPECT_TRUE(log.messages.empty()) << log.joined();
}

#ifndef _WIN32
// Windows keeps other attributes, and has failures of its own: see the Windows tests.
TEST(ConfigFile, NewFileGetsTheUsualModeAndAReplacedOneKeepsItsOwn)
{
    ConfigDir dir;
    // Fixes the mask so that the expected mode does not depend on who runs the tests: 0666 without
    // 022 is 0644. The mask belongs to the whole process, so it is put back straight after the
    // save.
    const mode_t old = umask(022);
    SaveGroups({});
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(dir.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadFileBytes(dir.file()), Bytes("00 00 00 00"));

    // Differs from the 0644 a new file gets, so a save that creates its file afresh without
    // copying the mode is noticed.
    ASSERT_EQ(chmod(dir.file().c_str(), 0640), 0);
    // Giving a file to another owner generally takes root, so the ownership checks run only then;
    // the mode is checked either way.
    const bool root = geteuid() == 0;
    if ( root )
    {
        ASSERT_EQ(chown(dir.file().c_str(), 65534, 65534), 0);
    }
    const LineGroup g;
    SaveGroups({ &g });
    ASSERT_EQ(stat(dir.file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    if ( root )
    {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
    }
    // The count of 4 bytes and one record without numbers, 18 bytes filled up to 20.
    EXPECT_EQ(ReadFileBytes(dir.file()).size(), 24u);
}

struct SaveFailure
{
    const char* what;
    std::function<void(const ConfigDir&)> prepare; // in the parent
    std::function<void()> inChild;                 // before the save
};

TEST(ConfigFile, FailedSaveKeepsTheOldFileAndLeavesNoTemporaryFile)
{
    // Each record needs 16 + 11 + 1 + 3 + 3 = 34 bytes, filled up to 36, so the file would have 4
    // + 200 * 36 = 7204 bytes. It must stay above the 4096-byte limit set below, or that case
    // would not fail.
    std::vector<LineGroup> many;
    for ( int i = 0; i < 200; ++i )
        many.push_back(Group(1, 2, true, "0301234567", { "11", "22" }));
    // The first and last cases change the user because root is not held back by permission bits.
    // In the last one the folder is open to everyone, so a new file could be created there; only
    // the unreadable old file stands in the way.
    const SaveFailure cases[] = {
        { "folder not writable",
          [](const ConfigDir& d) { chmod(d.path().c_str(), 0555); },
          [] { BecomeNobody(); } },
        { "file-size limit stops the write half way",
          [](const ConfigDir&) {},
          [] {
              // By default this signal ends the process. Ignored, it lets the write fail with an
              // error that the save can handle and report.
              signal(SIGXFSZ, SIG_IGN);
              struct rlimit lim = { 4096, 4096 };
              setrlimit(RLIMIT_FSIZE, &lim);
          } },
        { "present file cannot be read: it is not replaced",
          [](const ConfigDir& d) { chmod(d.path().c_str(), 0777); chmod(d.file().c_str(), 0600); },
          [] { BecomeNobody(); } },
    };
    for ( const SaveFailure& c : cases )
    {
        SCOPED_TRACE(c.what);
        ConfigDir dir;
        const std::string original = Bytes((std::string("01 00 00 00 ") + kGood).c_str());
        WriteFileBytes(dir.file(), original);
        c.prepare(dir);
        // A lowered hard limit or a dropped user cannot be relied on to be undone, so this runs in
        // a child. Test expectations failing there would not reach the parent, so the outcome
        // travels as the exit code: 1 for a save that succeeded, 2 for a message without the
        // file's name, 3 for one naming a temporary file.
        const int status = InChild([&] {
            c.inChild();
            LogCapture log;
            const SaveResult result = SaveGroups(Pointers(many));
            // Reported, and in words that name the configuration, not a temporary file long gone.
            const std::string said = log.joined();
            if ( result.ok() )
                _exit(1);
            // The closing quote ensures that the name ends there. A longer name that merely begins
            // with the configuration's path would not match.
            if ( said.find(dir.file() + "'") == std::string::npos )
                _exit(2);
            // The path followed by a dot means a name with something appended, as a temporary file
            // beside the configuration would have.
            if ( said.find(dir.file() + ".") != std::string::npos )
                _exit(3);
            // Leaves at once, without the exit handlers and buffer flushing inherited from the
            // parent.
            _exit(0);
        });
        // A child killed by a signal has no valid exit code, so a normal exit is required first.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        // The first case took away the right to write in the folder, without which its files
        // cannot be removed.
        chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(Hex(ReadFileBytes(dir.file())), Hex(original));
        EXPECT_EQ(ListSaved(dir), std::vector<std::string>{ "ostrelfsp.conf" });
    }
}

#endif

// ---------------------------------------------------------------------------------------------
// Our writers take turns. A lock held elsewhere (here by the test, on a handle of its own, as
// another process would) makes a save wait, give up when it lasts, and change nothing.

TEST(SaveTakesTurns, ASaveThatFindsTheLockHeldGivesUpAndSaysSo)
{
    ConfigDir dir;
    const std::string stored = Bytes((std::string("01 00 00 00 ") + kGood).c_str());
    WriteFileBytes(dir.file(), stored);
    // Filled by the load and handed to both saves below, tying them to the file as it was read.
    StoredFile seen;
    GroupList groups = LoadGroups(&seen);
    ASSERT_EQ(groups.size(), 1u);
    // Makes the bytes to be saved differ from the stored ones. Without a change, the comparisons
    // below could not tell a refused save from one that went through.
    groups[0]->ctrl = 9;
    {
        platform::SaveLock other;
        platform::SysError err;
        // Held means that this object now has the lock. The test goes no further without it, since
        // the save would then simply succeed.
        ASSERT_EQ(other.Acquire(dir.file(), 0, err), platform::LockStatus::Held);
        LogCapture log;
        // The last argument bounds the wait, so the test does not hang on a lock that it holds
        // itself. The casts to int let a mismatch print as numbers.
        EXPECT_EQ(int(SaveGroups({ groups[0].get() }, &seen, 50).problem), int(SaveProblem::Busy));
        EXPECT_EQ(ReadFileBytes(dir.file()), stored);
        ASSERT_EQ(log.messages.size(), 1u) << log.joined();
        EXPECT_TRUE(Contains(log.joined(), "another program is saving it")) << log.joined();
        EXPECT_EQ(ListSaved(dir), std::vector<std::string>{ "ostrelfsp.conf" });
    }
    // Free again once its holder is gone.
    LogCapture log;
    // The inner block has ended and taken the lock's holder with it, so a wait of 0 is enough. The
    // refused save left the file alone, so seen still matches it.
    EXPECT_TRUE(SaveGroups({ groups[0].get() }, &seen, 0).ok()) << log.joined();
    EXPECT_NE(ReadFileBytes(dir.file()), stored);
}

} // namespace
