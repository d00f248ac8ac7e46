#include "platform.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#ifndef REVIDEVED_CONFIG_DIR
#define REVIDEVED_CONFIG_DIR "/etc"
#endif

namespace platform
{

static std::string& ConfigDirectoryOverride()
{
    static std::string dir;
    return dir;
}

std::string ConfigDirectory()
{
    const std::string& dir = ConfigDirectoryOverride();
    return dir.empty() ? std::string(REVIDEVED_CONFIG_DIR) : dir;
}

void SetConfigDirectory(const std::string& dir)
{
    ConfigDirectoryOverride() = dir;
}

char PathSeparator()
{
    return '/';
}

static bool Fail(SysError& err, const char* step, const std::string& path, int code = errno)
{
    err.step = step;
    err.code = code;
    err.path = path;
    err.detail.clear();
    return false;
}

// Only "there is no such file" is missing; a folder in its place counts as no file too. Anything
// else (no permission on the way, an I/O error, a loop of links) means a file may be there.
static bool DoesNotExist(int code)
{
    return code == ENOENT || code == ENOTDIR;
}

ReadStatus ReadWholeFile(const std::string& path, std::string& data, SysError& err)
{
    data.clear();
    struct stat st;
    if ( stat(path.c_str(), &st) != 0 )
    {
        if ( DoesNotExist(errno) )
            return ReadStatus::Missing;
        return Fail(err, "open", path), ReadStatus::Failed;
    }
    if ( S_ISDIR(st.st_mode) )
        return ReadStatus::Missing;

    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if ( fd < 0 )
        return Fail(err, "open", path), ReadStatus::Failed;

    // The size is only a hint: read to the end, whatever the file holds by now, but never more
    // than a configuration can be.
    if ( fstat(fd, &st) == 0 && st.st_size > 0 )
    {
        if ( uint64_t(st.st_size) > kMaxFileBytes )
        {
            close(fd);
            return ReadStatus::TooLarge;
        }
        data.reserve(static_cast<size_t>(st.st_size));
    }
    char buf[65536];
    for ( ;; )
    {
        const ssize_t n = read(fd, buf, sizeof buf);
        if ( n == 0 )
            break;
        if ( n < 0 )
        {
            if ( errno == EINTR )
                continue;
            Fail(err, "read", path);
            close(fd);
            data.clear();
            return ReadStatus::Failed;
        }
        if ( data.size() + size_t(n) > kMaxFileBytes )
        {
            close(fd);
            data.clear();
            return ReadStatus::TooLarge;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return ReadStatus::Ok;
}

static bool WriteAll(int fd, const std::string& data)
{
    const char* p = data.data();
    size_t left = data.size();
    while ( left > 0 )
    {
        const ssize_t n = write(fd, p, left);
        if ( n < 0 )
        {
            if ( errno == EINTR )
                continue;
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    return true;
}

// The umask can only be read by setting it, which would give files that other threads create
// meanwhile the mode 0666: read it once, from the kernel's own report where it has one.
static mode_t ProcessUmask()
{
    static const mode_t mask = []
    {
        if ( FILE* f = std::fopen("/proc/self/status", "re") )
        {
            char line[256];
            unsigned value = 0;
            bool found = false;
            while ( !found && std::fgets(line, sizeof line, f) )
                found = std::sscanf(line, "Umask: %o", &value) == 1;
            std::fclose(f);
            if ( found )
                return mode_t(value);
        }
        const mode_t m = umask(022);
        umask(m);
        return m;
    }();
    return mask;
}

static std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if ( slash == std::string::npos )
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at; the path itself when it is none. The end of a link
// that points nowhere is where the new file goes, as an editor saving through the link would.
static bool FollowLinks(const std::string& path, std::string& target)
{
    target = path;
    for ( int hops = 0; hops < 40; ++hops )
    {
        struct stat st;
        if ( lstat(target.c_str(), &st) != 0 )
            return DoesNotExist(errno);
        if ( !S_ISLNK(st.st_mode) )
            return true;
        char buf[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), buf, sizeof buf - 1);
        if ( n < 0 )
            return false;
        const std::string link(buf, size_t(n));
        target = link[0] == '/' ? link : DirectoryOf(target) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

static void Lose(std::vector<SysError>& lost, const char* step, const std::string& path,
                 const std::string& detail = std::string())
{
    SysError e;
    Fail(e, step, path);
    e.detail = detail;
    lost.push_back(e);
}

// Access control lists and security labels are extended attributes too ("system.posix_acl_access",
// "security.selinux"), so copying every attribute keeps them all.
static void CopyAttributes(const std::string& model, int fd, const std::string& path,
                           std::vector<SysError>& lost)
{
    ssize_t size = listxattr(model.c_str(), nullptr, 0);
    if ( size <= 0 )
        return; // none, or a file system without them
    std::string names(size_t(size), '\0');
    size = listxattr(model.c_str(), &names[0], names.size());
    if ( size < 0 )
        return Lose(lost, "attribute", path);
    names.resize(size_t(size));
    for ( size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1 )
    {
        const char* name = &names[at];
        const ssize_t n = getxattr(model.c_str(), name, nullptr, 0);
        std::string value(n > 0 ? size_t(n) : 0, '\0');
        const ssize_t got = n < 0 ? n : getxattr(model.c_str(), name, &value[0], value.size());
        if ( got < 0 || fsetxattr(fd, name, value.data(), size_t(got), 0) != 0 )
            Lose(lost, "attribute", path, name);
    }
}

bool ReplaceFileContents(const std::string& path, const std::string& data, const std::string& model,
                         SysError& err, std::vector<SysError>& lost)
{
    std::string target;
    if ( !FollowLinks(path, target) )
        return Fail(err, "open", path);

    std::string tmp = target + ".XXXXXX";
    const int fd = mkostemp(&tmp[0], O_CLOEXEC);
    if ( fd < 0 )
        return Fail(err, "create", path);

    // mkostemp makes the file 0600; give it what the model has, or what a new file gets.
    const char* failed = nullptr;
    struct stat st;
    if ( stat(model.c_str(), &st) == 0 && S_ISREG(st.st_mode) )
    {
        // Only root may give a file away; anyone else's replacement stays theirs, and says so.
        if ( (st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd, st.st_uid, st.st_gid) != 0 )
            Lose(lost, "owner", path);
        if ( fchmod(fd, st.st_mode & 07777) != 0 )
            failed = "create";
        else
            CopyAttributes(model, fd, path, lost);
    }
    else if ( fchmod(fd, 0666 & ~ProcessUmask()) != 0 )
        failed = "create";

    if ( !failed && !WriteAll(fd, data) )
        failed = "write";
    if ( !failed && fsync(fd) != 0 )
        failed = "flush";
    if ( failed )
    {
        Fail(err, failed, path);
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    if ( close(fd) != 0 )
    {
        Fail(err, "close", path);
        unlink(tmp.c_str());
        return false;
    }
    if ( rename(tmp.c_str(), target.c_str()) != 0 )
    {
        Fail(err, "rename", path);
        unlink(tmp.c_str());
        return false;
    }

    // Makes the rename itself durable; the new content is complete either way.
    const int dirFd = open(DirectoryOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ( dirFd >= 0 )
    {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

bool DirectoryWritable(const std::string& dir)
{
    return access(dir.c_str(), W_OK | X_OK) == 0;
}

} // namespace platform
