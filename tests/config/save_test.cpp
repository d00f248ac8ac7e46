// What a save keeps of the file it replaces: its attributes, the target of its link, and any
// version that someone else wrote meanwhile; and what it refuses to replace.
#include "codepage.h"
#include "configfile.h"
#include "configformat.h"
#include "platform.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{

const char kOne[] = "01 00 00 00 05 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 01 37 00 00";
const char kTwo[] = "01 00 00 00 05 00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 01 38 00 00";

std::vector<const LineGroup*> Pointers(const GroupList& groups)
{
    std::vector<const LineGroup*> p;
    for ( const auto& g : groups )
        p.push_back(g.get());
    return p;
}

// ---------------------------------------------------------------------------------------------
// Someone else's version: another editor, a script or a package wrote the file while the window
// was open. Theirs is kept as .bak before ours replaces it, and the log says so.

struct Meddling
{
    const char* what;
    std::optional<std::string> before;                // the file as the window read it
    std::function<void(const ConfigDir&)> meddle;     // what someone else does meanwhile
    bool edit;                                        // whether the window changes a group
    std::optional<std::string> backup;                // what .bak must hold, if anything
    const char* warning;                              // part of the warning, or nullptr for none
};

TEST(SaveKeepsOthersWork, SomeoneElsesVersionGoesToBackupFirst)
{
    const std::string one = Bytes(kOne), two = Bytes(kTwo);
    const std::string damaged = Bytes("02 00 00 00");
    const Meddling cases[] = {
        { "nobody else wrote it", one, [](const ConfigDir&) {}, true, std::nullopt, nullptr },
        { "replaced by someone else", one,
          [&](const ConfigDir& d) { WriteFileBytes(d.file(), two); }, true, two, "someone else" },
        { "created by someone else where there was none", std::nullopt,
          [&](const ConfigDir& d) { WriteFileBytes(d.file(), two); }, true, two, "someone else" },
        { "removed by someone else", one, [](const ConfigDir& d) { unlink(d.file().c_str()); }, true,
          std::nullopt, "removed" },
        { "someone else wrote exactly what this save writes", one,
          [](const ConfigDir& d) {
              GroupList g = LoadGroups();
              g[0]->ctrl = 9;
              WriteFileBytes(d.file(), SerializeGroups(Pointers(g)));
          },
          true, std::nullopt, nullptr },
        { "someone else left it damaged", one,
          [&](const ConfigDir& d) { WriteFileBytes(d.file(), damaged); }, false, damaged,
          "someone else" },
    };
    for ( const Meddling& c : cases )
    {
        SCOPED_TRACE(c.what);
        ConfigDir dir;
        if ( c.before )
            WriteFileBytes(dir.file(), *c.before);
        StoredFile seen;
        GroupList groups = LoadGroups(&seen);
        if ( c.edit && !groups.empty() )
            groups[0]->ctrl = 9;
        c.meddle(dir);

        LogCapture log;
        EXPECT_TRUE(SaveGroups(Pointers(groups), &seen).ok()) << log.joined();
        EXPECT_EQ(ReadFileBytes(dir.file()), SerializeGroups(Pointers(groups)));
        if ( c.backup )
        {
            EXPECT_EQ(Hex(ReadFileBytes(dir.backup())), Hex(*c.backup));
        }
        else
        {
            EXPECT_FALSE(FileExists(dir.backup()));
        }
        if ( c.warning )
        {
            ASSERT_EQ(log.messages.size(), 1u) << log.joined();
            EXPECT_TRUE(Contains(log.joined(), c.warning)) << log.joined();
            EXPECT_TRUE(Contains(log.joined(), dir.file() + "'")) << log.joined();
            if ( c.backup )
            {
                EXPECT_TRUE(Contains(log.joined(), dir.backup())) << log.joined();
            }
        }
        else
        {
            EXPECT_TRUE(log.messages.empty()) << log.joined();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Backups keep their names: a version kept once is never overwritten by the next one, and one kept
// already is not written twice.

struct Kept
{
    const char* what;
    std::vector<std::pair<std::string, std::string>> present; // backups there before: name, bytes
    const char* taken;                                          // where the present version goes
};

TEST(SaveKeepsOthersWork, EachBackupKeepsItsNameAndItsContent)
{
    const std::string one = Bytes(kOne), two = Bytes(kTwo);
    const std::string theirs = Bytes("01 00 00 00 05 00 00 00 03 00 00 00 01 00 00 00 00 00 00 00 01 39 00 00");
    const Kept cases[] = {
        { "no backup yet", {}, ".bak" },
        { "another version kept before", { { ".bak", one } }, ".bak.1" },
        { "two kept before", { { ".bak", one }, { ".bak.1", two } }, ".bak.2" },
        { "the same version kept before", { { ".bak", theirs } }, ".bak" },
        { "the same version kept second", { { ".bak", one }, { ".bak.1", theirs } }, ".bak.1" },
        { "a folder where the first would go", { { ".bak", "" } }, ".bak.1" },
    };
    for ( const Kept& c : cases )
    {
        SCOPED_TRACE(c.what);
        ConfigDir dir;
        WriteFileBytes(dir.file(), one);
        StoredFile seen;
        GroupList groups = LoadGroups(&seen);
        groups[0]->ctrl = 9;
        for ( const auto& [name, bytes] : c.present )
        {
            if ( bytes.empty() )
            {
                ASSERT_EQ(mkdir((dir.file() + name).c_str(), 0755), 0);
            }
            else
            {
                WriteFileBytes(dir.file() + name, bytes);
            }
        }
        WriteFileBytes(dir.file(), theirs); // someone else's, after the window read the file

        LogCapture log;
        const SaveResult saved = SaveGroups(Pointers(groups), &seen);
        ASSERT_TRUE(saved.ok()) << log.joined();
        EXPECT_EQ(saved.backup, dir.file() + c.taken);
        EXPECT_EQ(Hex(ReadFileBytes(dir.file() + c.taken)), Hex(theirs));
        for ( const auto& [name, bytes] : c.present )
        {
            if ( !bytes.empty() )
            {
                EXPECT_EQ(Hex(ReadFileBytes(dir.file() + name)), Hex(bytes)) << name;
            }
        }
        ASSERT_EQ(log.messages.size(), 1u) << log.joined();
        EXPECT_TRUE(Contains(log.joined(), "'" + dir.file() + c.taken + "'")) << log.joined();
        // Nothing else appeared: the file, the backups, the one taken.
        size_t expected = 1 + c.present.size();
        if ( std::none_of(c.present.begin(), c.present.end(), [&](const auto& p) { return p.first == c.taken; }) )
            ++expected;
        EXPECT_EQ(ListSaved(dir).size(), expected);
    }
}

// A window saves more than once (a failed close, then another): what it wrote is what it has seen.
TEST(SaveKeepsOthersWork, TheNextSaveTakesTheFileItWroteForItsOwn)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOne));
    StoredFile seen;
    GroupList groups = LoadGroups(&seen);
    LogCapture log;
    for ( int ctrl : { 9, 10 } )
    {
        groups[0]->ctrl = ctrl;
        ASSERT_TRUE(SaveGroups(Pointers(groups), &seen).ok()) << log.joined();
        EXPECT_TRUE(seen.present);
        EXPECT_EQ(Hex(seen.bytes), Hex(SerializeGroups(Pointers(groups))));
    }
    EXPECT_EQ(ListSaved(dir).size(), 1u);
    EXPECT_TRUE(log.messages.empty()) << log.joined();
}

