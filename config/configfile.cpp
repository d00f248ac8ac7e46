#include "configfile.h"

#include "bytes.h"
#include "codepage.h"
#include "failure.h"
#include "platform.h"

#include <wx/log.h>
#include <wx/translation.h>

#include <algorithm>

namespace
{

const char kFileName[] = "ostrelfsp.conf";

// A record is at least its four integers, out_len and in_count, padded: five words.
constexpr size_t kMinRecordBytes = 18;

// Reads one record that starts at `pos` and lies within [pos, size). Returns its length, or 0 when
// the record is damaged: it runs past the data, or its content runs past its own length.
size_t ParseRecord(const unsigned char* data, size_t pos, size_t size, LineGroup* group)
{
    if ( size - pos < 4 )
        return 0;
    const uint64_t length = uint64_t(ReadU32LE(data + pos)) * 4;
    if ( length < kMinRecordBytes || length > size - pos )
        return 0;

    const unsigned char* rec = data + pos;
    const unsigned char* const end = rec + length;
    const unsigned char* p = rec + 17;
    const size_t outLen = rec[16];
    if ( outLen > size_t(end - p) )
        return 0;
    if ( group )
    {
        group->ctrl = static_cast<int32_t>(ReadU32LE(rec + 4));
        group->lines = static_cast<int32_t>(ReadU32LE(rec + 8));
        group->clip = ReadU32LE(rec + 12) != 0;
        group->outbound = DecodeNumber(p, outLen);
    }
    p += outLen;

    if ( p == end )
        return 0;
    const unsigned inCount = *p++;
    // The list's own first growth makes room for 16 numbers, a group holds a few: a large file's
    // load and its release spent a third of their time on the empty ones.
    if ( group )
        group->inbound.reserve(inCount);
    for ( unsigned i = 0; i < inCount; ++i )
    {
        if ( p == end )
            return 0;
        const size_t n = *p++;
        if ( n > size_t(end - p) )
            return 0;
        if ( group )
            group->inbound.Add(DecodeNumber(p, n));
        p += n;
    }
    return size_t(length);
}

void AppendNumber(std::string& out, const wxString& number, size_t record, const wxString& what)
{
    const size_t lengthAt = out.size();
    out.push_back('\0');
    const EncodeResult r = EncodeNumber(number, kMaxNumberBytes, out);
    out[lengthAt] = static_cast<char>(out.size() - lengthAt - 1);
    if ( r.truncated )
        // TRANSLATORS: %zu is the group's place from 0; %s "abgehende Rufnummer" or "eingehende Rufnummer";
        // „%s“ the number; the last %zu the most bytes a number may take.
        wxLogWarning(_(L"Leitungsgruppe %zu: %s „%s“ ist länger als %zu Bytes und wurde gekürzt"), record,
                     what, number, kMaxNumberBytes);
    if ( r.substituted )
        // TRANSLATORS: %zu is the group's place from 0; %s "abgehende Rufnummer" or "eingehende Rufnummer";
        // „%s“ the number.
        wxLogWarning(_(L"Leitungsgruppe %zu: %s „%s“ enthält Zeichen, die die Datei nicht speichern kann; sie wurden als „?“ geschrieben"),
                     record, what, number);
}

unsigned long long MaxMiB()
{
    return static_cast<unsigned long long>(platform::kMaxFileBytes >> 20);
}

} // namespace

wxString ConfigFilePath()
{
    return wxString::FromUTF8(platform::ConfigDirectory()) + platform::PathSeparator() + kFileName;
}

bool ParseGroups(const unsigned char* data, size_t size, GroupList* groups, size_t* end)
{
    if ( end )
        *end = 0;
    if ( size < 4 )
        return false;
    const uint32_t count = ReadU32LE(data);
    size_t pos = 4;
    bool whole = true;
    // The loop ends with the data, whatever `count` claims: every record takes at least 20 bytes.
    for ( uint32_t i = 0; i < count; ++i )
    {
        std::unique_ptr<LineGroup> group;
        if ( groups )
            group.reset(new LineGroup);
        const size_t length = ParseRecord(data, pos, size, group.get());
        if ( length == 0 )
        {
            whole = false;
            break;
        }
        if ( groups )
            groups->push_back(std::move(group));
        pos += length;
    }
    if ( end )
        *end = pos;
    return whole && pos == size;
}

