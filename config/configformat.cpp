#include "configformat.h"

#include "bytes.h"
#include "codepage.h"
#include "settings.h"

#include <wx/log.h>
#include <wx/translation.h>

#include <algorithm>

namespace
{

// A record: its length in words; a word for each whole number and flag of the settings, in the
// table's order; the outgoing number after its length byte; how many incoming numbers, and each
// after its length byte; zeros up to a whole word.
constexpr size_t FixedWords()
{
    size_t words = 0;
    for ( const Setting& s : kSettings )
        if ( s.kind == SettingKind::Count || s.kind == SettingKind::Flag )
            ++words;
    return words;
}
constexpr size_t kOutboundAt = 4 + 4 * FixedWords();

// The record has a place for one number and one list after the words, and for nothing else: a
// setting of another kind, or a second one of these, needs a place of its own first.
constexpr bool NumbersAfterWords()
{
    size_t at = 0;
    for ( ; at < kSettingCount && (kSettings[at].kind == SettingKind::Count || kSettings[at].kind == SettingKind::Flag); ++at )
    {
    }
    return at + 2 == kSettingCount && kSettings[at].kind == SettingKind::Number &&
           kSettings[at].number == &LineGroup::outbound && kSettings[at + 1].kind == SettingKind::Numbers &&
           kSettings[at + 1].numbers == &LineGroup::inbound;
}
static_assert(NumbersAfterWords(), "the record holds the words, then the outgoing number, then the incoming ones");

// A record is at least its length, its words, out_len and in_count.
constexpr size_t kMinRecordBytes = kOutboundAt + 2;

// The words of the whole numbers and flags, into the record's room for them at `at`.
void PutWords(char* at, const LineGroup& g)
{
    ForEachSetting([&at, &g](auto i) {
        constexpr const Setting& s = kSettings[i];
        if constexpr ( s.kind == SettingKind::Count || s.kind == SettingKind::Flag )
        {
            uint32_t v;
            if constexpr ( s.kind == SettingKind::Count )
                v = static_cast<uint32_t>(g.*s.count);
            else
                v = g.*s.flag ? 1 : 0;
            at[0] = char(v & 0xff);
            at[1] = char(v >> 8 & 0xff);
            at[2] = char(v >> 16 & 0xff);
            at[3] = char(v >> 24 & 0xff);
            at += 4;
        }
    });
}

void ReadWords(const unsigned char* at, LineGroup& g)
{
    ForEachSetting([&at, &g](auto i) {
        constexpr const Setting& s = kSettings[i];
        if constexpr ( s.kind == SettingKind::Count )
            g.*s.count = static_cast<int32_t>(ReadU32LE(at));
        else if constexpr ( s.kind == SettingKind::Flag )
            g.*s.flag = ReadU32LE(at) != 0;
        if constexpr ( s.kind == SettingKind::Count || s.kind == SettingKind::Flag )
            at += 4;
    });
}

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
    const unsigned char* p = rec + kOutboundAt + 1;
    const size_t outLen = rec[kOutboundAt];
    if ( outLen > size_t(end - p) )
        return 0;
    if ( group )
    {
        ReadWords(rec + 4, *group);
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

// A record's head: its length in words, put in by EndRecord once its numbers follow, and its words.
// Returns where the record starts.
size_t BeginRecord(std::string& out, const LineGroup& g)
{
    const size_t start = out.size();
    out.resize(start + kOutboundAt);
    PutWords(&out[start + 4], g);
    return start;
}

// Pads the record to whole words and puts its length in them at its start.
void EndRecord(std::string& out, size_t start)
{
    out.append((4 - (out.size() - start) % 4) % 4, '\0');
    PutU32LE(out, start, static_cast<uint32_t>((out.size() - start) / 4));
}

} // namespace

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
    // Translated once: a catalog look-up for each number cost more than the rest of writing it.
    // TRANSLATORS: pasted as the second %s of "Leitungsgruppe %zu: %s „%s“ …", before the number itself.
    const wxString outgoing = _("abgehende Rufnummer");
    // TRANSLATORS: pasted as the second %s of "Leitungsgruppe %zu: %s „%s“ …", before the number itself.
    const wxString incoming = _("eingehende Rufnummer");
    for ( size_t i = 0; i < groups.size(); ++i )
    {
        const LineGroup& g = *groups[i];
        const size_t start = BeginRecord(out, g);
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

void AppendRecord(std::string& out, const LineGroup& fixed, const std::string& outbound,
                  const std::string& inbound, size_t inCount)
{
    // The whole record in one step of the string, its padding zeroed with it: a step for each
    // field was an eighth of an import's reading of its document.
    const size_t start = out.size();
    const size_t words = (kOutboundAt + 1 + outbound.size() + 1 + inbound.size() + 3) / 4;
    out.resize(start + words * 4);
    PutU32LE(out, start, static_cast<uint32_t>(words));
    PutWords(&out[start + 4], fixed);
    char* p = &out[start + kOutboundAt];
    *p++ = static_cast<char>(outbound.size());
    p = std::copy(outbound.begin(), outbound.end(), p);
    *p++ = static_cast<char>(inCount);
    std::copy(inbound.begin(), inbound.end(), p);
}

void FinishFile(std::string& out, size_t count)
{
    PutU32LE(out, 0, static_cast<uint32_t>(count));
}