// What stands at a backup's name, as a save looks at it: only nothing at all is free, and a link
// there is the link, never what it names.
TEST(SaveKeepsOthersWork, ABackupsNameIsLookedAtAsItStands)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOne));
    const std::string elsewhere = dir.path() + "/elsewhere";
    ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
    WriteFileBytes(elsewhere + "/same", Bytes(kOne));
    struct Entry
    {
        const char* what;
        std::function<void(const std::string&)> make;
        platform::EntryKind kind;
    };
    const Entry cases[] = {
        { "nothing", [](const std::string&) {}, platform::EntryKind::Missing },
        { "a file", [](const std::string& at) { WriteFileBytes(at, Bytes(kOne)); }, platform::EntryKind::File },
        { "a link to nothing",
          [&](const std::string& at) { ASSERT_EQ(symlink((elsewhere + "/zz-x").c_str(), at.c_str()), 0); },
          platform::EntryKind::Other },
        { "a link to a file", [&](const std::string& at) { ASSERT_EQ(symlink((elsewhere + "/same").c_str(), at.c_str()), 0); },
          platform::EntryKind::Other },
        { "a folder", [](const std::string& at) { ASSERT_EQ(mkdir(at.c_str(), 0700), 0); }, platform::EntryKind::Other },
    };
    int n = 0;
    for ( const Entry& c : cases )
    {
        SCOPED_TRACE(c.what);
        const std::string at = dir.backup() + "." + std::to_string(++n);
        c.make(at);
        platform::EntryFacts facts;
        platform::SysError err;
        EXPECT_EQ(int(platform::LookAtEntry(at, facts, err)), int(c.kind));
        if ( c.kind == platform::EntryKind::File )
        {
            EXPECT_EQ(facts.size, Bytes(kOne).size());
            EXPECT_TRUE(facts.own);
        }
        // A new file goes only where nothing stands; through a link, never.
        std::vector<platform::SysError> lost;
        const bool made = platform::CreateFileContents(at, "new", dir.file(), err, lost);
        EXPECT_EQ(made, c.kind == platform::EntryKind::Missing);
        if ( !made )
        {
            EXPECT_TRUE(platform::IsExistsError(err.code)) << err.code;
        }
    }
    EXPECT_NE(access((elsewhere + "/zz-x").c_str(), F_OK), 0);
    EXPECT_EQ(Hex(ReadFileBytes(elsewhere + "/same")), Hex(Bytes(kOne)));
}

