// What only Windows has: the ANSI code pages, ReplaceFileW and what it keeps, and the ways it fails.
#include "codepage.h"
#include "configfile.h"
#include "configformat.h"
#ifdef REVIDEVED_CLI_CONSOLE
#include "console.h"
#endif
#include "platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>

namespace
{

std::vector<const LineGroup*> Pointers(const GroupList& groups)
{
    std::vector<const LineGroup*> p;
    for ( const auto& g : groups )
        p.push_back(g.get());
    return p;
}

// One group whose outgoing number is `number`'s bytes, and which has it as an incoming number too.
std::string FileWithNumber(const std::string& number)
{
    std::string rec;
    auto u32 = [&rec](uint32_t v) { for ( int i = 0; i < 4; ++i ) rec.push_back(char(v >> (8 * i))); };
    u32(0);
    u32(1);
    u32(1);
    u32(0);
    rec.push_back(char(number.size()));
    rec += number;
    rec.push_back(1);
    rec.push_back(char(number.size()));
    rec += number;
    rec.append((4 - rec.size() % 4) % 4, '\0');
    const uint32_t words = uint32_t(rec.size() / 4);
    for ( int i = 0; i < 4; ++i )
        rec[i] = char(words >> (8 * i));
    return Bytes("01 00 00 00") + rec;
}

class CodePage
{
public:
    explicit CodePage(unsigned cp) { SetStorageCodePage(cp); }
    ~CodePage() { SetStorageCodePage(0); }
};

const unsigned kCodePages[] = { 1252, 1250, 932, 936, 949, 950 };

// ---------------------------------------------------------------------------------------------
// Every stored byte comes back as it was, whatever the code page makes of it.

TEST(CodePages, EveryStoredByteIsWrittenBackUnchanged)
{
    std::vector<std::pair<const char*, std::string>> numbers = {
        { "a lead byte at the end", Bytes("77 82") },
        { "a lead byte alone", Bytes("E4") },
        { "a lead byte before a byte that cannot follow it", Bytes("82 20 35") },
        { "a double-byte character", Bytes("82 A0 31") },
        { "two ways to one character (932: NEC and IBM rows)", Bytes("ED 40 FA 5C") },
        { "holes in the single-byte tables", Bytes("81 8D 8F 90 9D") },
        { "an ASCII backslash and tilde", Bytes("5C 7E") },
    };
    std::string high;
    for ( int b = 0x80; b <= 0xFF; ++b )
        high.push_back(char(b));
    numbers.push_back({ "every byte from 0x80 to 0xFF", high });
    for ( int b = 0xFF; b >= 0x80; b -= 3 )
        numbers.push_back({ "a byte, then a lead byte's usual trail", std::string(1, char(b)) + "\x40" });

    for ( unsigned cp : kCodePages )
    {
        CodePage page(cp);
        for ( const auto& [what, number] : numbers )
        {
            SCOPED_TRACE(std::to_string(cp) + ": " + what);
            const std::string stored = FileWithNumber(number);
            GroupList groups;
            ASSERT_TRUE(ParseGroups(reinterpret_cast<const unsigned char*>(stored.data()), stored.size(), &groups));
            LogCapture log;
            EXPECT_EQ(Hex(SerializeGroups(Pointers(groups))), Hex(stored));
            EXPECT_TRUE(log.messages.empty()) << log.joined();

            // Changing something else in the group leaves the number's bytes alone as well, and so
            // does a number typed after the stored one.
            groups[0]->ctrl = 2;
            groups[0]->inbound.Add("5");
            const std::string again = SerializeGroups(Pointers(groups));
            EXPECT_NE(again.find(char(number.size()) + number + "\x02" + char(number.size()) + number + "\x01" "5"),
                      std::string::npos) << Hex(again);
        }
    }
}

TEST(CodePages, AFileNobodyEditedIsWrittenBackByteForByte)
{
    std::string all;
    for ( int b = 0; b < 256; ++b )
        all.push_back(char(b));
    for ( unsigned cp : kCodePages )
    {
        SCOPED_TRACE(cp);
        CodePage page(cp);
        ConfigDir dir;
        const std::string original = FileWithNumber(all.substr(1, 255));
        WriteFileBytes(dir.file(), original);
        StoredFile seen;
        GroupList groups = LoadGroups(&seen);
        ASSERT_EQ(groups.size(), 1u);
        LogCapture log;
        EXPECT_TRUE(SaveGroups(Pointers(groups), &seen).ok()) << log.joined();
        EXPECT_EQ(Hex(ReadFileBytes(dir.file())), Hex(original));
        EXPECT_TRUE(log.messages.empty()) << log.joined();
    }
}

struct Shown
{
    unsigned cp;
    const char* bytes;
    const wchar_t* text; // as the window shows it
};

TEST(CodePages, StoredCharactersAreShownAsTheCodePageHasThem)
{
    const Shown cases[] = {
        { 1252, "80 E4 FF", L"\u20AC\u00E4\u00FF" },
        { 1250, "8A B9 FF", L"\u0160\u0105\u02D9" },
        { 932, "82 A0 B1 5C", L"\u3042\uFF71\\" },
        { 936, "C4 E3", L"\u4F60" },
        { 949, "B0 A1", L"\uAC00" },
        { 950, "A4 A4", L"\u4E2D" },
        // What the code page has no character for is kept as it is, and shown as such.
        { 932, "31 82", L"1\xDC82" },
    };
    for ( const Shown& c : cases )
    {
        SCOPED_TRACE(std::to_string(c.cp) + ": " + c.bytes);
        CodePage page(c.cp);
        const std::string bytes = Bytes(c.bytes);
        const wxString shown = DecodeNumber(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        EXPECT_EQ(shown.ToStdWstring(), std::wstring(c.text));
    }
}

struct Typed
{
    unsigned cp;
    const wchar_t* text;
    const char* stored; // what is written
    bool substituted;   // a character became '?'
    bool fits;          // stored as shown: the window takes it
};

TEST(CodePages, TypedTextIsStoredInTheCodePage)
{
    const Typed cases[] = {
        { 1252, L"12\u20AC", "31 32 80", false, true },
        { 1252, L"\u0160\u00E4", "8A E4", false, true },
        { 1250, L"\u0160\u0105", "8A B9", false, true },
        { 1250, L"\u00FF", "3F", true, false },
        { 932, L"\uFF71", "B1", false, true },        // half-width katakana: one byte
        { 932, L"\u3042", "82 A0", false, true },     // two bytes, taken as the tool takes them
        // No best fit: a letter the code page lacks is not written as a similar one.
        { 1252, L"\u0100", "3F", true, false },
        { 932, L"\u00E4", "3F", true, false },
        { 1252, L"\xD800" "1", "3F 31", true, false }, // half of a surrogate pair
    };
    for ( const Typed& c : cases )
    {
        SCOPED_TRACE(std::to_string(c.cp) + ": " + wxString(c.text).utf8_string());
        CodePage page(c.cp);
        std::string out;
        const EncodeResult r = EncodeNumber(c.text, kMaxNumberBytes, out);
        EXPECT_EQ(Hex(out), Hex(Bytes(c.stored)));
        EXPECT_EQ(r.substituted, c.substituted);
        EXPECT_EQ(NumberFitsFileAsTyped(c.text), c.fits);
    }
}

// The limit is one of bytes: on a double-byte code page a number of fewer characters may pass it, and
// the words that state it say bytes only there.
TEST(CodePages, ANumberIsMeasuredInTheBytesOfTheCodePage)
{
    const wxString kana(L'\u3042');
    wxString most, over;
    for ( int i = 0; i < 127; ++i )
        most += kana;
    over = most + kana;
    most += "1";
    const struct
    {
        unsigned cp;
        const char* what;
        wxString number;
        NumberMisfit misfit;
    } cases[] = {
        { 932, "127 double-byte characters and a digit: 255 bytes", most, NumberMisfit::None },
        { 932, "128 double-byte characters: 256 bytes", over, NumberMisfit::TooLong },
        { 932, "256 digits", wxString('1', 256), NumberMisfit::TooLong },
        { 932, "a character the code page lacks after many", over + L"\u00E4", NumberMisfit::NotStorable },
        { 936, "128 double-byte characters: 256 bytes", wxString(128, L'\u4F60'), NumberMisfit::TooLong },
        { 1252, "255 single-byte letters", wxString(255, L'\u00E4'), NumberMisfit::None },
        { 1252, "256 single-byte letters", wxString(256, L'\u00E4'), NumberMisfit::TooLong },
    };
    for ( const auto& c : cases )
    {
        SCOPED_TRACE(std::to_string(c.cp) + ": " + c.what);
        CodePage page(c.cp);
        EXPECT_EQ(CheckNumberForFile(c.number), c.misfit);
        // What the tool's import writes of it, in as many bytes.
        std::string bytes;
        if ( c.misfit != NumberMisfit::NotStorable )
        {
            ASSERT_TRUE(EncodeNumberAsRead(c.number.wc_str(), c.number.length(), bytes));
            EXPECT_EQ(bytes.size() > kMaxNumberBytes, c.misfit == NumberMisfit::TooLong);
        }
    }
    const std::pair<unsigned, bool> multiByte[] = { { 1252, false }, { 1250, false }, { 932, true },
                                                    { 936, true }, { 949, true }, { 950, true } };
    for ( const auto& [cp, multi] : multiByte )
    {
        CodePage page(cp);
        EXPECT_EQ(MultiByteCodePage(), multi) << cp;
    }
}

TEST(CodePages, TheAnsiCodePageIsTheDefault)
{
    EXPECT_EQ(StorageCodePage(), GetACP());
    CodePage page(932);
    EXPECT_EQ(StorageCodePage(), 932u);
}

// ---------------------------------------------------------------------------------------------
// ReplaceFileW: what the replaced file keeps, and every way it can fail.

const char kOld[] = "01 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 37 00 00";

std::wstring Wide(const std::string& s)
{
    return wxString::FromUTF8(s).ToStdWstring();
}

// Files of ours beside the configuration: anything but the file, its .bak and the lock. Wine's own
// ReplaceFileW leaves an rfXXXX.tmp behind when it fails; that one is not ours.
std::vector<std::string> StrayFiles(const ConfigDir& dir)
{
    std::vector<std::string> stray;
    for ( const std::string& name : ListSaved(dir) )
        if ( name != "ostrelfsp.conf" && name != "ostrelfsp.conf.bak" && name.rfind("rf", 0) != 0 )
            stray.push_back(name);
    return stray;
}

std::string Dacl(const std::string& path)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    if ( GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                               nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS )
        return "(none)";
    LPWSTR text = nullptr;
    std::string result = "(unreadable)";
    if ( ConvertSecurityDescriptorToStringSecurityDescriptorW(sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr) )
    {
        result = wxString(text).utf8_string();
        LocalFree(text);
    }
    LocalFree(sd);
    return result;
}

std::wstring CurrentUserSid()
{
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    char buf[256];
    DWORD size = 0;
    std::wstring result;
    if ( GetTokenInformation(token, TokenUser, buf, sizeof buf, &size) )
    {
        LPWSTR text = nullptr;
        if ( ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buf)->User.Sid, &text) )
        {
            result = text;
            LocalFree(text);
        }
    }
    CloseHandle(token);
    return result;
}

