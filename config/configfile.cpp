#include "configfile.h"

#include "configformat.h"
#include "failure.h"
#include "platform.h"

#include <wx/log.h>
#include <wx/translation.h>

namespace
{

const char kFileName[] = "ostrelfsp.conf";

unsigned long long MaxMiB()
{
    return static_cast<unsigned long long>(platform::kMaxFileBytes >> 20);
}

} // namespace

wxString ConfigFilePath()
{
    return wxString::FromUTF8(platform::ConfigDirectory()) + platform::PathSeparator() + kFileName;
}

ReadOutcome ReadConfigFile(const std::string& path, std::string& bytes, GroupList* groups)
{
    ReadOutcome read;
    switch ( platform::ReadWholeFile(path, bytes, read.error) )
    {
        case platform::ReadStatus::Missing:
            read.end = ReadEnd::Absent;
            break;
        case platform::ReadStatus::Folder:
            read.end = ReadEnd::Folder;
            break;
        case platform::ReadStatus::Failed:
            read.end = ReadEnd::Unreadable;
            break;
        case platform::ReadStatus::TooLarge:
            read.end = ReadEnd::TooLarge;
            break;
        case platform::ReadStatus::Ok:
            read.end = ParseGroups(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), groups, &read.stop)
                           ? ReadEnd::Whole
                           : ReadEnd::Damaged;
            break;
    }
    return read;
}

GroupList LoadGroups(StoredFile* seen, ReadOutcome* outcome)
{
    GroupList groups;
    const wxString path = ConfigFilePath();
    std::string data;
    const ReadOutcome read = ReadConfigFile(path.utf8_string(), data, &groups);
    switch ( read.end )
    {
        case ReadEnd::Whole:
        case ReadEnd::Absent:
        case ReadEnd::Folder: // the save says why it cannot replace it
            break;
        case ReadEnd::Damaged:
            // TRANSLATORS: %s is the file's path; %zu how many line groups were read.
            wxLogWarning(wxPLURAL(L"die Konfigurationsdatei „%s“ ist beschädigt: die %zu Leitungsgruppe vor der beschädigten Stelle wurde gelesen; ihr ursprünglicher Inhalt wird beim nächsten Speichern daneben aufbewahrt",
                                  L"die Konfigurationsdatei „%s“ ist beschädigt: die %zu Leitungsgruppen vor der beschädigten Stelle wurden gelesen; ihr ursprünglicher Inhalt wird beim nächsten Speichern daneben aufbewahrt",
                                  groups.size()),
                         path, groups.size());
            break;
        case ReadEnd::Unreadable:
            // TRANSLATORS: %s is the file's path; the second %s why, a clause such as "sie kann nicht
            // geöffnet werden (…)", or one that names another file (a link's).
            wxLogError(_(L"die Konfigurationsdatei „%s“ wird nicht gelesen und nicht ersetzt: %s"), path,
                       DescribeFailure(read.error, path));
            break;
        case ReadEnd::TooLarge:
            // TRANSLATORS: %s is the file's path; %llu the most a configuration may have, in MiB.
            wxLogError(_(L"die Konfigurationsdatei „%s“ wird nicht gelesen und nicht ersetzt: sie ist größer als %llu MiB, weit mehr als jede Konfiguration"),
                       path, MaxMiB());
            break;
    }
    if ( outcome )
        *outcome = read;
    if ( seen && !read.editable() )
        seen->unreadable = true;
    if ( seen && read.present() )
    {
        seen->present = true;
        seen->bytes = std::move(data);
    }
    return groups;
}

SaveResult SaveGroups(const std::vector<const LineGroup*>& groups, StoredFile* seen, int lockWaitMs)
{
    return SaveGroupsTo(ConfigFilePath(), groups, seen, lockWaitMs);
}

namespace
{

SaveResult Failed(SaveProblem problem, int code)
{
    SaveResult r;
    r.problem = problem;
    r.code = code;
    return r;
}

// A backup keeps its name once given, and every message that named it stays true: the present
// content goes to the first of ".bak", ".bak.1", ".bak.2"... where nothing stands, unless one of
// those before it holds exactly these bytes already. Only the sizes are looked at, and a file read
// only when its size is right: a folder may hold thousands. `count` receives how many names, from
// ".bak" to the one returned, are taken. Returns the name, or an empty one with `err` set.
std::string KeepAside(const std::string& file, const std::string& content, size_t& count,
                      platform::SysError& err, std::vector<platform::SysError>& lost)
{
    for ( size_t n = 0;; ++n )
    {
        const std::string name = file + ".bak" + (n == 0 ? std::string() : "." + std::to_string(n));
        count = n + 1;
        platform::EntryFacts facts;
        switch ( platform::LookAtEntry(name, facts, err, &content) )
        {
            case platform::EntryKind::Failed:
                return std::string(); // the folder itself: every other name would fail the same way
            case platform::EntryKind::Other:
                continue; // a link, a folder, a device: taken, and never followed
            case platform::EntryKind::File:
                // A copy that another user wrote, or could have changed, is nobody's proof of these
                // bytes; another version, or one that cannot be read, is left as it is.
                if ( facts.same )
                    return name;
                continue;
            case platform::EntryKind::Missing:
                if ( platform::CreateFileContents(name, content, file, err, lost) )
                    return name;
                if ( err.step != platform::Step::Create || !platform::IsExistsError(err.code) )
                    return std::string();
                continue; // another writer took the name meanwhile
        }
    }
}

} // namespace