TEST(SaveKeepsOthersWork, TheDamagedOriginalIsNamedWhenItIsKept)
{
    ConfigDir dir;
    const std::string damaged = Bytes(kOne) + Bytes("01");
    WriteFileBytes(dir.file(), damaged);
    StoredFile seen;
    GroupList groups;
    {
        LogCapture log;
        groups = LoadGroups(&seen);
        ASSERT_EQ(log.messages.size(), 1u);
        // Which name it will have is known only when it is kept.
        EXPECT_FALSE(Contains(log.joined(), ".bak")) << log.joined();
    }
    WriteFileBytes(dir.backup(), Bytes(kTwo)); // an older backup, of something else
    LogCapture log;
    const SaveResult saved = SaveGroups(Pointers(groups), &seen);
    ASSERT_TRUE(saved.ok()) << log.joined();
    EXPECT_TRUE(saved.keptDamaged);
    EXPECT_EQ(Hex(ReadFileBytes(dir.backup() + ".1")), Hex(damaged));
    EXPECT_EQ(Hex(ReadFileBytes(dir.backup())), Hex(Bytes(kTwo)));
    ASSERT_EQ(log.messages.size(), 1u) << log.joined();
    EXPECT_TRUE(Contains(log.joined(), "damaged")) << log.joined();
    EXPECT_TRUE(Contains(log.joined(), "'" + dir.backup() + ".1'")) << log.joined();
}

// ---------------------------------------------------------------------------------------------
// Our writers take turns (a save that finds the lock held: config_test.cpp). On POSIX the lock is
// on a file beside the one that links reach, held by one descriptor even within one process, and
// dies with its holder.

TEST(SaveTakesTurns, ThroughALinkTheLockIsTheOneOfTheFolderItReaches)
{
    ConfigDir dir, other;
    WriteFileBytes(dir.file(), Bytes(kOne));
    ASSERT_EQ(symlink(dir.file().c_str(), other.file().c_str()), 0);
    platform::SaveLock first, second;
    platform::SysError err;
    ASSERT_EQ(first.Acquire(dir.file(), 0, err), platform::LockStatus::Held);
    EXPECT_EQ(second.Acquire(other.file(), 0, err), platform::LockStatus::Busy);
}

TEST(SaveTakesTurns, ALockIsFreeAgainOnceItsHolderIsGone)
{
    ConfigDir dir;
    platform::SysError err;
    {
        platform::SaveLock first;
        ASSERT_EQ(first.Acquire(dir.file(), 0, err), platform::LockStatus::Held);
    }
    platform::SaveLock again;
    EXPECT_EQ(again.Acquire(dir.file(), 0, err), platform::LockStatus::Held);
    // A folder that is not there has no lock to take: the save says why it cannot write.
    platform::SaveLock nowhere;
    EXPECT_EQ(nowhere.Acquire(dir.path() + "/missing/ostrelfsp.conf", 0, err), platform::LockStatus::Unreached);
}