// Full access for the system and this user, nothing for anyone else: not what the folder gives. Wine
// keeps what SetFileSecurityW sets (as far as a Unix mode can hold it), not what SetNamedSecurityInfoW does.
bool Restrict(const std::string& path)
{
    const std::wstring wanted = L"D:P(A;;FA;;;SY)(A;;FA;;;" + CurrentUserSid() + L")";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if ( !ConvertStringSecurityDescriptorToSecurityDescriptorW(wanted.c_str(), SDDL_REVISION_1, &sd, nullptr) )
        return false;
    const bool done = SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, sd);
    LocalFree(sd);
    return done;
}

TEST(Replacing, KeepsTheFilesSecurityAndAttributes)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOld));
    const std::wstring file = Wide(dir.file());
    const std::string fresh = Dacl(dir.file());
    ASSERT_TRUE(Restrict(dir.file()));
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const std::string dacl = Dacl(dir.file());

    StoredFile seen;
    GroupList groups = LoadGroups(&seen);
    groups[0]->ctrl = 9;
    LogCapture log;
    ASSERT_TRUE(SaveGroups(Pointers(groups), &seen).ok()) << log.joined();
    EXPECT_TRUE(log.messages.empty()) << log.joined();
    EXPECT_EQ(ReadFileBytes(dir.file()), SerializeGroups(Pointers(groups)));
    EXPECT_TRUE(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_HIDDEN);
    // Where a system keeps no access control lists of files the two are the same, and only the
    // attributes can be seen.
    if ( dacl != fresh )
    {
        EXPECT_EQ(Dacl(dir.file()), dacl);
    }
    else
    {
        std::printf("note: this system keeps no access control lists of files; not checked\n");
    }
    EXPECT_EQ(StrayFiles(dir), std::vector<std::string>{});
}