SaveResult SaveGroupsTo(const wxString& path, const std::vector<const LineGroup*>& groups,
                        StoredFile* seen, int lockWaitMs)
{
    return SaveSerializedTo(path, SerializeGroups(groups), seen, lockWaitMs);
}

SaveResult SaveSerializedTo(const wxString& path, const std::string& bytes, StoredFile* seen, int lockWaitMs)
{
    const std::string file = path.utf8_string();
    platform::SysError err;
    std::vector<platform::SysError> lost;

    // A file that could not be read when the window opened may hold anything: what the window
    // shows is not what it replaces.
    if ( seen && seen->unreadable )
    {
        // TRANSLATORS: %s is the file's path.
        wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: sie konnte beim Öffnen nicht gelesen werden, und was sie jetzt enthält, wurde nie angezeigt"),
                   path);
        return Failed(SaveProblem::UnreadableAtStart, 0);
    }

    // Nothing is written that the reader would refuse: the file could never be opened again.
    if ( bytes.size() > platform::kMaxFileBytes )
    {
        // TRANSLATORS: %s is the file's path; %zu the bytes its groups would take; %llu the most a
        // configuration may have, in MiB.
        wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: ihre Leitungsgruppen belegen %zu Bytes, mehr als die %llu MiB, die eine Konfigurationsdatei haben darf"),
                   path, bytes.size(), MaxMiB());
        return Failed(SaveProblem::TooLargeToWrite, 0);
    }

    // From the look at what the file holds to the rename, no other writer of ours comes between:
    // one that replaced it after that look would have its version lost unseen.
    platform::SaveLock lock;
    switch ( lock.Acquire(file, lockWaitMs, err) )
    {
        case platform::LockStatus::Held:
        case platform::LockStatus::Unreached:
            break;
        case platform::LockStatus::Busy:
        {
            const wxString lockFile = wxString::FromUTF8(err.path);
            if ( lock.Holder() > 0 )
                // TRANSLATORS: %s is the file's path; „%s“ its lock file; %ld the process that holds it.
                wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: ein anderes Programm speichert sie gerade (Prozess %ld hält ihre Sperre „%s“)"),
                           path, lock.Holder(), lockFile);
            else
                // TRANSLATORS: %s is the file's path; „%s“ its lock file.
                wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: ein anderes Programm speichert sie gerade (ihre Sperre „%s“ ist gehalten)"),
                           path, lockFile);
            SaveResult busy = Failed(SaveProblem::Busy, 0);
            busy.holder = lock.Holder();
            return busy;
        }
        case platform::LockStatus::Refused:
            // TRANSLATORS: %s is the file's path; „%s“ its lock file; the last %s why it is not used, a clause
            // such as "sie dem Benutzer 1000 gehört".
            wxLogWarning(_(L"die Konfigurationsdatei „%s“ wird ohne Sperre gespeichert: die Sperrdatei „%s“ bleibt unbenutzt, wie sie ist, da %s; ein anderes Programm, das sie ebenso speichert, könnte gleichzeitig schreiben"),
                         path, wxString::FromUTF8(err.path), LockRefusal(err));
            break;
        case platform::LockStatus::Unsupported:
            // TRANSLATORS: the second %s is the folder (or lock file) that cannot be locked, the third the
            // system's reason.
            wxLogWarning(_(L"die Konfigurationsdatei „%s“ wird ohne Sperre gespeichert, da „%s“ nicht gesperrt werden kann (%s): ein anderes Programm, das sie ebenso speichert, könnte gleichzeitig schreiben"),
                         path, wxString::FromUTF8(err.path), SystemReason(err.code));
            break;
    }
    // Every temporary file is made under the lock: one that is there now was left by a save that was
    // killed before its rename. Without the lock, nothing can be told of one.
    if ( const size_t left = lock.RemoveLeftovers() )
        // TRANSLATORS: %s is the file's path; %zu how many files were removed.
        wxLogMessage(wxPLURAL(L"die Konfigurationsdatei „%s“: %zu temporäre Datei, die ein unterbrochenes Speichern neben ihr zurückließ, wurde entfernt",
                              L"die Konfigurationsdatei „%s“: %zu temporäre Dateien, die ein unterbrochenes Speichern neben ihr zurückließ, wurden entfernt",
                              left),
                     path, left);

    // What is there now must not vanish unseen: a damaged file, or one that someone else wrote since
    // it was read, is kept beside it first; a file that cannot even be read is left alone rather than
    // replaced by what it may not have held.
    std::string old;
    const ReadOutcome read = ReadConfigFile(file, old, nullptr);
    switch ( read.end )
    {
        case ReadEnd::Folder: // the file is gone all the same; the replace fails, and says why
        case ReadEnd::Absent:
            break;
        case ReadEnd::Unreadable:
            // TRANSLATORS: %s is the file's path; the second %s why, a clause such as "sie kann nicht
            // geöffnet werden (…)", or one that names another file (a link's).
            wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: %s"), path, DescribeFailure(read.error, path));
            return Failed(SaveProblem::Unreadable, read.error.code);
        case ReadEnd::TooLarge:
            // TRANSLATORS: %s is the file's path; %llu the most a configuration may have, in MiB.
            wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: sie ist größer als %llu MiB, weit mehr als jede Konfiguration, und bleibt, wie sie ist"),
                       path, MaxMiB());
            return Failed(SaveProblem::TooLarge, 0);
        case ReadEnd::Whole:
        case ReadEnd::Damaged:
            break;
    }

    SaveResult done;
    if ( read.present() )
    {
        const bool damaged = read.end == ReadEnd::Damaged;
        const bool changed = seen && (!seen->present || seen->bytes != old) && old != bytes;
        if ( damaged || changed )
        {
            size_t backups = 0;
            const std::string backup = KeepAside(file, old, backups, err, lost);
            if ( backup.empty() )
            {
                // TRANSLATORS: %s is the file's path; the second %s why the copy failed, a clause such as
                // "neben „…“ kann keine neue Datei angelegt werden (…)".
                wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: ihr jetziger Inhalt konnte nicht zuerst neben ihr aufbewahrt werden: %s"),
                           path, DescribeFailure(err, path));
                return Failed(SaveProblem::Backup, err.code);
            }
            LogLost(lost);
            lost.clear();
            const wxString kept = wxString::FromUTF8(backup);
            if ( changed )
                // TRANSLATORS: %s is the file's path; „%s“ the name of the copy that keeps the other writer's
                // version.
                wxLogWarning(_(L"die Konfigurationsdatei „%s“ wurde seit dem Lesen von jemand anderem geschrieben; deren Fassung wird als „%s“ aufbewahrt"),
                             path, kept);
            else
                // TRANSLATORS: %s is the file's path; „%s“ the name of the copy that keeps the damaged
                // content.
                wxLogWarning(_(L"die Konfigurationsdatei „%s“ war beschädigt; ihr ursprünglicher Inhalt wird als „%s“ aufbewahrt"),
                             path, kept);
            if ( backups > kManyBackups )
                // TRANSLATORS: %zu is how many backups there are, „%s“ the first one's name and the last one's.
                wxLogWarning(_(L"es gibt jetzt %zu Sicherungskopien der Konfigurationsdatei, „%s“ bis „%s“: keines der Programme löscht eine; der Administrator entfernt die, die nicht mehr gebraucht werden"),
                             backups, path + ".bak", kept);
            done.keptDamaged = !changed;
            done.backup = backup;
        }
    }

    if ( !platform::ReplaceFileContents(file, bytes, file, err, lost) )
    {
        if ( err.step != platform::Step::FlushFolder )
        {
            wxLogError(_(L"die Konfigurationsdatei „%s“ wurde nicht gespeichert: %s"), path, DescribeFailure(err, path));
            return Failed(SaveProblem::Write, err.code);
        }
        // The new bytes are the file now, whatever a crash may undo: the next save must not take
        // them for another writer's.
        if ( seen )
        {
            seen->present = true;
            seen->bytes = bytes;
        }
        LogLost(lost);
        // TRANSLATORS: %s is the file's path, (%s) the system's reason, as "Fehler 5: Input/output error".
        wxLogError(_(L"die Konfigurationsdatei „%s“ wurde ersetzt, aber ihr Ordner konnte nicht auf den Datenträger geschrieben werden (%s): nach einem Absturz könnte wieder die alte Fassung dastehen"),
                   path, SystemReason(err.code));
        done.problem = SaveProblem::NotDurable;
        done.code = err.code;
        return done;
    }
    if ( seen )
    {
        seen->present = true;
        seen->bytes = bytes;
    }
    // Said once the new file is there: a save that fails says so in its one line alone.
    if ( read.end == ReadEnd::Absent && seen && seen->present )
        // TRANSLATORS: %s is the file's path.
        wxLogWarning(_(L"die Konfigurationsdatei „%s“ wurde seit dem Lesen von jemand anderem entfernt; sie wird neu geschrieben"),
                     path);
    LogLost(lost);
    return done;
}