#ifndef _WIN32
// A save killed before its rename (SIGKILL: the others wait for it) leaves its temporary file; the
// next save, the editor's as the tool's, holds the lock and so knows that nobody is writing one.
TEST(SaveTakesTurns, TheNextSaveRemovesWhatAKilledOneLeftAndNothingElse)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOne));
    const std::vector<std::string> left = { ".ostrelfsp.conf.tmp-revideved-aB3dE9", ".ostrelfsp.conf.bak.tmp-revideved-000000",
                                            ".ostrelfsp.conf.bak.12.tmp-revideved-zzzzzz" };
    const std::vector<std::string> own = { "ostrelfsp.conf.backup", ".ostrelfsp.conf.tmp-revideved-aB3dE",
                                           "ostrelfsp.conf.tmp-revideved-aB3dE9", ".ostrelfsp.conf.bak.x.tmp-revideved-aB3dE9",
                                           ".ostrelfsp.conf.tmp-revideved-aB3dE9~" };
    for ( const std::string& name : left )
        WriteFileBytes(dir.path() + "/" + name, "half");
    for ( const std::string& name : own )
        WriteFileBytes(dir.path() + "/" + name, "mine");
    // Only a lock that is held knows that nobody is writing them.
    platform::SaveLock notHeld;
    EXPECT_EQ(notHeld.RemoveLeftovers(), 0u);
    EXPECT_EQ(ListSaved(dir).size(), 1 + left.size() + own.size());

    LogCapture log;
    const LineGroup g;
    EXPECT_TRUE(SaveGroups({ &g }).ok()) << log.joined();
    ASSERT_EQ(log.messages.size(), 1u) << log.joined();
    EXPECT_TRUE(Contains(log.joined(), "3 temporary files that an interrupted save left beside it were removed"))
        << log.joined();
    std::vector<std::string> expected = own;
    expected.push_back("ostrelfsp.conf");
    std::vector<std::string> now = ListSaved(dir);
    std::sort(expected.begin(), expected.end());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, expected);
}
#endif

// ---------------------------------------------------------------------------------------------
// The file's own attributes.

TEST(SaveKeepsAttributes, BackupOfADamagedFileTakesTheOriginalsModeOwnerAndGroup)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes("02 00 00 00"));
    ASSERT_EQ(chmod(dir.file().c_str(), 0600), 0);
    const bool root = geteuid() == 0;
    if ( root )
    {
        ASSERT_EQ(chown(dir.file().c_str(), 65534, 65534), 0);
    }
    {
        LogCapture quiet;
        GroupList groups = LoadGroups();
        ASSERT_TRUE(SaveGroups(Pointers(groups)).ok()) << quiet.joined();
    }
    for ( const std::string& path : { dir.backup(), dir.file() } )
    {
        SCOPED_TRACE(path);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        if ( root )
        {
            EXPECT_EQ(st.st_uid, 65534u);
            EXPECT_EQ(st.st_gid, 65534u);
        }
    }
}

// An access control list as the kernel stores it: version 2, then (tag, permissions, id) entries.
// Owner rw, user 1234 r, owning group r, mask r, others nothing.
const char kAcl[] =
    "02 00 00 00  01 00 06 00 FF FF FF FF  02 00 04 00 D2 04 00 00  04 00 04 00 FF FF FF FF"
    "  10 00 04 00 FF FF FF FF  20 00 00 00 FF FF FF FF";

std::string Attribute(const std::string& path, const char* name)
{
    char buf[256];
    const ssize_t n = getxattr(path.c_str(), name, buf, sizeof buf);
    return n < 0 ? std::string("(none)") : std::string(buf, size_t(n));
}