// The attributes that this system keeps as they are set: Wine shows every file as archived and
// drops not-indexed, and a comparison of those would show nothing there.
DWORD AttributesKeptHere(const ConfigDir& dir)
{
    const std::wstring probe = Wide(dir.path() + "\\attributes");
    WriteFileBytes(dir.path() + "\\attributes", "");
    DWORD kept = 0;
    for ( DWORD a : { FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_SYSTEM, FILE_ATTRIBUTE_ARCHIVE,
                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED } )
    {
        const bool on = SetFileAttributesW(probe.c_str(), a) && (GetFileAttributesW(probe.c_str()) & a);
        const bool off = SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL) &&
                         !(GetFileAttributesW(probe.c_str()) & a);
        if ( on && off )
            kept |= a;
    }
    SetFileAttributesW(probe.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(probe.c_str());
    return kept;
}

struct ModelAttributes
{
    const char* what;
    DWORD attributes;
};

TEST(Replacing, ANewFileTakesItsModelsAttributes)
{
    const ModelAttributes cases[] = {
        { "hidden and system", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM },
        { "read-only", FILE_ATTRIBUTE_READONLY },
        { "archived and not indexed", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED },
        { "none", FILE_ATTRIBUTE_NORMAL },
    };
    for ( const ModelAttributes& c : cases )
    {
        SCOPED_TRACE(c.what);
        ConfigDir dir;
        const DWORD kept = AttributesKeptHere(dir);
        ASSERT_EQ(kept & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY),
                  DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_READONLY));
        WriteFileBytes(dir.file(), Bytes(kOld));
        ASSERT_TRUE(SetFileAttributesW(Wide(dir.file()).c_str(), c.attributes));
        const DWORD model = GetFileAttributesW(Wide(dir.file()).c_str());

        platform::SysError err;
        std::vector<platform::SysError> lost;
        ASSERT_TRUE(platform::ReplaceFileContents(dir.backup(), "kept", dir.file(), err, lost)) << int(err.step);
        EXPECT_TRUE(lost.empty()) << int(lost[0].step);
        EXPECT_EQ(ReadFileBytes(dir.backup()), "kept");
        EXPECT_EQ(GetFileAttributesW(Wide(dir.backup()).c_str()) & kept, model & kept);
        EXPECT_EQ(StrayFiles(dir), std::vector<std::string>{});
        for ( const std::string& f : { dir.file(), dir.backup() } )
            SetFileAttributesW(Wide(f).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(Replacing, TheBackupOfARestrictedFileIsAsRestricted)
{
    ConfigDir dir;
    const std::string damaged = Bytes(kOld) + Bytes("07");
    WriteFileBytes(dir.file(), damaged);
    const std::string fresh = Dacl(dir.file());
    ASSERT_TRUE(Restrict(dir.file()));
    const std::wstring file = Wide(dir.file());
    ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
    const std::string dacl = Dacl(dir.file());
    // Wine keeps no descriptor of its own, but it keeps whether anyone but the owner may read a file
    // (as its Unix mode), and that is the part told apart here.
    ASSERT_NE(dacl, fresh) << "this system keeps no access control lists of files: nothing to compare";

    StoredFile seen;
    GroupList groups;
    {
        LogCapture damage;
        groups = LoadGroups(&seen);
    }
    LogCapture log;
    ASSERT_TRUE(SaveGroups(Pointers(groups), &seen).ok()) << log.joined();
    ASSERT_EQ(log.messages.size(), 1u) << log.joined();
    EXPECT_TRUE(Contains(log.joined(), "its original content is kept as '" + dir.backup() + "'")) << log.joined();
    EXPECT_EQ(Hex(ReadFileBytes(dir.backup())), Hex(damaged));
    EXPECT_EQ(Dacl(dir.backup()), dacl);
    const DWORD attributes = GetFileAttributesW(Wide(dir.backup()).c_str());
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_HIDDEN) << attributes;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_SYSTEM) << attributes;
    EXPECT_EQ(StrayFiles(dir), std::vector<std::string>{});
}

// The file as a window read it, with one group changed since: what the next save writes is `mine`.
struct EditedFile
{
    EditedFile()
    {
        WriteFileBytes(dir.file(), old);
        groups = LoadGroups(&seen);
        groups[0]->ctrl = 9;
        mine = SerializeGroups(Pointers(groups));
    }

    bool Save() { return SaveGroups(Pointers(groups), &seen).ok(); }

    ConfigDir dir;
    const std::string old = Bytes(kOld);
    StoredFile seen;
    GroupList groups;
    std::string mine;
};

