/* Preloaded into save_tool: makes one step of saving fail, the one named by REVIDEVED_FAIL
 * (create, fsync, close or rename), as a full disk or an I/O error would. Only the temporary
 * file's descriptor is touched, so everything else the process does goes on as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int temp_fd = -1;

static int failing(const char* step)
{
    const char* fail = getenv("REVIDEVED_FAIL");
    return fail && strcmp(fail, step) == 0;
}

/* The temporary file is the one created exclusively. */
static int open_at(const char* name, int dir, const char* path, int flags, mode_t mode)
{
    const int creates = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if ( creates && failing("create") )
    {
        errno = ENOSPC;
        return -1;
    }
    int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, name);
    const int fd = real(dir, path, flags, mode);
    if ( creates )
        temp_fd = fd;
    return fd;
}

int openat(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return open_at("openat", dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = (flags & O_CREAT) ? va_arg(args, mode_t) : 0;
    va_end(args);
    return open_at("openat64", dir, path, flags, mode);
}

int fsync(int fd)
{
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    if ( fd == temp_fd && failing("fsync") )
    {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int close(int fd)
{
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if ( fd == temp_fd && failing("close") )
    {
        real(fd);
        temp_fd = -1;
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    int (*real)(int, const char*, int, const char*) =
        (int (*)(int, const char*, int, const char*))dlsym(RTLD_NEXT, "renameat");
    if ( failing("rename") )
    {
        errno = EXDEV;
        return -1;
    }
    return real(fromDir, from, toDir, to);
}
