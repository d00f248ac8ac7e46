#include "configfile.h"

#include "bytes.h"
#include "codepage.h"
#include "platform.h"

#include <wx/log.h>

namespace
{

const char kFileName[] = "ostrelfsp.conf";

// A record is at least its four integers, out_len and in_count, padded: five words.
constexpr size_t kMinRecordBytes = 18;

wxString SystemReason(int code)
{
    return wxString::Format("error %d: %s", code, wxSysErrorMsgStr(code));
}

} // namespace

wxString DescribeFailure(const platform::SysError& err)
{
    const wxString file = wxString::FromUTF8(err.path);
    const wxString detail = wxString::FromUTF8(err.detail);
    if ( err.step == "link" )
        return detail;
    if ( err.step == "type" )
        return wxString::Format("'%s' is %s; only a regular file is read or replaced", file, detail);
    const wxString why = SystemReason(err.code);
    if ( err.step == "open" )
        return wxString::Format("can't open file '%s' (%s)", file, why);
    if ( err.step == "read" )
        return wxString::Format("can't read from file '%s' (%s)", file, why);
    if ( err.step == "create" )
        return wxString::Format("can't create a new file beside '%s' (%s)", file, why);
    if ( err.step == "write" )
        return wxString::Format("can't write to a new file beside '%s' (%s)", file, why);
    if ( err.step == "flush" )
        return wxString::Format("can't flush a new file beside '%s' to disk (%s)", file, why);
    if ( err.step == "close" )
        return wxString::Format("can't close a new file beside '%s' (%s)", file, why);
    if ( detail.empty() )
        return wxString::Format("can't replace file '%s' (%s)", file, why);
    return wxString::Format("can't replace file '%s' (%s; %s)", file, why, detail);
}