// The real ReplaceFileW, in the ways a file in use or a read-only one meets it, and what each must
// leave. ReplaceFileW opens the file it replaces for deleting, sharing reading, writing and deleting,
// and needs write access to it; Wine's does the same, and gives the same outcome in each case.
struct RealFailure
{
    const char* what;
    std::function<HANDLE(const ConfigDir&)> prepare; // returns a handle to close afterwards, or null
    bool saved; // the new content is in place; else the old one, untouched
};

TEST(Replacing, RealFailuresLeaveTheOldOrTheNewFileAndNothingOfOurs)
{
    const RealFailure cases[] = {
        { "the file held open without delete sharing: opening it for deleting is a sharing violation",
          [](const ConfigDir& d) {
              return CreateFileW(Wide(d.file()).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
          },
          false },
        { "the file held open with delete sharing: it may be renamed, and is replaced",
          [](const ConfigDir& d) {
              return CreateFileW(Wide(d.file()).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
          },
          true },
        { "a read-only file: no write access to it, so it is not replaced",
          [](const ConfigDir& d) {
              SetFileAttributesW(Wide(d.file()).c_str(), FILE_ATTRIBUTE_READONLY);
              return HANDLE(nullptr);
          },
          false },
    };
    for ( const RealFailure& c : cases )
    {
        SCOPED_TRACE(c.what);
        EditedFile f;
        const ConfigDir& dir = f.dir;
        const std::string &old = f.old, &mine = f.mine;
        HANDLE held = c.prepare(dir);
        const bool readOnly = GetFileAttributesW(Wide(dir.file()).c_str()) & FILE_ATTRIBUTE_READONLY;
        ASSERT_NE(held, INVALID_HANDLE_VALUE);

        LogCapture log;
        const bool saved = f.Save();
        if ( held )
            CloseHandle(held);
        EXPECT_EQ(saved, c.saved) << log.joined();
        EXPECT_EQ(Hex(ReadFileBytes(dir.file())), Hex(c.saved ? mine : old)) << log.joined();
        if ( readOnly )
        {
            EXPECT_TRUE(GetFileAttributesW(Wide(dir.file()).c_str()) & FILE_ATTRIBUTE_READONLY);
        }
        if ( c.saved )
        {
            EXPECT_TRUE(log.messages.empty()) << log.joined();
        }
        else
        {
            // Named once, and the system's words end without their full stop, which the line's own
            // parenthesis follows.
            EXPECT_TRUE(Contains(log.joined(), "configuration file '" + dir.file() + "' was not saved: can't replace it ("))
                << log.joined();
            EXPECT_EQ(Occurrences(log.joined(), dir.file() + "'"), 1u) << log.joined();
            EXPECT_FALSE(Contains(log.joined(), ".)")) << log.joined();
        }
        // Neither a temporary file nor the old one under another name, nor one of Wine's own.
        EXPECT_EQ(ListSaved(dir), std::vector<std::string>{ "ostrelfsp.conf" });
        SetFileAttributesW(Wide(dir.file()).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

TEST(Replacing, AMissingFolderIsAFailureThatCreatesNothing)
{
    ConfigDir dir;
    platform::SetConfigDirectory(dir.path() + "\\gone");
    LogCapture log;
    const LineGroup g;
    EXPECT_FALSE(SaveGroups({ &g }).ok());
    EXPECT_TRUE(Contains(log.joined(), "gone\\ostrelfsp.conf'")) << log.joined();
    EXPECT_TRUE(ListDirectory(dir.path()).empty());
    platform::SetConfigDirectory(dir.path());
}

// The failures the documentation lists, as a ReplaceFileW of the test's own leaves the files.
HANDLE g_held[2];

BOOL Rename(const wchar_t* from, const wchar_t* to)
{
    return MoveFileExW(from, to, 0);
}

struct Documented
{
    const char* what;
    platform::ReplaceFileFunction replace;
    bool saved;           // the new content is in place
    bool kept;            // ... or else the old one
    const char* logged;   // part of what the log says
};

TEST(Replacing, EveryDocumentedFailureKeepsAFileAtThePath)
{
    const Documented cases[] = {
        { "1175: the old file could not be deleted; both keep their names",
          [](const wchar_t*, const wchar_t*, const wchar_t*, unsigned long, void*, void*) -> int {
              SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
              return FALSE;
          },
          false, true, "can't replace it" },
        { "1176 as without a backup name: the old file is gone, the new one keeps its temporary name",
          [](const wchar_t* replaced, const wchar_t*, const wchar_t*, unsigned long, void*, void*) -> int {
              DeleteFileW(replaced);
              SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
              return FALSE;
          },
          true, false, "security settings" },
        { "1177: the old file is under the backup name, the new one could not move",
          [](const wchar_t* replaced, const wchar_t*, const wchar_t* backup, unsigned long, void*, void*) -> int {
              Rename(replaced, backup);
              SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
              return FALSE;
          },
          false, true, "can't replace it" },
        { "1177, and neither file can be moved back: both stay, and the log says where",
          [](const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup, unsigned long, void*,
             void*) -> int {
              Rename(replaced, backup);
              g_held[0] = CreateFileW(backup, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
              g_held[1] = CreateFileW(replacement, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
              SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
              return FALSE;
          },
          false, false, "the old file is" },
        { "no access: nothing moved",
          [](const wchar_t*, const wchar_t*, const wchar_t*, unsigned long, void*, void*) -> int {
              SetLastError(ERROR_ACCESS_DENIED);
              return FALSE;
          },
          false, true, "can't replace it" },
        { "a failure reported after the new file took the name",
          [](const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup, unsigned long, void*,
             void*) -> int {
              Rename(replaced, backup);
              Rename(replacement, replaced);
              SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
              return FALSE;
          },
          true, false, nullptr },
    };
    for ( const Documented& c : cases )
    {
        SCOPED_TRACE(c.what);
        EditedFile f;
        const ConfigDir& dir = f.dir;
        const std::string &old = f.old, &mine = f.mine;

        platform::SetReplaceFileForTest(c.replace);
        LogCapture log;
        const bool saved = f.Save();
        platform::SetReplaceFileForTest(nullptr);
        for ( HANDLE& h : g_held )
            if ( h && h != INVALID_HANDLE_VALUE )
            {
                CloseHandle(h);
                h = nullptr;
            }

        EXPECT_EQ(saved, c.saved) << log.joined();
        if ( c.logged )
        {
            EXPECT_TRUE(Contains(log.joined(), c.logged)) << log.joined();
        }
        else
        {
            EXPECT_TRUE(log.messages.empty()) << log.joined();
        }
        if ( c.saved || c.kept )
        {
            EXPECT_EQ(Hex(ReadFileBytes(dir.file())), Hex(c.saved ? mine : old));
            EXPECT_EQ(StrayFiles(dir), std::vector<std::string>{});
        }
        else
        {
            // Nothing is lost: the old content and the new one are both on disk, named in the log.
            ASSERT_FALSE(FileExists(dir.file()));
            const std::vector<std::string> stray = StrayFiles(dir);
            ASSERT_EQ(stray.size(), 2u);
            std::vector<std::string> contents;
            for ( const std::string& name : stray )
            {
                contents.push_back(ReadFileBytes(dir.path() + "\\" + name));
                EXPECT_TRUE(Contains(log.joined(), name)) << log.joined();
            }
            EXPECT_TRUE(contents == (std::vector<std::string>{ old, mine }) ||
                        contents == (std::vector<std::string>{ mine, old }));
        }
    }
}

// What ReplaceFileW is given, as the replacement stands at that moment.
struct AtReplace
{
    std::wstring replacement, backup;
    std::string dacl;
};
AtReplace g_atReplace;

bool EndsWithOurs(const std::wstring& name, const std::wstring& base, const wchar_t* ending)
{
    const std::wstring start = base + ending;
    return name.size() == start.size() + 8 && name.compare(0, start.size(), start) == 0 &&
           name.find_first_not_of(L"0123456789abcdef", start.size()) == std::wstring::npos;
}

// Until ReplaceFileW gives it the old file's access list, the new content is only as closed as the
// temporary file: never what the folder grants, which would let users read a restricted file's new
// content in that moment, and for good if the save died in it.
TEST(Replacing, TheNewContentIsAsRestrictedAsTheOldBeforeItTakesTheName)
{
    EditedFile f;
    const std::string fresh = Dacl(f.dir.file());
    ASSERT_TRUE(Restrict(f.dir.file()));
    const std::string dacl = Dacl(f.dir.file());
    ASSERT_NE(dacl, fresh) << "this system keeps no access control lists of files: nothing to compare";

    g_atReplace = AtReplace();
    platform::SetReplaceFileForTest([](const wchar_t* replaced, const wchar_t* replacement, const wchar_t* backup,
                                       unsigned long flags, void*, void*) -> int {
        g_atReplace = { replacement, backup, Dacl(wxString(replacement).utf8_string()) };
        return ReplaceFileW(replaced, replacement, backup, flags, nullptr, nullptr);
    });
    LogCapture log;
    const bool saved = f.Save();
    platform::SetReplaceFileForTest(nullptr);
    ASSERT_TRUE(saved) << log.joined();
    EXPECT_EQ(g_atReplace.dacl, dacl);
    EXPECT_EQ(Dacl(f.dir.file()), dacl);
    // Under names of ours alone, which a later save may take for a killed one's.
    const std::wstring file = Wide(f.dir.file());
    EXPECT_TRUE(EndsWithOurs(g_atReplace.replacement, file, L".tmp-revideved-")) << wxString(g_atReplace.replacement);
    EXPECT_TRUE(EndsWithOurs(g_atReplace.backup, file, L".old-revideved-")) << wxString(g_atReplace.backup);
    EXPECT_EQ(ReadFileBytes(f.dir.file()), f.mine);
    EXPECT_EQ(StrayFiles(f.dir), std::vector<std::string>{});
}

// A folder where the file belongs is no file to replace: what it holds stays where it is, and the
// save fails as on POSIX, where rename refuses it. Wine's ReplaceFileW would move it aside.
TEST(Replacing, AFolderInTheFilesPlaceIsNotReplaced)
{
    ConfigDir dir;
    ASSERT_TRUE(CreateDirectoryW(Wide(dir.file()).c_str(), nullptr));
    WriteFileBytes(dir.file() + "\\inside.txt", "kept");
    LogCapture log;
    StoredFile seen;
    EXPECT_TRUE(LoadGroups(&seen).empty());
    const LineGroup g;
    EXPECT_EQ(int(SaveGroups({ &g }, &seen).problem), int(SaveProblem::Write));
    EXPECT_TRUE(Contains(log.joined(), "a folder is in its place")) << log.joined();
    const DWORD attributes = GetFileAttributesW(Wide(dir.file()).c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(ReadFileBytes(dir.file() + "\\inside.txt"), "kept");
    EXPECT_EQ(ListSaved(dir), std::vector<std::string>{ "ostrelfsp.conf" });
}

// ---------------------------------------------------------------------------------------------
// Our writers take turns, through a lock file beside the configuration that the system unlocks
// with its holder's handle, however the holder ends.

const char kTwo[] = "01 00 00 00 05 00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 01 38 00 00";

std::wstring ThisProgram()
{
    wchar_t path[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
    return std::wstring(path, n);
}

// A program of ours started with its output into a file; ended, if it still runs, with the test.
struct Child
{
    PROCESS_INFORMATION pi = {};
    std::string err;

    bool Start(const std::wstring& command, const std::string& errFile)
    {
        SECURITY_ATTRIBUTES inherit = { sizeof inherit, nullptr, TRUE };
        HANDLE out = CreateFileW(Wide(errFile).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOW si = {};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdOutput = out;
        si.hStdError = out;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        std::wstring line = command;
        const bool started = CreateProcessW(nullptr, &line[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
        CloseHandle(out);
        return started;
    }

    DWORD Wait()
    {
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(pi.hProcess, &code);
        return code;
    }

    ~Child()
    {
        if ( pi.hProcess )
        {
            TerminateProcess(pi.hProcess, 9);
            WaitForSingleObject(pi.hProcess, INFINITE);
            CloseHandle(pi.hProcess);
            CloseHandle(pi.hThread);
        }
    }
};

// The lock is a file beside the configuration, which stays once a save has made it.
TEST(TakingTurns, TheLockFileStaysBesideTheFile)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOld));
    StoredFile seen;
    GroupList groups = LoadGroups(&seen);
    LogCapture log;
    EXPECT_TRUE(SaveGroups(Pointers(groups), &seen).ok()) << log.joined();
    EXPECT_EQ(ListDirectory(dir.path()), (std::vector<std::string>{ "ostrelfsp.conf", "ostrelfsp.conf.savelock" }));
}

// The access list as SDDL's names of those it grants something to, in its order.
std::vector<std::string> Granted(const std::string& path, bool* isProtected = nullptr)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    PACL dacl = nullptr;
    std::vector<std::string> granted;
    if ( GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                               &dacl, nullptr, &sd) != ERROR_SUCCESS )
        return { "(unreadable)" };
    if ( !dacl )
        granted.push_back("(no list: everyone)");
    for ( DWORD i = 0; dacl && i < dacl->AceCount; ++i )
    {
        ACE_HEADER* ace = nullptr;
        if ( GetAce(dacl, i, reinterpret_cast<void**>(&ace)) && ace->AceType == ACCESS_ALLOWED_ACE_TYPE )
        {
            LPWSTR text = nullptr;
            ConvertSidToStringSidW(&reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text);
            const std::wstring sid = text ? text : L"?";
            LocalFree(text);
            granted.push_back(sid == L"S-1-5-18" ? "SY" : sid == L"S-1-5-32-544" ? "BA" : sid == CurrentUserSid() ? "me"
                              : wxString(sid).utf8_string());
        }
    }
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if ( isProtected )
        *isProtected = GetSecurityDescriptorControl(sd, &control, &revision) && (control & SE_DACL_PROTECTED);
    LocalFree(sd);
    return granted;
}

// Wine keeps no access list of a file: it shows one made of the file's Unix mode, which names the
// system, the file's owner (this user) and, for what the others' bits allow, Everyone.
bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Only the system and the administrators may open the lock file at all: any user who could would
// be able to hold the lock, and no administrator's save would ever get it.
TEST(TakingTurns, TheLockFileIsForTheSystemAndTheAdministratorsAlone)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOld));
    platform::SaveLock lock;
    platform::SysError err;
    ASSERT_EQ(lock.Acquire(dir.file(), 0, err), platform::LockStatus::Held);
    bool isProtected = false;
    const std::vector<std::string> granted = Granted(dir.file() + ".savelock", &isProtected);
    if ( UnderWine() )
    {
        EXPECT_EQ(granted, (std::vector<std::string>{ "SY", "me" }));
    }
    else
    {
        EXPECT_EQ(granted, (std::vector<std::string>{ "SY", "BA" }));
        EXPECT_TRUE(isProtected);
    }
    // Its holder is written at its start, for a save that waits; the lock lies far beyond.
    EXPECT_EQ(ReadFileBytes(dir.file() + ".savelock"), std::to_string(GetCurrentProcessId()));
    // The lock file of earlier versions, which anyone could open, is never made again.
    EXPECT_FALSE(FileExists(dir.file() + ".lock"));
}

struct Planted
{
    const char* what;
    std::function<void(const std::string&)> plant;
    const char* why; // part of what err.detail says
};

// A lock file that others could open is never given another list (its owner could change it back at
// will): the save goes ahead without the lock, and says so in one warning.
TEST(TakingTurns, ALockFileThatOthersCouldOpenIsRefusedAndLeftAsItIs)
{
    const Planted cases[] = {
        { "made with what the folder grants, as the old lock file was",
          [](const std::string& lock) { WriteFileBytes(lock, ""); }, "S-1-1-0" },
        { "an access list that lets everyone read it",
          [](const std::string& lock) {
              WriteFileBytes(lock, "");
              PSECURITY_DESCRIPTOR sd = nullptr;
              ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;SY)(A;;FA;;;BA)(A;;FR;;;WD)",
                                                                   SDDL_REVISION_1, &sd, nullptr);
              SetFileSecurityW(Wide(lock).c_str(), DACL_SECURITY_INFORMATION, sd);
              LocalFree(sd);
          },
          "S-1-1-0" },
        { "read-only: not ours to write, however closed",
          [](const std::string& lock) {
              WriteFileBytes(lock, "");
              Restrict(lock);
              SetFileAttributesW(Wide(lock).c_str(), FILE_ATTRIBUTE_READONLY);
          },
          "read-only" },
    };
    for ( const Planted& c : cases )
    {
        SCOPED_TRACE(c.what);
        EditedFile f;
        const std::string lock = f.dir.file() + ".savelock";
        c.plant(lock);
        const std::string before = Dacl(lock);
        const DWORD attributes = GetFileAttributesW(Wide(lock).c_str());

        platform::SaveLock refused;
        platform::SysError err;
        EXPECT_EQ(refused.Acquire(f.dir.file(), 0, err), platform::LockStatus::Refused);
        EXPECT_EQ(err.path, lock);
        EXPECT_TRUE(Contains(err.detail, c.why)) << err.detail;

        LogCapture log;
        EXPECT_TRUE(f.Save()) << log.joined();
        EXPECT_EQ(ReadFileBytes(f.dir.file()), f.mine);
        ASSERT_EQ(log.messages.size(), 1u) << log.joined();
        EXPECT_TRUE(Contains(log.joined(), "'" + lock + "'")) << log.joined();
        EXPECT_EQ(Dacl(lock), before);
        EXPECT_EQ(GetFileAttributesW(Wide(lock).c_str()), attributes);
        EXPECT_EQ(ReadFileBytes(lock), "");
        SetFileAttributesW(Wide(lock).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// What a killed save leaves has a name of ours alone, of the file or of a backup; the next save,
// holding the lock, removes those and nothing else.
TEST(TakingTurns, ASaveRemovesWhatAKilledSaveLeftAndNothingElse)
{
    const char* const leftovers[] = {
        "ostrelfsp.conf.tmp-revideved-0123abcd",
        "ostrelfsp.conf.tmp-revideved-ffffffff", // read-only
        "ostrelfsp.conf.old-revideved-89abcdef",
        "ostrelfsp.conf.bak.tmp-revideved-00000000",
        "ostrelfsp.conf.bak.12.tmp-revideved-deadbeef",
    };
    const char* const others[] = {
        "ostrelfsp.conf.backup",
        "ostrelfsp.conf.bak",
        "ostrelfsp.conf.bak.3",
        "ostrelfsp.conf.lock",
        "ostrelfsp.conf.tmp",
        "ostrelfsp.conf.tmp-revideved-0123abc",
        "ostrelfsp.conf.tmp-revideved-0123abcde",
        "ostrelfsp.conf.tmp-revideved-4567ABCD", // not as we write them
        "ostrelfsp.conf.tmp-revideved-0123abcd.txt",
        "ostrelfsp.conf.tmp-other-01234567",
        "ostrelfsp.conf.bak.0.tmp-revideved-00000000",
        "ostrelfsp.conf.bak.x.tmp-revideved-00000000",
        "ostrelfsp.conf.backup.tmp-revideved-00000000",
        "ostrelfsp.conf.old-revideved-",
        "ostrelfsp.conf.0000123401ab.tmp",
        "other.conf.tmp-revideved-01234567",
        "xostrelfsp.conf.tmp-revideved-01234567",
    };
    for ( const bool bySave : { false, true } )
    {
        SCOPED_TRACE(bySave ? "by a save" : "by a lock that is held");
        EditedFile f;
        std::vector<std::string> kept = { "ostrelfsp.conf", "ostrelfsp.conf.savelock" };
        for ( const char* name : leftovers )
            WriteFileBytes(f.dir.path() + "\\" + name, "left");
        SetFileAttributesW(Wide(f.dir.path() + "\\" + leftovers[1]).c_str(), FILE_ATTRIBUTE_READONLY);
        for ( const char* name : others )
        {
            WriteFileBytes(f.dir.path() + "\\" + name, "theirs");
            kept.push_back(name);
        }
        // A folder of that name is nobody's temporary file.
        const std::string folder = f.dir.path() + "\\ostrelfsp.conf.tmp-revideved-12345678";
        ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
        kept.push_back("ostrelfsp.conf.tmp-revideved-12345678");
        std::sort(kept.begin(), kept.end());

        LogCapture log;
        if ( bySave )
        {
            EXPECT_TRUE(f.Save()) << log.joined();
            ASSERT_EQ(log.messages.size(), 1u) << log.joined();
            EXPECT_TRUE(Contains(log.joined(), "5 temporary files that an interrupted save left beside it were removed"))
                << log.joined();
        }
        else
        {
            // Only a lock that is held knows that nobody is writing them.
            platform::SaveLock lock;
            platform::SysError err;
            EXPECT_EQ(lock.RemoveLeftovers(), 0u);
            ASSERT_EQ(lock.Acquire(f.dir.file(), 0, err), platform::LockStatus::Held);
            EXPECT_EQ(lock.RemoveLeftovers(), std::size(leftovers));
        }
        std::vector<std::string> now = ListDirectory(f.dir.path());
        std::sort(now.begin(), now.end());
        EXPECT_EQ(now, kept);
        for ( const char* name : others )
            EXPECT_EQ(ReadFileBytes(f.dir.path() + "\\" + name), "theirs") << name;
        RemoveDirectoryW(Wide(folder).c_str());
    }
}

TEST(TakingTurns, EachBackupKeepsItsNameAndIsNeverWrittenOver)
{
    ConfigDir dir;
    const std::string theirs = FileWithNumber("9");
    WriteFileBytes(dir.file(), Bytes(kOld));
    StoredFile seen;
    GroupList groups = LoadGroups(&seen);
    groups[0]->ctrl = 9;
    WriteFileBytes(dir.backup(), Bytes(kTwo)); // kept before, of something else
    WriteFileBytes(dir.file(), theirs);        // someone else's, after the window read the file
    LogCapture log;
    const SaveResult saved = SaveGroups(Pointers(groups), &seen);
    ASSERT_TRUE(saved.ok()) << log.joined();
    EXPECT_EQ(saved.backup, dir.backup() + ".1");
    EXPECT_EQ(Hex(ReadFileBytes(dir.backup())), Hex(Bytes(kTwo)));
    EXPECT_EQ(Hex(ReadFileBytes(dir.backup() + ".1")), Hex(theirs));
    EXPECT_TRUE(Contains(log.joined(), dir.backup() + ".1'")) << log.joined();

    // A name taken by a file is never written over by a new one.
    platform::SysError err;
    std::vector<platform::SysError> lost;
    EXPECT_FALSE(platform::CreateFileContents(dir.backup(), "new", dir.file(), err, lost));
    EXPECT_TRUE(platform::IsExistsError(err.code)) << err.code;
    EXPECT_EQ(Hex(ReadFileBytes(dir.backup())), Hex(Bytes(kTwo)));
}

// Only a backup of the same size is read to compare its bytes; a folder at a name is passed over.
TEST(SaveKeepsOthersWork, ABackupOfTheSameSizeIsComparedAndAFolderPassedOver)
{
    ConfigDir dir;
    const std::string theirs = FileWithNumber("9"), other = FileWithNumber("8");
    ASSERT_EQ(theirs.size(), other.size());
    WriteFileBytes(dir.backup(), other);
    ASSERT_TRUE(CreateDirectoryW(Wide(dir.backup() + ".1").c_str(), nullptr));
    platform::EntryFacts facts;
    platform::SysError err;
    EXPECT_EQ(int(platform::LookAtEntry(dir.backup(), facts, err)), int(platform::EntryKind::File));
    EXPECT_EQ(facts.size, other.size());
    EXPECT_EQ(int(platform::LookAtEntry(dir.backup() + ".1", facts, err)), int(platform::EntryKind::Other));
    EXPECT_EQ(int(platform::LookAtEntry(dir.backup() + ".2", facts, err)), int(platform::EntryKind::Missing));

    for ( const char* expected : { ".bak.2", ".bak.2" } ) // the second time, the copy made the first
    {
        WriteFileBytes(dir.file(), Bytes(kOld));
        StoredFile seen;
        GroupList groups = LoadGroups(&seen);
        groups[0]->ctrl = 9;
        WriteFileBytes(dir.file(), theirs);
        LogCapture log;
        const SaveResult saved = SaveGroups(Pointers(groups), &seen);
        ASSERT_TRUE(saved.ok()) << log.joined();
        EXPECT_EQ(saved.backup, dir.file() + expected);
        EXPECT_EQ(Hex(ReadFileBytes(dir.file() + expected)), Hex(theirs));
    }
    EXPECT_EQ(Hex(ReadFileBytes(dir.backup())), Hex(other));
}

// Not a test of its own: the process that the next test starts and kills while it holds the lock.
TEST(TakingTurns, DISABLED_HoldTheLockUntilKilled)
{
    wchar_t value[MAX_PATH];
    ASSERT_NE(GetEnvironmentVariableW(L"REVIDEVED_HOLD_LOCK", value, MAX_PATH), 0u);
    const std::string path = wxString(value).utf8_string();
    platform::SaveLock lock;
    platform::SysError err;
    ASSERT_EQ(lock.Acquire(path, 0, err), platform::LockStatus::Held);
    WriteFileBytes(path + ".held", "");
    Sleep(INFINITE);
}

TEST(TakingTurns, AHolderThatDiedBlocksNobodyAndTheToolWaitsForALiveOne)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOld));
    const std::string doc = dir.path() + "\\doc.json";
    WriteFileBytes(doc, R"({"format": "revideved", "version": 1, "groups": [{"ctrl": 5, "lines": 1,
                          "clip": false, "outbound": "5", "inbound": []}]})");
    // The tool at the top of the build, two folders above the tests.
    std::wstring cli = ThisProgram();
    for ( int up = 0; up < 3; ++up )
        cli = cli.substr(0, cli.rfind(L'\\'));
    cli += L"\\revideved-cli.exe";
    const std::wstring import = L"\"" + cli + L"\" import \"" + Wide(doc) + L"\" --file \"" + Wide(dir.file()) + L"\"";

    {
        platform::SaveLock held;
        platform::SysError err;
        ASSERT_EQ(held.Acquire(dir.file(), 0, err), platform::LockStatus::Held);
        Child tool;
        ASSERT_TRUE(tool.Start(import, dir.path() + "\\busy.txt"));
        EXPECT_EQ(tool.Wait(), 3u);
        const std::string said = ReadFileBytes(dir.path() + "\\busy.txt");
        EXPECT_TRUE(Contains(said, "another program is saving it right now")) << said;
        EXPECT_EQ(ReadFileBytes(dir.file()), Bytes(kOld));
    }

    SetEnvironmentVariableW(L"REVIDEVED_HOLD_LOCK", Wide(dir.file()).c_str());
    Child holder;
    ASSERT_TRUE(holder.Start(L"\"" + ThisProgram() + L"\" --gtest_also_run_disabled_tests "
                             L"--gtest_filter=TakingTurns.DISABLED_HoldTheLockUntilKilled",
                             dir.path() + "\\holder.txt"));
    SetEnvironmentVariableW(L"REVIDEVED_HOLD_LOCK", nullptr);
    while ( !FileExists(dir.file() + ".held") )
    {
        ASSERT_EQ(WaitForSingleObject(holder.pi.hProcess, 10), DWORD(WAIT_TIMEOUT))
            << ReadFileBytes(dir.path() + "\\holder.txt");
    }
    platform::SaveLock meanwhile;
    platform::SysError err;
    EXPECT_EQ(meanwhile.Acquire(dir.file(), 0, err), platform::LockStatus::Busy);
    // Who holds it, from what the holder wrote into the lock file.
    EXPECT_EQ(meanwhile.Holder(), long(holder.pi.dwProcessId));
    TerminateProcess(holder.pi.hProcess, 9);
    holder.Wait();

    Child tool;
    ASSERT_TRUE(tool.Start(import, dir.path() + "\\after.txt"));
    EXPECT_EQ(tool.Wait(), 0u) << ReadFileBytes(dir.path() + "\\after.txt");
    EXPECT_EQ(Hex(ReadFileBytes(dir.file())),
              Hex(Bytes("01 00 00 00 05 00 00 00 05 00 00 00 01 00 00 00 00 00 00 00 01 35 00 00")));
}

#ifdef REVIDEVED_CLI_CONSOLE
// Not a test of its own: what test_cli runs in a console. Ctrl-C comes while the tool saves; the
// process goes on until the save is done, then the interruption ends it.
TEST(Interrupting, DISABLED_ASaveInProgressEndsBeforeTheProcess)
{
    wchar_t value[MAX_PATH];
    ASSERT_NE(GetEnvironmentVariableW(L"REVIDEVED_SAVE_DONE", value, MAX_PATH), 0u);
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode)) << "no console to interrupt";
    {
        const console::SaveInProgress saving;
        ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
        while ( console::InterruptionsWaiting() == 0 )
            Sleep(1);
        WriteFileBytes(wxString(value).utf8_string(), "the save went on"); // as its rename would
    }
    // Ended by the interruption, which no longer waits; never by this.
    WaitForSingleObject(GetCurrentProcess(), 60000);
    ADD_FAILURE() << "the interruption did not end the process once the save was done";
}
#endif

} // namespace
