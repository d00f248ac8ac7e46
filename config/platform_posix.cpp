#include "platform.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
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

static bool Fail(SysError& err, const char* step, const std::string& path)
{
    err.step = step;
    err.code = errno;
    err.path = path;
    return false;
}

ReadStatus ReadWholeFile(const std::string& path, std::string& data, SysError& err)
{
    data.clear();
    struct stat st;
    if ( stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) )
        return ReadStatus::Missing;

    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if ( fd < 0 )
        return Fail(err, "open", path), ReadStatus::Failed;

    // The size is only a hint: read to the end, whatever the file holds by now.
    if ( fstat(fd, &st) == 0 && st.st_size > 0 )
        data.reserve(static_cast<size_t>(st.st_size));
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

static mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

static std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if ( slash == std::string::npos )
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReplaceFileContents(const std::string& path, const std::string& data, SysError& err)
{
    std::string tmp = path + ".XXXXXX";
    const int fd = mkostemp(&tmp[0], O_CLOEXEC);
    if ( fd < 0 )
        return Fail(err, "create", path);

    // mkostemp makes the file 0600; give it what the old file had, or what a new file gets.
    const char* failed = nullptr;
    struct stat st;
    if ( stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) )
    {
        // Only root may give a file away; anyone else's replacement simply stays theirs.
        if ( st.st_uid != geteuid() || st.st_gid != getegid() )
            (void)!fchown(fd, st.st_uid, st.st_gid);
        if ( fchmod(fd, st.st_mode & 07777) != 0 )
            failed = "create";
    }
    else if ( fchmod(fd, NewFileMode()) != 0 )
        failed = "create";

    if ( !failed && !WriteAll(fd, data) )
        failed = "write";
    if ( !failed && fsync(fd) != 0 )
        failed = "flush";
    if ( failed )
    {
        Fail(err, failed, tmp);
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    if ( close(fd) != 0 )
    {
        Fail(err, "close", tmp);
        unlink(tmp.c_str());
        return false;
    }
    if ( rename(tmp.c_str(), path.c_str()) != 0 )
    {
        Fail(err, "rename", path);
        unlink(tmp.c_str());
        return false;
    }

    // Makes the rename itself durable; the new content is complete either way.
    const int dirFd = open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