namespace
{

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

void AppendNumber(std::string& out, const wxString& number, size_t record, const char* what)
{
    const size_t lengthAt = out.size();
    out.push_back('\0');
    const EncodeResult r = EncodeNumber(number, kMaxNumberBytes, out);
    out[lengthAt] = static_cast<char>(out.size() - lengthAt - 1);
    if ( r.truncated )
        wxLogWarning("line group %zu: %s \"%s\" is longer than %zu bytes and was shortened",
                     record, what, number, kMaxNumberBytes);
    if ( r.substituted )
        wxLogWarning("line group %zu: %s \"%s\" holds characters the file cannot store; they were "
                     "written as '?'", record, what, number);
}

unsigned long long MaxMiB()
{
    return static_cast<unsigned long long>(platform::kMaxFileBytes >> 20);
}

// What a replacement could not take over from the file it replaced; the save itself went ahead.
void LogLost(const std::vector<platform::SysError>& lost)
{
    for ( const platform::SysError& e : lost )
    {
        const wxString file = wxString::FromUTF8(e.path);
        if ( e.step == "owner" )
            wxLogWarning("file '%s' could not keep its owner and group (error %d: %s)", file, e.code,
                         wxSysErrorMsgStr(e.code));
        else if ( e.step == "attributes" )
            wxLogWarning("file '%s' could not keep its attributes (read-only, hidden, system, archive) "
                         "(error %d: %s)", file, e.code, wxSysErrorMsgStr(e.code));
        else if ( e.step == "security" )
            wxLogWarning("file '%s' was saved with its folder's security settings instead of its own "
                         "(error %d: %s)", file, e.code, wxSysErrorMsgStr(e.code));
        else
            wxLogWarning("file '%s' could not keep its extended attribute '%s' (error %d: %s)", file,
                         wxString::FromUTF8(e.detail), e.code, wxSysErrorMsgStr(e.code));
    }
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

std::string SerializeGroups(const std::vector<const LineGroup*>& groups)
{
    std::string out;
    out.reserve(4 + groups.size() * 48);
    AppendU32LE(out, static_cast<uint32_t>(groups.size()));
    for ( size_t i = 0; i < groups.size(); ++i )
    {
        const LineGroup& g = *groups[i];
        const size_t start = out.size();
        AppendU32LE(out, 0); // size_words, known once the record is complete
        AppendU32LE(out, static_cast<uint32_t>(g.ctrl));
        AppendU32LE(out, static_cast<uint32_t>(g.lines));
        AppendU32LE(out, g.clip ? 1 : 0);
        AppendNumber(out, g.outbound, i, "outgoing number");

        size_t inCount = g.inbound.size();
        if ( inCount > kMaxInboundNumbers )
        {
            wxLogWarning("line group %zu: only the first %zu of its %zu incoming numbers were written",
                         i, kMaxInboundNumbers, inCount);
            inCount = kMaxInboundNumbers;
        }
        out.push_back(static_cast<char>(inCount));
        for ( size_t k = 0; k < inCount; ++k )
            AppendNumber(out, g.inbound[k], i, "incoming number");

        out.append((4 - (out.size() - start) % 4) % 4, '\0');
        PutU32LE(out, start, static_cast<uint32_t>((out.size() - start) / 4));
    }
    return out;
}

GroupList LoadGroups(StoredFile* seen)
{
    GroupList groups;
    const wxString path = ConfigFilePath();
    std::string data;
    platform::SysError err;
    switch ( platform::ReadWholeFile(path.utf8_string(), data, err) )
    {
        case platform::ReadStatus::Missing:
            break;
        case platform::ReadStatus::Failed:
            wxLogError("configuration file '%s' is not read, and will not be replaced: %s", path,
                       DescribeFailure(err));
            if ( seen )
                seen->unreadable = true;
            break;
        case platform::ReadStatus::TooLarge:
            wxLogError("configuration file '%s' is not read, and will not be replaced: it is larger "
                       "than %llu MiB, far more than any configuration", path, MaxMiB());
            if ( seen )
                seen->unreadable = true;
            break;
        case platform::ReadStatus::Ok:
            if ( !ParseGroups(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &groups) )
                wxLogWarning("configuration file '%s' is damaged: read the %zu line groups before the "
                             "damage; its original content is kept as '%s.bak' when it is next saved",
                             path, groups.size(), path);
            if ( seen )
            {
                seen->present = true;
                seen->bytes = std::move(data);
            }
            break;
    }
    return groups;
}

SaveResult SaveGroups(const std::vector<const LineGroup*>& groups, const StoredFile* seen)
{
    return SaveGroupsTo(ConfigFilePath(), groups, seen);
}

SaveResult SaveGroupsTo(const wxString& path, const std::vector<const LineGroup*>& groups,
                        const StoredFile* seen)
{
    const std::string file = path.utf8_string();
    platform::SysError err;
    std::vector<platform::SysError> lost;

    // A file that could not be read when the window opened may hold anything: what the window
    // shows is not what it replaces.
    if ( seen && seen->unreadable )
    {
        wxLogError("configuration file '%s' was not saved: it could not be read when it was opened, so "
                   "what it holds now was never seen", path);
        return { SaveProblem::UnreadableAtStart, 0 };
    }

    // Nothing is written that the reader would refuse: the file could never be opened again.
    const std::string bytes = SerializeGroups(groups);
    if ( bytes.size() > platform::kMaxFileBytes )
    {
        wxLogError("configuration file '%s' was not saved: its line groups take %zu bytes, more than "
                   "the %llu MiB that a configuration file may have", path, bytes.size(), MaxMiB());
        return { SaveProblem::TooLargeToWrite, 0 };
    }

    // What is there now must not vanish unseen: a damaged file, or one that someone else wrote since
    // it was read, goes to .bak first; a file that cannot even be read is left alone rather than
    // replaced by what it may not have held.
    std::string old;
    const platform::ReadStatus status = platform::ReadWholeFile(file, old, err);
    switch ( status )
    {
        case platform::ReadStatus::Missing:
            if ( seen && seen->present )
                wxLogWarning("configuration file '%s' was removed by someone else since it was read; "
                             "it is written again", path);
            break;
        case platform::ReadStatus::Failed:
            wxLogError("configuration file '%s' was not saved: %s", path, DescribeFailure(err));
            return { SaveProblem::Unreadable, err.code };
        case platform::ReadStatus::TooLarge:
            wxLogError("configuration file '%s' was not saved: it is larger than %llu MiB, far more "
                       "than any configuration, and is left as it is", path, MaxMiB());
            return { SaveProblem::TooLarge, 0 };
        case platform::ReadStatus::Ok:
            break;
    }

    bool keptDamaged = false;
    if ( status == platform::ReadStatus::Ok )
    {
        const bool damaged =
            !ParseGroups(reinterpret_cast<const unsigned char*>(old.data()), old.size(), nullptr);
        const bool changed = seen && (!seen->present || seen->bytes != old) && old != bytes;
        if ( damaged || changed )
        {
            if ( !platform::ReplaceFileContents(file + ".bak", old, file, err, lost) )
            {
                wxLogError("configuration file '%s' was not saved: its present content could not be "
                           "kept as '%s.bak' first: %s", path, path, DescribeFailure(err));
                return { SaveProblem::Backup, err.code };
            }
            LogLost(lost);
            lost.clear();
            if ( changed )
                wxLogWarning("configuration file '%s' was written by someone else since it was read; "
                             "their version is kept as '%s.bak'", path, path);
            keptDamaged = !changed;
        }
    }

    if ( !platform::ReplaceFileContents(file, bytes, file, err, lost) )
    {
        wxLogError("configuration file '%s' was not saved: %s", path, DescribeFailure(err));
        return { SaveProblem::Write, err.code };
    }
    LogLost(lost);
    SaveResult done;
    done.keptDamaged = keptDamaged;
    return done;
}
