#ifndef REVIDEVED_CONFIG_PLATFORM_H
#define REVIDEVED_CONFIG_PLATFORM_H

// What differs between Windows and POSIX: where the configuration lives and how a file is read and
// replaced. Plain system calls only, so that the Windows side builds without the toolkit. Paths are
// UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform
{

// The step that failed.
enum class Step
{
    None,       // nothing has failed yet
    Open, Read, Create, Write, Flush, Close, Rename,
    FlushFolder, // after the rename, the folder could not be flushed: the new content IS in place,
                 // but the rename may not survive a crash (`path` names the file)
    Owner,      // the replacement could not keep the file's owner and group
    Attribute,  // ... one of its extended attributes (`detail` names it)
    Attributes, // ... its Windows attributes (read-only, hidden, system, archive)
    Security,   // ... its own security descriptor
    Lock,
    Link,       // a link that is not followed
    Type,       // what is not a regular file
};

// Where `detail` is a sentence, which one, for a caller that says it in words of its own.
enum class Reason
{
    None,
    FolderOwner,      // a link: a folder on its way belongs to another user (names: link, folder, user)
    SharedEntryOwner, // ... in a shared folder, an entry on its way belongs to another user (names: link, entry, user, folder)
    Everyone,         // ... everyone may write to a folder on its way (names: link, folder)
    Group,            // ... a group may write to a folder on its way (names: link, group, folder)
    FolderInPlace,    // a replacement: a folder stands in the file's place
    BothKept,         // a replacement: neither file could take the name (names: old file, new file)
    LockNotRegular,   // a lock file: what has its name is not a regular file
    LockOwner,        // ... it belongs to another user (names: user id)
    LockMode,         // ... its mode lets others open it (names: mode, in octal)
    LockAccess,       // ... its access list lets others open it, or this user cannot open it
};

// What failed, for the caller's log: the step, the system's error code (errno, or GetLastError on
// Windows; 0 for Link and Type), the file concerned and, for an attribute, its name; for a
// replacement that left files under other names, where they are; for Link, why it is not
// followed; for Type, what is there instead.
struct SysError
{
    Step step = Step::None;
    int code = 0;
    std::string path;
    std::string detail;
    // Where `detail` is a sentence, the same in parts: which sentence, and the names that go into it.
    Reason reason = Reason::None;
    std::vector<std::string> names;
};

// The folder of the configuration file, without a trailing separator.
std::string ConfigDirectory();

// Puts a folder of the caller's own in place of the system one; the tests use it.
void SetConfigDirectory(const std::string& dir);

char PathSeparator();

// No configuration comes near this: a group takes some fifty bytes, so a million of them fit with
// room to spare. Anything larger is not read into memory, and not replaced either.
constexpr uint64_t kMaxFileBytes = uint64_t(64) << 20;

enum class ReadStatus { Ok, Missing, Folder, Failed, TooLarge };

// Reads the whole file. Only a path that does not exist is Missing, and one that names a folder is
// Folder; any other failure to look at it is Failed, and so is anything that is not a regular file (a device,
// a pipe: refused before it is opened), and a symbolic link that someone other than root and
// this user could change: the link itself, or any folder on the way to what it reaches.
ReadStatus ReadWholeFile(const std::string& path, std::string& data, SysError& err);

// Replaces the file's content atomically: a fresh temporary file in the same folder, flushed to disk,
// then renamed over the old one, so the path always holds either the old or the new file. A symbolic
// link is followed and its target replaced, in the target's folder, when nobody else could change
// the way (as ReadWholeFile); a device or a pipe is never replaced. The new file takes the mode,
// owner, group, access control lists and extended attributes of `model` (a path naming no file
// gives a new file's defaults); what it could not take is added to `lost`, and the save goes on. On
// failure the old file is untouched and the temporary file is gone; but for one case on Windows, where
// neither the old nor the new file can take the path back: then both stay, and `err.detail` says where.
// And for one after the rename: Step::FlushFolder returns false with the new content in place.
bool ReplaceFileContents(const std::string& path, const std::string& data, const std::string& model,
                         SysError& err, std::vector<SysError>& lost);

// Keeps our own writers of one file apart: held from the last look at what the file holds to the
// rename that replaces it, so that a writer who finds a version it never read can keep it first. A
// lock the system drops with its holder, so that a writer that died never blocks a save, on an
// object that only the writers' own user can open at all: anyone may open a folder, or the file,
// and lock it. On POSIX an open-file-description write lock on ".<file>.lock" beside the file, links
// resolved, created 0600 and never deleted; on Windows `LockFileEx` on "<file>.savelock" beside it,
// made with an access list of SYSTEM and Administrators alone. The holder writes its process id
// into it.
enum class LockStatus
{
    Held,        // ours until the lock is destroyed
    Busy,        // another holds it still, after the wait; Holder() says which process, where it can tell
    Unsupported, // the file system cannot lock (`err` says why): the save goes ahead without it
    Refused,     // the lock file is there but others could open it (`err.path` names it, `err.detail`
                 // says why): it is left as it is, and the save goes ahead without it
    Unreached,   // the folder cannot be reached: the save's own steps will say why
};

class SaveLock
{
public:
    SaveLock() = default;
    ~SaveLock();
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;

    // Waits at most `waitMs` for the lock of `path`.
    LockStatus Acquire(const std::string& path, int waitMs, SysError& err);

    // After Busy: the process id that the holder wrote into the lock file, or 0 when none can be read.
    long Holder() const { return m_holder; }

    // Every temporary file of a save is made while the lock is held, under a name of the form
    // ".<name>.tmp-revideved-XXXXXX" on POSIX and "<name>.tmp-revideved-XXXXXXXX" on Windows beside
    // the file it becomes (the configuration or one of its backups): one found while holding the lock
    // was left by a save that was killed. While held, removes those of the locked file and its
    // backups, in the folder the lock is in, that belong to this process's user; returns how many.
    // A lock not held removes nothing.
    size_t RemoveLeftovers();

private:
    intptr_t m_handle = -1;
    long m_holder = 0;
    intptr_t m_folder = -1; // POSIX, while held: the folder of the file, as the lock reached it
    std::string m_file;     // while held: the file, its name in m_folder on POSIX, its path on Windows
};

// Writes a new file at `path`, never over one that is there (`err.code` is then EEXIST, or
// ERROR_FILE_EXISTS on Windows): flushed before it takes its name, with what `model` has, as
// ReplaceFileContents. The folders on the way are followed as ReadWholeFile follows them, the last
// name never: a link there, even one to nothing, is a file that is there. Step::FlushFolder, as
// for ReplaceFileContents, leaves the new file in place.
bool CreateFileContents(const std::string& path, const std::string& data, const std::string& model,
                        SysError& err, std::vector<SysError>& lost);

// Whether `code` says that a file of that name is there already.
bool IsExistsError(int code);

// What stands at a name, looked at without reading it.
enum class EntryKind
{
    Missing, // nothing has the name
    File,    // a regular file
    Other,   // anything else: a link (to something or to nothing), a folder, a device, a pipe
    Failed,  // the folder cannot be reached (`err` says why)
};

struct EntryFacts
{
    uint64_t size = 0;
    // It belongs to this process's user and no group or other user may write to it: nobody else can
    // have put its content there. Always so on Windows, which is not asked.
    bool own = false;
    // Asked with `same`: it is an own file that holds exactly those bytes.
    bool same = false;
};

// Looks at the name in its folder, reached as ReadWholeFile reaches it (a link on the way that someone
// else could change is Failed), the last name as it stands: a link there is never followed. For a
// File, `facts` says its size and owner; with `same`, an own file of that size, and only such a one,
// is read too, and compared with it: `facts` are then those of the file that was read.
EntryKind LookAtEntry(const std::string& path, EntryFacts& facts, SysError& err, const std::string* same = nullptr);

// Whether this process may create and rename files in the folder; if not, `code` (when given)
// receives the system's reason.
bool DirectoryWritable(const std::string& dir, int* code = nullptr);

// Whether this process runs with the system's full rights: root, or an elevated administrator.
bool IsAdministrator();

#ifdef _WIN32
// What stands in for ReplaceFileW, or nullptr for the real one: the tests reach with it the failures
// that a real disk gives only rarely. Its parameters are ReplaceFileW's.
using ReplaceFileFunction = int (*)(const wchar_t* replaced, const wchar_t* replacement,
                                    const wchar_t* backup, unsigned long flags, void*, void*);
void SetReplaceFileForTest(ReplaceFileFunction f);
#endif

} // namespace platform

#endif
