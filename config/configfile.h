#ifndef REVIDEVED_CONFIG_CONFIGFILE_H
#define REVIDEVED_CONFIG_CONFIGFILE_H

#include "linegroup.h"
#include "platform.h"

#include <wx/string.h>

#include <cstddef>
#include <string>
#include <vector>

// Full path of the fax provider's configuration file.
wxString ConfigFilePath();

// What the configuration file held when it was read, to tell at save time whether someone else
// has written it since.
struct StoredFile
{
    bool present = false;
    std::string bytes;
    // It was there but could not be read (or was far too large): nothing saved may replace it.
    bool unreadable = false;
};

// What a read of the configuration file came to; each program says it in its own words.
enum class ReadEnd
{
    Whole,      // every byte of it taken
    Damaged,    // taken up to a damaged record: the groups before it, nothing after it
    Absent,     // there is no file: no groups, and a save writes a new one
    Folder,     // a folder has its name: no groups, and a save fails
    Unreadable, // it is there but cannot be read (`error` says why)
    TooLarge,   // it is far larger than any configuration, and not read
};

struct ReadOutcome
{
    ReadEnd end = ReadEnd::Absent;
    platform::SysError error; // Unreadable: what failed
    size_t stop = 0;          // Whole, Damaged: where reading stopped (the size, or where the damage starts)

    // It is there and was read: what it holds must not be lost unseen.
    bool present() const { return end == ReadEnd::Whole || end == ReadEnd::Damaged; }
    // Its groups may be shown, edited and saved in its place: what it may hold was seen, or it is
    // not there at all.
    bool editable() const { return present() || end == ReadEnd::Absent || end == ReadEnd::Folder; }
};

// Reads the configuration file at `path` into `bytes` and its groups (when given) into `groups`.
ReadOutcome ReadConfigFile(const std::string& path, std::string& bytes, GroupList* groups);

// The stored line groups, in file order; empty when there is no file. A damaged file gives the
// groups before the damage and a warning in the log. `seen` (when given) receives what was read,
// `outcome` (when given) what the read came to, for a window to say it too.
GroupList LoadGroups(StoredFile* seen = nullptr, ReadOutcome* outcome = nullptr);

// Why a save did not happen.
enum class SaveProblem
{
    None,
    Unreadable,        // the present file cannot be read, so it may hold what nobody has seen
    UnreadableAtStart, // it could not be read when loaded, so the edits never saw what it holds
    TooLarge,          // the present file is far larger than any configuration
    TooLargeToWrite,   // the groups would make a file larger than the reader takes
    Busy,              // another of our writers was saving it, and still was after the wait
    Backup,            // its present content had to be kept beside it first, and could not be
    Write,             // the new content could not be written in its place
    NotDurable,        // the new content is in place, but its folder could not be flushed: a crash
                       // may still bring the old one back
};

struct SaveResult
{
    SaveProblem problem = SaveProblem::None;
    int code = 0; // the system's error code, where there is one
    // The file was damaged, and its content was kept before it was replaced.
    bool keptDamaged = false;
    // Where the content it replaced was kept, when it was (a damaged file, or someone else's).
    std::string backup;
    // Busy: the process that holds the lock, or 0 when it cannot be told.
    long holder = 0;

    bool ok() const { return problem == SaveProblem::None; }
};

// How long a save waits for another of our writers to finish its save, in milliseconds; at the end
// of a session, when the system waits for nobody long, less.
constexpr int kSaveLockWaitMs = 5000;
constexpr int kSaveLockWaitAtEndMs = 2000;

// Replaces the configuration file with these groups, in this order. A failure goes to the log, in
// one line that names the file and why, and leaves the old file as it was. The present content is
// first kept beside it when it is damaged, or when it is no longer what `seen` says was read and
// differs from what is written: in the first free one of "<file>.bak", "<file>.bak.1", ... (or in
// one of them that this user wrote and nobody else may change, holding the same bytes already),
// which the log names. A name is free only where nothing at all stands, not even a link; none is
// ever written over or removed, however many there are. Our own writers take turns: from the look
// at the present content to the rename, no other save of ours comes between. Whenever the new
// bytes are in place (NotDurable too), `seen` says that the file holds them, so that the next save
// takes them for its own.
SaveResult SaveGroups(const std::vector<const LineGroup*>& groups, StoredFile* seen = nullptr,
                      int lockWaitMs = kSaveLockWaitMs);

// The same for a configuration file at another place.
SaveResult SaveGroupsTo(const wxString& path, const std::vector<const LineGroup*>& groups,
                        StoredFile* seen = nullptr, int lockWaitMs = kSaveLockWaitMs);

// The same for the bytes that SerializeGroups made of them, for a caller that needed them already.
SaveResult SaveSerializedTo(const wxString& path, const std::string& bytes, StoredFile* seen = nullptr,
                            int lockWaitMs = kSaveLockWaitMs);

// Past this many backups, each save that keeps one says how many there are: only the administrator
// removes them.
constexpr size_t kManyBackups = 100;

// What failed with a file, in one line that names it; when it is `named`, which the message it
// goes into has named already, as "it".
wxString DescribeFailure(const platform::SysError& err, const wxString& named = wxString());

#endif
