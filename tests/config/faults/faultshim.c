/* Preloaded into save_tool: makes one step of saving fail, the one named by REVIDEVED_FAIL
 * (create, fsync, close or rename), as a full disk or an I/O error would, or the lock (lock), as
 * a file system that cannot lock. Only the temporary
 * file's descriptor is touched, so everything else the process does goes on as usual. Two steps
 * come after the rename: the flush of a folder (dirsync: fsync of a folder's descriptor fails with
 * EIO) and the opening of the folder for it (diropen: an O_DIRECTORY open once a rename is done
 * fails with EMFILE).
 *
 * Preloaded into either program, it also stops a save at a point the tests choose, so that two
 * writers meet there every time rather than by luck: with REVIDEVED_HOLD=DIR, the rename that puts
 * the new configuration in place waits, once DIR/held exists, until the test makes DIR/go; with
 * REVIDEVED_NOTE=DIR, DIR/waiting appears when the save finds the lock taken.
 *
 * With REVIDEVED_SIGNAL=SIG:STEP the process sends itself signal number SIG, once, when its save
 * reaches STEP: create (the temporary file is there), write, fsync and close (of the temporary
 * file), rename (the one that puts the configuration in place), dirsync (the folder's flush). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static int temp_fd = -1;
static int renamed = 0;

static int failing(const char* step)
{
    const char* fail = getenv("REVIDEVED_FAIL");
    return fail && strcmp(fail, step) == 0;
}

static void signal_at(const char* step)
{
    static int sent = 0;
    const char* wanted = getenv("REVIDEVED_SIGNAL");
    const char* colon = wanted ? strchr(wanted, ':') : NULL;
    if ( sent || !colon || strcmp(colon + 1, step) != 0 )
        return;
    sent = 1;
    kill(getpid(), atoi(wanted));
}

/* The temporary file is the one created exclusively; the lock file is not one. */
static int open_at(const char* name, int dir, const char* path, int flags, mode_t mode)
{
    const size_t length = strlen(path);
    const int lock = length >= 5 && strcmp(path + length - 5, ".lock") == 0;
    const int creates = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && !lock;
    if ( creates && failing("create") )
    {
        errno = ENOSPC;
        return -1;
    }
    if ( renamed && (flags & O_DIRECTORY) && !(flags & O_PATH) && failing("diropen") )
    {
        errno = EMFILE;
        return -1;
    }
    int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))dlsym(RTLD_NEXT, name);
    const int fd = real(dir, path, flags, mode);
    if ( creates )
    {
        temp_fd = fd;
        if ( fd >= 0 )
            signal_at("create");
    }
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

ssize_t write(int fd, const void* buf, size_t count)
{
    ssize_t (*real)(int, const void*, size_t) = (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if ( fd == temp_fd )
        signal_at("write");
    return real(fd, buf, count);
}

int fsync(int fd)
{
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    struct stat st;
    if ( fd == temp_fd )
        signal_at("fsync");
    else if ( fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) )
        signal_at("dirsync");
    if ( fd == temp_fd && failing("fsync") )
    {
        errno = EIO;
        return -1;
    }
    if ( failing("dirsync") && fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) )
    {
        errno = EIO;
        return -1;
    }
    return real(fd);
}

int close(int fd)
{
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "close");
    if ( fd != temp_fd )
        return real(fd);
    signal_at("close");
    temp_fd = -1; // its number may be the next descriptor's
    if ( failing("close") )
    {
        real(fd);
        errno = EIO;
        return -1;
    }
    return real(fd);
}

static void mark(const char* variable, const char* name)
{
    const char* dir = getenv(variable);
    if ( !dir )
        return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", dir, name);
    mkdir(path, 0700);
}

/* The test's instrument waits for the test's own step, however long it takes. */
static void hold(void)
{
    const char* dir = getenv("REVIDEVED_HOLD");
    if ( !dir )
        return;
    mark("REVIDEVED_HOLD", "held");
    char go[4096];
    snprintf(go, sizeof go, "%s/go", dir);
    const struct timespec pause = { 0, 2000000 };
    while ( access(go, F_OK) != 0 )
        nanosleep(&pause, NULL);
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
    if ( strcmp(to, "ostrelfsp.conf") == 0 )
    {
        signal_at("rename");
        hold();
    }
    const int result = real(fromDir, from, toDir, to);
    renamed |= result == 0;
    return result;
}

/* The save lock. The toolkit's build flags route fcntl() to fcntl64(): both are wrapped. */
static int lock_call(const char* name, int fd, int cmd, void* arg)
{
    int (*real)(int, int, ...) = (int (*)(int, int, ...))dlsym(RTLD_NEXT, name);
    const int locks = cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW || cmd == F_SETLK || cmd == F_SETLKW;
    if ( locks && failing("lock") )
    {
        errno = ENOLCK; /* as a network file system that locks nothing says */
        return -1;
    }
    const int result = real(fd, cmd, arg);
    if ( locks && result != 0 && (errno == EAGAIN || errno == EACCES) )
    {
        const int code = errno;
        mark("REVIDEVED_NOTE", "waiting");
        errno = code;
    }
    return result;
}

int fcntl(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    return lock_call("fcntl", fd, cmd, arg);
}

int fcntl64(int fd, int cmd, ...)
{
    va_list args;
    va_start(args, cmd);
    void* arg = va_arg(args, void*);
    va_end(args);
    return lock_call("fcntl64", fd, cmd, arg);
}
