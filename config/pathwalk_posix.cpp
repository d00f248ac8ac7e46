// The walk on POSIX systems, apart from reading and replacing: which links may be followed.
#include "pathwalk_posix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

// Only "there is no such file" is missing; a folder in its place counts as no file too. Anything
// else (no permission on the way, an I/O error, a loop of links) means a file may be there.
static bool DoesNotExist(int code)
{
    return code == ENOENT || code == ENOTDIR;
}

// ---------------------------------------------------------------------------------------------
// Following a path one name at a time, holding each folder open, so that what was checked is
// what gets used: a link is followed only where nobody but root and this user can change the way.

static bool Trusted(uid_t uid)
{
    return uid == 0 || uid == geteuid();
}

// Falls back to the number when the lookup fails or finds nobody: getpwuid_r can return 0 and
// still leave `found` null, so both are tested.
static std::string UserName(uid_t uid)
{
    char buf[4096];
    struct passwd pw, *found = nullptr;
    if ( getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found )
        return found->pw_name;
    return std::to_string(uid);
}

static std::string GroupName(gid_t gid)
{
    char buf[4096];
    struct group gr, *found = nullptr;
    if ( getgrgid_r(gid, &gr, buf, sizeof buf, &found) == 0 && found )
        return found->gr_name;
    return std::to_string(gid);
}

// Works on the text alone, which is enough for w.dirPath because no link is left in it. "/a/b"
// gives "/a", "/a" gives "/", and "/" stays "/", just as ".." at the root stays there.
static std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if ( slash == std::string::npos )
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Drops empty parts and ".", so "/a//./b/" gives a, b. ".." is kept, since only the walk knows
// which folder it leaves. `front` puts a link's target ahead of the names still to be walked.
static void SplitInto(const std::string& path, std::deque<std::string>& names, bool front)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while ( at <= path.size() )
    {
        // With no slash left, min turns npos into the size: the rest becomes the last part, and
        // `at` passes the end and stops the loop.
        const size_t slash = std::min(path.find('/', at), path.size());
        const std::string part = path.substr(at, slash - at);
        if ( !part.empty() && part != "." )
            parts.push_back(part);
        at = slash + 1;
    }
    if ( front )
        names.insert(names.begin(), parts.begin(), parts.end());
    else
        names.insert(names.end(), parts.begin(), parts.end());
}

static Exposure WhoElseCanChange(const std::string& folder, const struct stat& dir,
                                 const std::string& name, const struct stat* entry)
{
    // The owner comes first, whatever the mode says: an owner can grant themselves write access at
    // any time.
    if ( !Trusted(dir.st_uid) )
    {
        const std::string user = UserName(dir.st_uid);
        return { "folder '" + folder + "' belongs to user '" + user + "'", Reason::FolderOwner, { folder, user } };
    }
    if ( !(dir.st_mode & (S_IWGRP | S_IWOTH)) )
        return {};
    // The sticky bit protects only an entry that exists. For a missing name (`entry` null) anyone
    // who may write to the folder can create it first, so the checks below still apply.
    if ( (dir.st_mode & S_ISVTX) && entry )
    {
        if ( Trusted(entry->st_uid) )
            return {};
        const std::string path = Join(folder, name), user = UserName(entry->st_uid);
        return { "'" + path + "' belongs to user '" + user + "' in the shared folder '" + folder + "'",
                 Reason::SharedEntryOwner, { path, user, folder } };
    }
    if ( dir.st_mode & S_IWOTH )
        return { "everyone may write to folder '" + folder + "'", Reason::Everyone, { folder } };
    const std::string group = GroupName(dir.st_gid);
    return { "group '" + group + "' may write to folder '" + folder + "'", Reason::Group, { group, folder } };
}

