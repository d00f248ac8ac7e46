/* Preloaded into save_tool: makes one step of saving fail, the one named by REVIDEVED_FAIL
 * (mkostemp, fsync, close or rename), as a full disk or an I/O error would. Only the temporary
 * file's descriptor is touched, so everything else the process does goes on as usual. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int temp_fd = -1;

static int failing(const char* step)
{
    const char* fail = getenv("REVIDEVED_FAIL");
    return fail && strcmp(fail, step) == 0;
}

int mkostemp(char* template, int flags)
{
    if ( failing("mkostemp") )
    {
        errno = ENOSPC;
        return -1;
    }
    int (*real)(char*, int) = (int (*)(char*, int))dlsym(RTLD_NEXT, "mkostemp");
    temp_fd = real(template, flags);
    return temp_fd;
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

int rename(const char* from, const char* to)
{
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    if ( failing("rename") )
    {
        errno = EXDEV;
        return -1;
    }
    return real(from, to);
}