namespace
{

// A record's head: its length in words, put in by EndRecord once its numbers follow, and the
// three fields of fixed size. Returns where the record starts.
size_t BeginRecord(std::string& out, int32_t ctrl, int32_t lines, bool clip)
{
    const size_t start = out.size();
    AppendU32LE(out, 0);
    AppendU32LE(out, static_cast<uint32_t>(ctrl));
    AppendU32LE(out, static_cast<uint32_t>(lines));
    AppendU32LE(out, clip ? 1 : 0);
    return start;
}

// Pads the record to whole words and puts its length in them at its start.
void EndRecord(std::string& out, size_t start)
{
    out.append((4 - (out.size() - start) % 4) % 4, '\0');
    PutU32LE(out, start, static_cast<uint32_t>((out.size() - start) / 4));
}

} // namespace

std::string SerializeGroups(const std::vector<const LineGroup*>& groups)
{
    std::string out;
    out.reserve(4 + groups.size() * 48);
    AppendU32LE(out, static_cast<uint32_t>(groups.size()));
    // Translated once: a catalog look-up for each number cost more than the rest of writing it.
    // TRANSLATORS: pasted as the second %s of "Leitungsgruppe %zu: %s „%s“ …", before the number itself.
    const wxString outgoing = _("abgehende Rufnummer");
    // TRANSLATORS: pasted as the second %s of "Leitungsgruppe %zu: %s „%s“ …", before the number itself.
    const wxString incoming = _("eingehende Rufnummer");
    for ( size_t i = 0; i < groups.size(); ++i )
    {
        const LineGroup& g = *groups[i];
        const size_t start = BeginRecord(out, g.ctrl, g.lines, g.clip);
        AppendNumber(out, g.outbound, i, outgoing);

        size_t inCount = g.inbound.size();
        if ( inCount > kMaxInboundNumbers )
        {
            // TRANSLATORS: %zu are the group's place from 0, how many numbers were written, and how many it
            // has.
            wxLogWarning(_("Leitungsgruppe %zu: nur die ersten %zu ihrer %zu eingehenden Rufnummern wurden geschrieben"),
                         i, kMaxInboundNumbers, inCount);
            inCount = kMaxInboundNumbers;
        }
        out.push_back(static_cast<char>(inCount));
        for ( size_t k = 0; k < inCount; ++k )
            AppendNumber(out, g.inbound[k], i, incoming);
        EndRecord(out, start);
    }
    return out;
}

void StartFile(std::string& out)
{
    out.clear();
    AppendU32LE(out, 0); // the count, known once every record is there
}

void AppendRecord(std::string& out, int32_t ctrl, int32_t lines, bool clip, const std::string& outbound,
                  const std::string& inbound, size_t inCount)
{
    // The whole record in one step of the string, its padding zeroed with it: a step for each
    // field was an eighth of an import's reading of its document.
    const size_t start = out.size();
    const size_t words = (16 + 1 + outbound.size() + 1 + inbound.size() + 3) / 4;
    out.resize(start + words * 4);
    PutU32LE(out, start, static_cast<uint32_t>(words));
    PutU32LE(out, start + 4, static_cast<uint32_t>(ctrl));
    PutU32LE(out, start + 8, static_cast<uint32_t>(lines));
    PutU32LE(out, start + 12, clip ? 1 : 0);
    char* p = &out[start + 16];
    *p++ = static_cast<char>(outbound.size());
    p = std::copy(outbound.begin(), outbound.end(), p);
    *p++ = static_cast<char>(inCount);
    std::copy(inbound.begin(), inbound.end(), p);
}

void FinishFile(std::string& out, size_t count)
{
    PutU32LE(out, 0, static_cast<uint32_t>(count));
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