// `names` queues what is left to walk, while w.dirFd, w.dirPath and `dir` describe one and the
// same folder and must move together. Ok with w.exists false means that only the final name is
// missing. In the returns, Fail fills `err` and the comma passes on the WalkEnd.
WalkEnd WalkTo(const std::string& path, Walk& w, SysError& err, bool followLast)
{
    if ( path.empty() )
        return Fail(err, Step::Open, path, ENOENT), WalkEnd::NoFolder;
    std::string absolute = path;
    if ( path[0] != '/' )
    {
        char cwd[PATH_MAX];
        if ( !getcwd(cwd, sizeof cwd) )
            return Fail(err, Step::Open, path), WalkEnd::Failed;
        // A relative path is walked from the root too, so that the folders above the current one
        // are checked like the others.
        absolute = Join(cwd, path);
    }
    std::deque<std::string> names;
    SplitInto(absolute, names, false);

    auto openRoot = [&] {
        if ( w.dirFd >= 0 )
            close(w.dirFd);
        w.dirFd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        w.dirPath = "/";
    };
    openRoot();
    struct stat dir;
    if ( w.dirFd < 0 || fstat(w.dirFd, &dir) != 0 )
        return Fail(err, Step::Open, path), WalkEnd::Failed;

    int hops = 0;
    while ( !names.empty() )
    {
        const std::string name = names.front();
        names.pop_front();
        const bool last = names.empty();

        if ( name == ".." )
        {
            // The links before it are already resolved, so this is the parent of the folder really
            // reached, not of the one the path spells.
            const int up = openat(w.dirFd, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
            if ( up < 0 || fstat(up, &dir) != 0 )
                return Fail(err, Step::Open, path), WalkEnd::Failed;
            close(w.dirFd);
            w.dirFd = up;
            w.dirPath = DirectoryOf(w.dirPath);
            continue;
        }

        struct stat st;
        if ( fstatat(w.dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 )
        {
            if ( !DoesNotExist(errno) )
                return Fail(err, Step::Open, path), WalkEnd::Failed;
            // For "/a/b", a missing "a" is NoFolder, but a missing "b" is Ok with w.exists false,
            // which lets a caller create it.
            if ( !last )
                return Fail(err, Step::Open, path), WalkEnd::NoFolder;
            w.Note(WhoElseCanChange(w.dirPath, dir, name, nullptr));
            w.name = name;
            return WalkEnd::Ok;
        }
        // Noted before a link is followed, so the folder that holds the link counts as well as
        // those its target leads through.
        w.Note(WhoElseCanChange(w.dirPath, dir, name, &st));

        if ( S_ISLNK(st.st_mode) && (followLast || !last) )
        {
            // Forty links are followed and the next gives ELOOP. Without a limit, a link to itself
            // would put its own name back in the queue for ever.
            if ( ++hops > 40 )
                return Fail(err, Step::Open, path, ELOOP), WalkEnd::Failed;
            char buf[PATH_MAX];
            const ssize_t n = readlinkat(w.dirFd, name.c_str(), buf, sizeof buf);
            if ( n < 0 )
                return Fail(err, Step::Open, path), WalkEnd::Failed;
            // readlinkat cuts a long target without saying so, so a full buffer counts as too
            // long.
            if ( n == 0 || size_t(n) == sizeof buf )
                return Fail(err, Step::Open, path, n == 0 ? ENOENT : ENAMETOOLONG), WalkEnd::Failed;
            const std::string target(buf, size_t(n));
            if ( w.link.empty() )
                w.link = Join(w.dirPath, name);
            // With "c" still queued, a link to "x/y" leaves x, y, c. A relative target goes on
            // from the folder that holds the link, which is still open; an absolute one starts
            // again at the root.
            SplitInto(target, names, true);
            if ( target[0] == '/' )
            {
                openRoot();
                if ( w.dirFd < 0 || fstat(w.dirFd, &dir) != 0 )
                    return Fail(err, Step::Open, path), WalkEnd::Failed;
            }
            continue;
        }
        if ( last )
        {
            w.name = name;
            w.exists = true;
            w.st = st;
            return WalkEnd::Ok;
        }
        if ( !S_ISDIR(st.st_mode) )
            return Fail(err, Step::Open, path, ENOTDIR), WalkEnd::NoFolder;

        // O_NOFOLLOW, because the name may have become a link since fstatat looked at it.
        const int next = openat(w.dirFd, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat now;
        if ( next < 0 || fstat(next, &now) != 0 )
        {
            // Kept before close, which may change errno.
            const int code = errno;
            if ( next >= 0 )
                close(next);
            return Fail(err, Step::Open, path, code), DoesNotExist(code) ? WalkEnd::NoFolder : WalkEnd::Failed;
        }
        // Replaced between the look and the opening: the look said nothing about this one.
        if ( now.st_dev != st.st_dev || now.st_ino != st.st_ino )
        {
            close(next);
            // Failed rather than NoFolder, which ReadWholeFile would report as a missing file.
            return Fail(err, Step::Open, path, EAGAIN), WalkEnd::Failed;
        }
        close(w.dirFd);
        w.dirFd = next;
        w.dirPath = Join(w.dirPath, name);
        dir = now;
    }
    // The path ends in a folder ("/", "x/.."): that folder is the final name.
    w.name = ".";
    // `dir` is already the status of the open folder, so nothing is looked up again.
    w.exists = true;
    w.st = dir;
    return WalkEnd::Ok;
}

// A link that someone else can redirect is not followed: what it reaches is nobody's to trust.
bool RefuseExposedLink(const Walk& w, const std::string& path, SysError& err)
{
    // Both are needed: a plain path through a shared folder is not refused here, nor is a link
    // that nobody else can redirect. The exposed place may lie before or after the link.
    if ( w.link.empty() || w.exposed.empty() )
        return false;
    Fail(err, Step::Link, path, 0, "the link '" + w.link + "' is not followed, since " + w.exposed);
    // Set after Fail, which clears the reason and the names.
    err.reason = w.exposure.reason;
    err.names = w.exposure.names;
    // The link goes first, as Reason lists the names: { folder, user } becomes { link, folder,
    // user }.
    err.names.insert(err.names.begin(), w.link);
    return true;
}

} // namespace platform
