#include "platform.h"
#include "pathwalk_posix.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/random.h>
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

static const char* KindOf(mode_t mode)
{
    if ( S_ISFIFO(mode) )
        return "a named pipe";
    if ( S_ISCHR(mode) )
        return "a character device";
    if ( S_ISBLK(mode) )
        return "a block device";
    if ( S_ISSOCK(mode) )
        return "a socket";
    return "not a regular file";
}

// Reads an open file to its end; `st` receives its status.
static ReadStatus ReadOpened(int fd, const std::string& path, std::string& data, struct stat& st, SysError& err)
{
    // The size is only a hint: read to the end, whatever the file holds by now, but never more
    // than a configuration can be.
    if ( fstat(fd, &st) != 0 )
        return Fail(err, Step::Open, path), ReadStatus::Failed;
    if ( !S_ISREG(st.st_mode) )
        return Fail(err, Step::Type, path, 0, KindOf(st.st_mode)), ReadStatus::Failed;
    if ( uint64_t(st.st_size) > kMaxFileBytes )
        return ReadStatus::TooLarge;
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
            Fail(err, Step::Read, path);
            data.clear();
            return ReadStatus::Failed;
        }
        if ( data.size() + size_t(n) > kMaxFileBytes )
        {
            data.clear();
            return ReadStatus::TooLarge;
        }
        data.append(buf, static_cast<size_t>(n));
    }
    return ReadStatus::Ok;
}