TEST(SaveKeepsAttributes, AccessControlListAndExtendedAttributesStay)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOne));
    const std::string acl = Bytes(kAcl);
    if ( setxattr(dir.file().c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0 ||
         setxattr(dir.file().c_str(), "user.revideved.note", "kept", 4, 0) != 0 )
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs or extended attributes";

    LogCapture log;
    GroupList groups = LoadGroups();
    groups[0]->lines = 3;
    ASSERT_TRUE(SaveGroups(Pointers(groups)).ok()) << log.joined();
    EXPECT_TRUE(log.messages.empty()) << log.joined();
    EXPECT_EQ(LoadGroups()[0]->lines, 3);
    EXPECT_EQ(Hex(Attribute(dir.file(), "system.posix_acl_access")), Hex(acl));
    EXPECT_EQ(Attribute(dir.file(), "user.revideved.note"), "kept");
}

TEST(SaveKeepsAttributes, AnOwnerThatCannotBeKeptIsSaidInTheLog)
{
    if ( geteuid() != 0 )
        GTEST_SKIP() << "needs root, to make a file that another user cannot give back";
    ConfigDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    WriteFileBytes(dir.file(), Bytes(kOne)); // root's, 0644
    const int status = InChild([&] {
        BecomeNobody();
        LogCapture log;
        GroupList groups = LoadGroups();
        const bool saved = SaveGroups(Pointers(groups)).ok();
        const std::string said = log.joined();
        _exit(!saved ? 1 : !Contains(said, "owner") || !Contains(said, dir.file()) ? 2 : 0);
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Hex(ReadFileBytes(dir.file())), Hex(Bytes(kOne)));
}

// ---------------------------------------------------------------------------------------------
// A symbolic link stays a link: its target is what gets replaced, in the target's own folder.

struct LinkCase
{
    const char* what;
    const char* link;     // where ostrelfsp.conf points; "OTHER" stands for another folder
    const char* second;   // a second link on the way, named "hop" in the configuration folder
    const char* target;   // the file that ends up replaced
    bool targetExists;
};

TEST(SaveKeepsAttributes, ALinkedFileIsReplacedThroughItsLink)
{
    const LinkCase cases[] = {
        { "relative link in the same folder", "real.conf", nullptr, "CONF/real.conf", true },
        { "absolute link to another folder", "OTHER/real.conf", nullptr, "OTHER/real.conf", true },
        { "a chain of two links", "hop", "OTHER/real.conf", "OTHER/real.conf", true },
        { "a link to a file not yet there", "OTHER/new.conf", nullptr, "OTHER/new.conf", false },
    };
    for ( const LinkCase& c : cases )
    {
        SCOPED_TRACE(c.what);
        ConfigDir dir;
        const std::string other = dir.path() + "/other";
        ASSERT_EQ(mkdir(other.c_str(), 0755), 0);
        auto place = [&](std::string s) {
            for ( const char* from : { "OTHER", "CONF" } )
                if ( s.rfind(from, 0) == 0 )
                    s = (from[0] == 'O' ? other : dir.path()) + s.substr(std::strlen(from));
            return s;
        };
        const std::string target = place(c.target);
        if ( c.targetExists )
        {
            WriteFileBytes(target, Bytes(kOne));
            ASSERT_EQ(chmod(target.c_str(), 0600), 0);
        }
        ASSERT_EQ(symlink(place(c.link).c_str(), dir.file().c_str()), 0);
        if ( c.second )
        {
            ASSERT_EQ(symlink(place(c.second).c_str(), (dir.path() + "/hop").c_str()), 0);
        }

        LogCapture log;
        GroupList groups = LoadGroups();
        LineGroup added;
        std::vector<const LineGroup*> all = Pointers(groups);
        all.push_back(&added);
        ASSERT_TRUE(SaveGroups(all).ok()) << log.joined();

        struct stat st;
        ASSERT_EQ(lstat(dir.file().c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ReadFileBytes(target), SerializeGroups(all));
        ASSERT_EQ(stat(target.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.targetExists ? 0600u : 0644u & ~0022u);
        // Nothing left behind, neither beside the link nor beside the target.
        for ( const std::string& folder : { dir.path(), other } )
            for ( const std::string& name : ListDirectory(folder) )
                if ( name.compare(0, 1, ".") != 0 || name.find(".lock") != name.size() - 5 ) // the lock stays
                {
                    EXPECT_EQ(name.find(".conf."), std::string::npos) << folder << "/" << name;
                }
    }
}

// ---------------------------------------------------------------------------------------------
// What cannot be looked at, or is far too large, is neither taken for "no file" nor replaced.

struct Unreadable
{
    const char* what;
    // Makes it; false when this user cannot, and the case is left out.
    std::function<bool(const ConfigDir&)> make;
    SaveProblem problem; // of a save that was not told what the window read
    const char* said;    // part of the message, beside the file's name
};

TEST(SaveRefuses, WhatCannotBeReadIsNeverTakenForNoFileNorReplaced)
{
    const Unreadable cases[] = {
        { "a loop of links",
          [](const ConfigDir& d) {
              return symlink("loop", d.file().c_str()) == 0 &&
                     symlink("ostrelfsp.conf", (d.path() + "/loop").c_str()) == 0;
          },
          SaveProblem::Unreadable, "symbolic links" },
        { "a file larger than any configuration",
          [](const ConfigDir& d) {
              WriteFileBytes(d.file(), Bytes(kOne));
              return truncate(d.file().c_str(), off_t(platform::kMaxFileBytes + 1)) == 0;
          },
          SaveProblem::TooLarge, "64 MiB" },
        // Opening one for reading blocks until a writer comes: it must not even be opened.
        { "a named pipe",
          [](const ConfigDir& d) { return mkfifo(d.file().c_str(), 0644) == 0; },
          SaveProblem::Unreadable, "is a named pipe" },
        // A copy of /dev/null: replaced by a file, whatever reads the device would break.
        { "a character device",
          [](const ConfigDir& d) { return mknod(d.file().c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
          SaveProblem::Unreadable, "is a character device" },
    };
    for ( const Unreadable& c : cases )
    {
        SCOPED_TRACE(c.what);
        ConfigDir dir;
        if ( !c.make(dir) )
        {
            EXPECT_NE(geteuid(), 0u) << "root can make every case";
            continue;
        }
        const std::vector<std::string> before = ListSaved(dir);
        struct stat was;
        ASSERT_EQ(lstat(dir.file().c_str(), &was), 0);

        LogCapture log;
        StoredFile seen;
        EXPECT_TRUE(LoadGroups(&seen).empty());
        ASSERT_EQ(log.messages.size(), 1u) << log.joined();
        EXPECT_TRUE(Contains(log.joined(), dir.file())) << log.joined();
        EXPECT_TRUE(Contains(log.joined(), c.said)) << log.joined();
        // Named once: the reason that follows says "it".
        EXPECT_EQ(Occurrences(log.joined(), dir.file() + "'"), 1u) << log.joined();
        log.messages.clear();

        // The window that read nothing, and a save that reads the file itself.
        const LineGroup g;
        EXPECT_EQ(int(SaveGroups({ &g }, &seen).problem), int(SaveProblem::UnreadableAtStart));
        EXPECT_EQ(int(SaveGroups({ &g }).problem), int(c.problem));
        ASSERT_EQ(log.messages.size(), 2u) << log.joined();
        for ( const wxString& m : log.messages )
        {
            EXPECT_TRUE(Contains(m.utf8_string(), dir.file() + "' was not saved")) << m;
        }
        EXPECT_TRUE(Contains(log.messages[1].utf8_string(), c.said)) << log.joined();

        EXPECT_EQ(ListSaved(dir), before);
        struct stat now;
        ASSERT_EQ(lstat(dir.file().c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_mode, was.st_mode);
        EXPECT_EQ(now.st_size, was.st_size);
    }
}

// A window that could not read the file at first does not replace it later, even once the cause
// is gone: what it shows was never the file's content.
TEST(SaveRefuses, AFileMendedAfterItWasReadIsStillNotReplaced)
{
    ConfigDir dir;
    const std::string loop = dir.path() + "/loop";
    ASSERT_EQ(symlink("loop", dir.file().c_str()), 0);
    ASSERT_EQ(symlink("ostrelfsp.conf", loop.c_str()), 0);
    LogCapture log;
    StoredFile seen;
    GroupList groups = LoadGroups(&seen);
    ASSERT_TRUE(groups.empty());

    ASSERT_EQ(unlink(dir.file().c_str()), 0);
    ASSERT_EQ(unlink(loop.c_str()), 0);
    WriteFileBytes(dir.file(), Bytes(kOne));
    const LineGroup g;
    EXPECT_EQ(int(SaveGroups({ &g }, &seen).problem), int(SaveProblem::UnreadableAtStart));
    EXPECT_EQ(Hex(ReadFileBytes(dir.file())), Hex(Bytes(kOne)));
    EXPECT_FALSE(FileExists(dir.backup()));
}

// The reader takes nothing above its bound, so no save may write more: the file could never be
// opened again, by the window or the provider's tools.
TEST(SaveRefuses, GroupsThatMakeAFileLargerThanTheReaderTakesAreNotWritten)
{
    ConfigDir dir;
    WriteFileBytes(dir.file(), Bytes(kOne));
    LineGroup big;
    for ( size_t i = 0; i < kMaxInboundNumbers; ++i )
        big.inbound.Add(wxString(kMaxNumberBytes, '7'));
    // 1,028 of them: the smallest count whose file passes 64 MiB.
    const std::vector<const LineGroup*> groups(1028, &big);
    const std::string size = std::to_string(SerializeGroups(groups).size()) + " bytes";

    LogCapture log;
    StoredFile seen;
    LoadGroups(&seen);
    const SaveResult result = SaveGroups(groups, &seen);
    EXPECT_EQ(int(result.problem), int(SaveProblem::TooLargeToWrite));
    ASSERT_EQ(log.messages.size(), 1u) << log.joined();
    EXPECT_TRUE(Contains(log.joined(), dir.file())) << log.joined();
    EXPECT_TRUE(Contains(log.joined(), size)) << log.joined();
    EXPECT_EQ(Hex(ReadFileBytes(dir.file())), Hex(Bytes(kOne)));
    EXPECT_EQ(ListDirectory(dir.path()), std::vector<std::string>{ "ostrelfsp.conf" });

    // One group fewer fits, and is read back whole.
    const std::vector<const LineGroup*> fewer(1027, &big);
    ASSERT_LE(SerializeGroups(fewer).size(), platform::kMaxFileBytes);
    EXPECT_TRUE(SaveGroups(fewer, &seen).ok()) << log.joined();
    EXPECT_EQ(LoadGroups().size(), 1027u);
}

// ---------------------------------------------------------------------------------------------
// A link is followed only where nobody but root and this user can change the way: otherwise
// whoever can might point it at any file, and a save as root would replace or create it.

struct ExposedLink
{
    const char* what;
    // Builds the case in `d`: where the configuration's link stands, and what it points at.
    std::function<void(const std::string& d, std::string& linkFolder, std::string& target)> make;
    const char* why; // part of the message
};

void MustDo(int result, const char* what)
{
    if ( result != 0 )
        FAIL() << what << ": " << std::strerror(errno);
}

TEST(SaveRefuses, ALinkThatSomeoneElseCanChangeIsNotFollowed)
{
    if ( geteuid() != 0 )
        GTEST_SKIP() << "needs root, to give folders and links to another user";
    const uid_t nobody = 65534;
    const ExposedLink cases[] = {
        { "the link in a folder that another user owns, to a new file in a root-only folder",
          [&](const std::string& d, std::string& folder, std::string& target) {
              folder = d + "/users";
              target = d + "/secret/ostrelfsp.conf";
              MustDo(mkdir(folder.c_str(), 0755) | chown(folder.c_str(), nobody, nobody), "users");
              MustDo(mkdir((d + "/secret").c_str(), 0700), "secret");
          },
          "belongs to user 'nobody'" },
        { "the same, to a folder that is not there (yet)",
          [&](const std::string& d, std::string& folder, std::string& target) {
              folder = d + "/users";
              target = d + "/none/ostrelfsp.conf";
              MustDo(mkdir(folder.c_str(), 0755) | chown(folder.c_str(), nobody, nobody), "users");
          },
          "belongs to user 'nobody'" },
        { "a folder on the way to the target that another user owns",
          [&](const std::string& d, std::string& folder, std::string& target) {
              folder = d;
              target = d + "/users/real.conf";
              MustDo(mkdir((d + "/users").c_str(), 0755) | chown((d + "/users").c_str(), nobody, nobody), "users");
              WriteFileBytes(target, Bytes(kOne));
          },
          "folder '" },
        { "the target's folder writable by a group",
          [&](const std::string& d, std::string& folder, std::string& target) {
              folder = d;
              target = d + "/shared/real.conf";
              MustDo(mkdir((d + "/shared").c_str(), 0775) | chown((d + "/shared").c_str(), 0, nobody) |
                         chmod((d + "/shared").c_str(), 0775), "shared");
              WriteFileBytes(target, Bytes(kOne));
          },
          "may write to folder" },
        { "another user's link in a shared folder with the sticky bit",
          [&](const std::string& d, std::string& folder, std::string& target) {
              folder = d + "/tmp";
              target = d + "/real.conf";
              MustDo(mkdir(folder.c_str(), 0777) | chmod(folder.c_str(), 01777), "tmp");
              WriteFileBytes(target, Bytes(kOne));
          },
          "in the shared folder" },
    };
    for ( const ExposedLink& c : cases )
    {
        SCOPED_TRACE(c.what);
        ConfigDir dir;
        std::string folder, target;
        c.make(dir.path(), folder, target);
        const std::string link = folder + "/ostrelfsp.conf";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        if ( Contains(c.what, "another user's link") )
        {
            ASSERT_EQ(lchown(link.c_str(), nobody, nobody), 0);
        }
        const bool targetThere = FileExists(target);
        const std::vector<std::string> inFolder = ListDirectory(folder);
        platform::SetConfigDirectory(folder);

        LogCapture log;
        StoredFile seen;
        EXPECT_TRUE(LoadGroups(&seen).empty());
        ASSERT_EQ(log.messages.size(), 1u) << log.joined();
        EXPECT_TRUE(Contains(log.joined(), "the link '" + link + "' is not followed")) << log.joined();
        EXPECT_TRUE(Contains(log.joined(), c.why)) << log.joined();

        const LineGroup g;
        EXPECT_EQ(int(SaveGroups({ &g }).problem), int(SaveProblem::Unreadable)) << log.joined();
        EXPECT_EQ(FileExists(target), targetThere);
        if ( targetThere )
        {
            EXPECT_EQ(Hex(ReadFileBytes(target)), Hex(Bytes(kOne)));
        }
        struct stat st;
        ASSERT_EQ(lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(ListDirectory(folder), inFolder);
    }
}

// The same shared folder, with root's own link in it, and a link that the administrator made in
// a root-only folder: both are followed as before.
TEST(SaveKeepsAttributes, ALinkOnlyRootCanChangeIsFollowedInASharedFolderToo)
{
    if ( geteuid() != 0 )
        GTEST_SKIP() << "a shared folder's entry is trusted when it is this user's: root's here";
    ConfigDir dir;
    const std::string shared = dir.path() + "/tmp";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string target = dir.path() + "/real.conf";
    WriteFileBytes(target, Bytes(kOne));
    ASSERT_EQ(symlink(target.c_str(), (shared + "/ostrelfsp.conf").c_str()), 0);
    platform::SetConfigDirectory(shared);

    LogCapture log;
    GroupList groups = LoadGroups();
    ASSERT_EQ(groups.size(), 1u) << log.joined();
    groups[0]->lines = 7;
    ASSERT_TRUE(SaveGroups(Pointers(groups)).ok()) << log.joined();
    EXPECT_EQ(ReadFileBytes(target), SerializeGroups(Pointers(groups)));
    EXPECT_TRUE(log.messages.empty()) << log.joined();
}

TEST(SaveRefuses, AFolderOnTheWayThatCannotBeSearchedIsNotAMissingFile)
{
    if ( geteuid() != 0 )
        GTEST_SKIP() << "needs root, to take the right to search a folder from another user";
    ConfigDir outer;
    const std::string inner = outer.path() + "/locked";
    ASSERT_EQ(mkdir(inner.c_str(), 0700), 0);
    WriteFileBytes(inner + "/ostrelfsp.conf", Bytes(kOne));
    ASSERT_EQ(chmod(outer.path().c_str(), 0777), 0);
    platform::SetConfigDirectory(inner);
    const int status = InChild([&] {
        BecomeNobody();
        LogCapture log;
        if ( !LoadGroups().empty() || log.messages.empty() )
            _exit(1);
        const LineGroup g;
        _exit(SaveGroups({ &g }).problem == SaveProblem::Unreadable ? 0 : 2);
    });
    platform::SetConfigDirectory(outer.path());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(Hex(ReadFileBytes(inner + "/ostrelfsp.conf")), Hex(Bytes(kOne)));
}

} // namespace