ReadStatus ReadWholeFile(const std::string& path, std::string& data, SysError& err)
{
    data.clear();
    Walk w;
    const WalkEnd end = WalkTo(path, w, err);
    if ( end != WalkEnd::Failed && RefuseExposedLink(w, path, err) )
        return ReadStatus::Failed;
    if ( end == WalkEnd::NoFolder )
        return ReadStatus::Missing;
    if ( end == WalkEnd::Failed )
        return ReadStatus::Failed;
    if ( !w.exists )
        return ReadStatus::Missing;
    if ( S_ISDIR(w.st.st_mode) )
        return ReadStatus::Folder;
    // A device or a pipe is never opened: opening one alone can block, or act.
    if ( !S_ISREG(w.st.st_mode) )
        return Fail(err, Step::Type, path, 0, KindOf(w.st.st_mode)), ReadStatus::Failed;

    const int fd = openat(w.dirFd, w.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if ( fd < 0 )
        return Fail(err, Step::Open, path), ReadStatus::Failed;
    struct stat st;
    const ReadStatus status = ReadOpened(fd, path, data, st, err);
    close(fd);
    return status;
}

static bool Own(const struct stat& st)
{
    return st.st_uid == geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

EntryKind LookAtEntry(const std::string& path, EntryFacts& facts, SysError& err, const std::string* same)
{
    facts = EntryFacts();
    Walk w;
    const WalkEnd end = WalkTo(path, w, err, false);
    if ( end != WalkEnd::Ok || RefuseExposedLink(w, path, err) )
        return EntryKind::Failed; // no folder either: it holds no name to take
    if ( !w.exists )
        return EntryKind::Missing;
    if ( !S_ISREG(w.st.st_mode) )
        return EntryKind::Other;
    facts.size = uint64_t(w.st.st_size);
    facts.own = Own(w.st);
    if ( !same || !facts.own || facts.size != same->size() )
        return EntryKind::File;
    // Owner and size again from the file that is read: the name may have changed hands meanwhile.
    const int fd = openat(w.dirFd, w.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if ( fd < 0 )
        return EntryKind::File; // one that cannot be read is no copy of anything
    std::string held;
    struct stat st;
    SysError unused;
    const bool read = ReadOpened(fd, path, held, st, unused) == ReadStatus::Ok;
    close(fd);
    facts.size = uint64_t(st.st_size);
    facts.own = Own(st);
    facts.same = read && facts.own && held == *same;
    return EntryKind::File;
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

// What every temporary name of ours carries after the name of the file it becomes, and before its
// six random letters: a form no administrator gives a file of their own, so that one found while the
// lock is held was left by a save that was killed, and may go.
const char kTemporaryMark[] = ".tmp-revideved-";
constexpr size_t kTemporaryLetters = 6;

// A name beside `name` that nobody has taken: created here, so that no one else can have it.
static int CreateTemporary(int dirFd, const std::string& name, std::string& tmp)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for ( int attempt = 0; attempt < 100; ++attempt )
    {
        unsigned char random[kTemporaryLetters];
        if ( getrandom(random, sizeof random, 0) != ssize_t(sizeof random) )
            return -1;
        tmp = "." + name + kTemporaryMark;
        for ( unsigned char r : random )
            tmp += letters[r % (sizeof letters - 1)];
        const int fd = openat(dirFd, tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if ( fd >= 0 || errno != EEXIST )
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// Whether `entry` is a temporary name that a save of `name`, or of one of its backups, makes.
static bool IsLeftover(const std::string& entry, const std::string& name)
{
    const std::string head = "." + name;
    const size_t mark = entry.size() - std::min(entry.size(), sizeof kTemporaryMark - 1 + kTemporaryLetters);
    if ( entry.size() < head.size() + sizeof kTemporaryMark - 1 + kTemporaryLetters ||
         entry.compare(0, head.size(), head) != 0 ||
         entry.compare(mark, sizeof kTemporaryMark - 1, kTemporaryMark) != 0 )
        return false;
    for ( size_t i = mark + sizeof kTemporaryMark - 1; i < entry.size(); ++i )
        if ( !std::isalnum(static_cast<unsigned char>(entry[i])) )
            return false;
    // Between the two: nothing (the file's own), or ".bak" and perhaps ".N" (a backup's).
    std::string middle = entry.substr(head.size(), mark - head.size());
    if ( middle.empty() )
        return true;
    if ( middle.compare(0, 4, ".bak") != 0 )
        return false;
    middle.erase(0, 4);
    if ( middle.empty() )
        return true;
    return middle.size() > 1 && middle[0] == '.' &&
           std::all_of(middle.begin() + 1, middle.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT wait while a temporary file exists: a tool killed by one in
// between would leave it behind, up to the whole configuration's size. Only SIGKILL still can; the
// next save removes what it left. A program that handles them itself gets them a moment later.
class DeferredSignals
{
public:
    DeferredSignals()
    {
        sigset_t set;
        sigemptyset(&set);
        for ( int sig : { SIGINT, SIGTERM, SIGHUP, SIGQUIT } )
            sigaddset(&set, sig);
        pthread_sigmask(SIG_BLOCK, &set, &m_old);
    }
    ~DeferredSignals() { pthread_sigmask(SIG_SETMASK, &m_old, nullptr); }
    DeferredSignals(const DeferredSignals&) = delete;
    DeferredSignals& operator=(const DeferredSignals&) = delete;

private:
    sigset_t m_old;
};

static void Lose(std::vector<SysError>& lost, Step step, const std::string& path,
                 const std::string& detail = std::string())
{
    SysError e;
    Fail(e, step, path);
    e.detail = detail;
    lost.push_back(e);
}

// Access control lists and security labels are extended attributes too ("system.posix_acl_access",
// "security.selinux"), so copying every attribute keeps them all. `model` is a path whose folders
// were all checked, with no link left in it.
static void CopyAttributes(const std::string& model, int fd, const std::string& path,
                           std::vector<SysError>& lost)
{
    ssize_t size = llistxattr(model.c_str(), nullptr, 0);
    if ( size <= 0 )
        return; // none, or a file system without them
    std::string names(size_t(size), '\0');
    size = llistxattr(model.c_str(), &names[0], names.size());
    if ( size < 0 )
        return Lose(lost, Step::Attribute, path);
    names.resize(size_t(size));
    for ( size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1 )
    {
        const char* name = &names[at];
        const ssize_t n = lgetxattr(model.c_str(), name, nullptr, 0);
        std::string value(n > 0 ? size_t(n) : 0, '\0');
        const ssize_t got = n < 0 ? n : lgetxattr(model.c_str(), name, &value[0], value.size());
        if ( got < 0 || fsetxattr(fd, name, value.data(), size_t(got), 0) != 0 )
            Lose(lost, Step::Attribute, path, name);
    }
}

// Gives the temporary file its name: over what is there, or only where nothing is.
static int TakeName(int dirFd, const std::string& tmp, const std::string& name, bool replace)
{
    if ( replace )
        return renameat(dirFd, tmp.c_str(), dirFd, name.c_str());
    if ( renameat2(dirFd, tmp.c_str(), dirFd, name.c_str(), RENAME_NOREPLACE) == 0 )
        return 0;
    if ( errno != EINVAL && errno != ENOSYS )
        return -1;
    // A file system that cannot rename that way: a second name never replaces either.
    if ( linkat(dirFd, tmp.c_str(), dirFd, name.c_str(), 0) != 0 )
        return -1;
    unlinkat(dirFd, tmp.c_str(), 0);
    return 0;
}

static bool WriteFileContents(const std::string& path, const std::string& data, const std::string& model,
                              SysError& err, std::vector<SysError>& lost, bool replace)
{
    Walk w;
    // A new file is made under the name itself: a link there, even one to nothing, is no way to a
    // name that is free, and following it would create whatever file it names.
    const WalkEnd end = WalkTo(path, w, err, replace);
    if ( end != WalkEnd::Failed && RefuseExposedLink(w, path, err) )
        return false;
    if ( end == WalkEnd::NoFolder )
        return Fail(err, Step::Create, path, err.code);
    if ( end == WalkEnd::Failed )
        return false;
    if ( w.exists && !replace )
        return Fail(err, Step::Create, path, EEXIST);
    // A device or a pipe keeps its place: a regular file there would break what uses it.
    if ( w.exists && !S_ISREG(w.st.st_mode) && !S_ISDIR(w.st.st_mode) )
        return Fail(err, Step::Type, path, 0, KindOf(w.st.st_mode));

    // What the new file takes over: the model's mode, owner and attributes, when it is a file
    // reached the same careful way.
    struct stat modelSt {};
    std::string modelFile;
    if ( model == path )
    {
        if ( w.exists && S_ISREG(w.st.st_mode) )
        {
            modelSt = w.st;
            modelFile = w.file();
        }
    }
    else
    {
        Walk m;
        SysError ignored;
        if ( WalkTo(model, m, ignored) == WalkEnd::Ok && (m.link.empty() || m.exposed.empty()) &&
             m.exists && S_ISREG(m.st.st_mode) )
        {
            modelSt = m.st;
            modelFile = m.file();
        }
    }

    std::string tmp;
    const DeferredSignals deferred;
    const int fd = CreateTemporary(w.dirFd, w.name, tmp);
    if ( fd < 0 )
        return Fail(err, Step::Create, path);

    // The temporary file is 0600; give it what the model has, or what a new file gets.
    Step failed = Step::None;
    if ( !modelFile.empty() )
    {
        // Only root may give a file away; anyone else's replacement stays theirs, and says so.
        if ( (modelSt.st_uid != geteuid() || modelSt.st_gid != getegid()) &&
             fchown(fd, modelSt.st_uid, modelSt.st_gid) != 0 )
            Lose(lost, Step::Owner, path);
        if ( fchmod(fd, modelSt.st_mode & 07777) != 0 )
            failed = Step::Create;
        else
            CopyAttributes(modelFile, fd, path, lost);
    }
    // A file that only its writers may change, whatever umask the shell that started us had
    // (sudo keeps the user's, and 000 would make it everyone's); a stricter umask still counts.
    else if ( fchmod(fd, 0644 & ~ProcessUmask()) != 0 )
        failed = Step::Create;

    if ( failed == Step::None && !WriteAll(fd, data) )
        failed = Step::Write;
    if ( failed == Step::None && fsync(fd) != 0 )
        failed = Step::Flush;
    if ( failed != Step::None )
    {
        Fail(err, failed, path);
        close(fd);
        unlinkat(w.dirFd, tmp.c_str(), 0);
        return false;
    }
    if ( close(fd) != 0 )
    {
        Fail(err, Step::Close, path);
        unlinkat(w.dirFd, tmp.c_str(), 0);
        return false;
    }
    if ( TakeName(w.dirFd, tmp, w.name, replace) != 0 )
    {
        Fail(err, !replace && errno == EEXIST ? Step::Create : Step::Rename, path);
        unlinkat(w.dirFd, tmp.c_str(), 0);
        return false;
    }

    // Makes the rename itself durable. The new content is in place either way, but a crash could
    // still bring the old one back: the caller must hear of it.
    const int dirFd = openat(w.dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ( dirFd < 0 )
        return Fail(err, Step::FlushFolder, path);
    // EINVAL: a file system that has no flush of a folder to make; nothing was left undone.
    const bool flushed = fsync(dirFd) == 0 || errno == EINVAL;
    const int code = errno;
    close(dirFd);
    if ( !flushed )
        return Fail(err, Step::FlushFolder, path, code);
    return true;
}

bool ReplaceFileContents(const std::string& path, const std::string& data, const std::string& model,
                         SysError& err, std::vector<SysError>& lost)
{
    return WriteFileContents(path, data, model, err, lost, true);
}

bool CreateFileContents(const std::string& path, const std::string& data, const std::string& model,
                        SysError& err, std::vector<SysError>& lost)
{
    return WriteFileContents(path, data, model, err, lost, false);
}

bool IsExistsError(int code)
{
    return code == EEXIST;
}

SaveLock::~SaveLock()
{
    if ( m_handle >= 0 )
        close(int(m_handle)); // and the lock goes with the descriptor
    if ( m_folder >= 0 )
        close(int(m_folder));
}

// Whether a lock file is one that nobody but this user can open: anyone who can open it for reading
// can hold a read lock on it and keep every save out. It is left as it is, never repaired.
static bool UntrustedLock(const struct stat& st, SysError& err)
{
    if ( !S_ISREG(st.st_mode) )
        err.reason = Reason::LockNotRegular, err.detail = "it is not a regular file";
    else if ( st.st_uid != geteuid() )
    {
        err.reason = Reason::LockOwner;
        err.names = { std::to_string(st.st_uid) };
        err.detail = "it belongs to user " + err.names[0];
    }
    else if ( st.st_mode & 077 )
    {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        err.reason = Reason::LockMode;
        err.names = { mode };
        err.detail = std::string("its mode ") + mode + " lets others open it";
    }
    return err.reason != Reason::None;
}

static LockStatus Refuse(SysError& err, const std::string& lockPath, Reason reason, const std::string& detail)
{
    Fail(err, Step::Lock, lockPath, 0, detail);
    err.reason = reason;
    return LockStatus::Refused;
}

// An open-file-description lock: unlike a process's record lock it is not shared by two saves of one
// process, and the system drops it with the holder's descriptor. Anyone who can open a file can lock
// it one way or another: what keeps others out is the lock file's mode, not the kind of lock.
static int TryLock(int fd)
{
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &fl);
}

static long ReadHolder(int fd)
{
    char buf[24] = {};
    const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
    if ( n <= 0 )
        return 0;
    char* end = nullptr;
    const long pid = std::strtol(buf, &end, 10);
    return end != buf && (*end == '\n' || *end == '\0') && pid > 0 ? pid : 0;
}

LockStatus SaveLock::Acquire(const std::string& path, int waitMs, SysError& err)
{
    m_holder = 0;
    Walk w;
    if ( WalkTo(path, w, err) != WalkEnd::Ok || RefuseExposedLink(w, path, err) )
        return LockStatus::Unreached;
    // Beside the file as it is reached after every link, whatever path a writer was given, so that
    // two paths to one file share it; not the file itself, whose inode the rename replaces.
    const std::string name = "." + w.name + ".lock";
    const std::string lockPath = Join(w.dirPath, name);
    // Made here with no right for anyone else, whatever the umask. One that is there is looked at
    // before it is opened (opening a device can act), opened as it is, never through a link, and
    // checked again once open.
    int fd = openat(w.dirFd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
    if ( fd >= 0 )
        fchmod(fd, 0600);
    else if ( errno == EEXIST )
    {
        struct stat there;
        const bool looked = fstatat(w.dirFd, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0;
        if ( looked && !S_ISREG(there.st_mode) )
            return Refuse(err, lockPath, Reason::LockNotRegular, "it is not a regular file");
        fd = openat(w.dirFd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        // Another user's, which this one may not open (a user's own save beside root's lock file).
        if ( fd < 0 && looked && (errno == EACCES || errno == EPERM) )
        {
            const int code = errno;
            Fail(err, Step::Lock, lockPath, 0);
            if ( UntrustedLock(there, err) )
                return LockStatus::Refused;
            return Fail(err, Step::Lock, lockPath, code), LockStatus::Unsupported; // its own, closed to itself
        }
    }
    if ( fd < 0 )
    {
        // A folder that this user cannot write, a read-only or a full one: the save's own steps say
        // why, in one line.
        if ( errno == EACCES || errno == EPERM || errno == EROFS || errno == ENOSPC || errno == EDQUOT )
            return Fail(err, Step::Lock, lockPath), LockStatus::Unreached;
        return Fail(err, Step::Lock, lockPath), LockStatus::Unsupported;
    }
    struct stat st;
    if ( fstat(fd, &st) != 0 )
    {
        Fail(err, Step::Lock, lockPath);
        close(fd);
        return LockStatus::Unsupported;
    }
    Fail(err, Step::Lock, lockPath, 0);
    if ( UntrustedLock(st, err) )
    {
        close(fd);
        return LockStatus::Refused;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for ( ;; )
    {
        if ( TryLock(fd) == 0 )
        {
            // Who holds it, for a writer that finds it taken: ours alone can read it.
            const std::string pid = std::to_string(long(getpid())) + "\n";
            if ( ftruncate(fd, 0) == 0 )
                (void)!pwrite(fd, pid.data(), pid.size(), 0);
            m_handle = fd;
            m_folder = fcntl(w.dirFd, F_DUPFD_CLOEXEC, 0);
            m_file = w.name;
            return LockStatus::Held;
        }
        if ( errno == EINTR )
            continue;
        if ( errno != EAGAIN && errno != EACCES )
        {
            // ENOLCK, EOPNOTSUPP, EINVAL: some network file systems, which lock nothing for anyone.
            Fail(err, Step::Lock, lockPath);
            close(fd);
            return LockStatus::Unsupported;
        }
        if ( std::chrono::steady_clock::now() >= deadline )
        {
            m_holder = ReadHolder(fd);
            Fail(err, Step::Lock, lockPath, EWOULDBLOCK);
            close(fd);
            return LockStatus::Busy;
        }
        // A save holds the lock for milliseconds: asking again often costs nothing, and a wait
        // bounded in time needs no alarm, as F_OFD_SETLKW would.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

size_t SaveLock::RemoveLeftovers()
{
    if ( m_handle < 0 || m_folder < 0 )
        return 0;
    const int dirFd = int(m_folder);
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if ( listFd < 0 )
        return 0;
    DIR* dir = fdopendir(listFd);
    if ( !dir )
    {
        close(listFd);
        return 0;
    }
    std::vector<std::string> found;
    while ( const dirent* e = readdir(dir) )
        if ( IsLeftover(e->d_name, m_file) )
            found.push_back(e->d_name);
    closedir(dir);

    size_t removed = 0;
    for ( const std::string& entry : found )
    {
        // Only a file of ours: in a folder that others share, a name like ours may be theirs.
        struct stat st;
        if ( fstatat(dirFd, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
             st.st_uid == geteuid() && unlinkat(dirFd, entry.c_str(), 0) == 0 )
            ++removed;
    }
    return removed;
}

bool DirectoryWritable(const std::string& dir, int* code)
{
    const bool writable = access(dir.c_str(), W_OK | X_OK) == 0;
    if ( code )
        *code = writable ? 0 : errno;
    return writable;
}

bool IsAdministrator()
{
    return geteuid() == 0;
}

} // namespace platform
