#include "configjson.h"
#include "configjson_text.h"

#include "printable.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using json = nlohmann::json;

using namespace configjson;

namespace
{

constexpr size_t kChunk = 65536;

// The stream as the parser takes it, a chunk at a time: its encoding found from its first bytes
// and read as UTF-8 (as DocumentAsUtf8 makes a whole text), each lone "\udcXX" marked as
// RawBytes::Mark marks it, so that the parser takes it, and the text kept for FileFromJson without
// the white space between the values. The first fault of the stream (its size, its encoding, a
// read that fails) ends what the parser is given; the parser's own errors come before it when
// they come first.
class Feed
{
public:
    Feed(const StreamRead& read, uint64_t limit, StreamedDocument& doc) : m_read(read), m_limit(limit), m_doc(doc)
    {
        m_raw.reserve(kChunk + 4);
    }

    // Whether the parser has a byte to take.
    bool More()
    {
        while ( m_at == m_parsed.size() )
        {
            if ( m_stopped )
            {
                m_reachedFault = m_doc.end != StreamedDocument::Read;
                return false;
            }
            Fill();
        }
        return true;
    }

    char Byte() const { return m_parsed[m_at]; }

    void Next()
    {
        if ( m_parsed[m_at] == '\n' )
        {
            m_prevLine = m_lastLine;
            m_lastLine = m_given;
            ++m_lines;
        }
        ++m_at;
        ++m_given;
    }

    // How many bytes the parser took.
    uint64_t Given() const { return m_given; }

    // Whether the parser came to the stream's fault, which is then what is said of it.
    bool ReachedFault() const { return m_reachedFault; }

    // Where a byte that the parser took lies in the document, as LineAndColumn says it; the byte
    // is on the line of the last one taken or the one before, as any the parser names is.
    std::string Place(uint64_t at) const
    {
        uint64_t line = 1, start = 0;
        if ( m_lines > 0 && at > m_lastLine )
        {
            line = m_lines + 1;
            start = m_lastLine + 1;
        }
        else if ( m_lines > 1 )
        {
            line = m_lines;
            start = m_prevLine + 1;
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(Original(at) - Original(start) + 1);
    }

    // The text without its white space, all of it.
    std::string TakeText()
    {
        size_t size = m_kept.size();
        for ( const std::string& c : m_full )
            size += c.size();
        std::string text;
        text.reserve(size);
        for ( std::string& c : m_full )
        {
            text += c;
            std::string().swap(c);
        }
        text += m_kept;
        return text;
    }

    // Where the first mark was, when there was one: a document that holds a private character of
    // plane 16 as it is, or "\udbff", is read without marks, as FileFromJson reads it, and fails
    // there when nothing comes before it.
    bool Unmarked() const { return m_marked && m_unmarkable; }
    uint64_t FirstMarkParsed() const { return m_firstMarkParsed; }
    uint64_t FirstMarkKept() const { return m_firstMarkKept; }
    const std::string& FirstMarkPlace() const { return m_firstMarkPlace; }

private:
    static constexpr size_t kGrowth = 6; // "\udbff\udfXX" for "\udcXX"
    static constexpr size_t kKeptChunk = 1 << 20;

    void Fault(StreamedDocument::End end, const std::string& why = std::string())
    {
        m_doc.end = end;
        m_doc.encoding = why;
        m_doc.limit = m_limit * (m_utf16 ? 2 : 1);
        m_stopped = true;
    }

    // Reads the next chunk and gives the parser what of it is text.
    void Fill()
    {
        m_parsed.clear();
        m_at = 0;
        // Only the marks near the parser's place are needed to place what it says.
        if ( m_marks.size() > 2 )
        {
            m_marksBefore += m_marks.size() - 2;
            m_marks.erase(m_marks.begin(), m_marks.end() - 2);
        }
        char buf[kChunk];
        size_t got = 0;
        if ( !m_read(buf, sizeof buf, got) )
            return Fault(StreamedDocument::Unreadable);
        const bool end = got == 0;
        if ( m_total + got > m_limit * (m_utf16 ? 2 : 1) && m_mode != Mode::Unknown )
        {
            got = size_t(m_limit * (m_utf16 ? 2 : 1) - m_total);
            m_tooLarge = true;
        }
        m_total += got;
        m_raw.append(buf, got);
        if ( m_mode == Mode::Unknown && !Begin(end) )
            return;
        if ( m_mode == Mode::Unknown )
            return;
        if ( m_mode == Mode::Utf8 )
            Utf8(end);
        else
            Utf16(end);
        if ( m_stopped )
            return;
        if ( m_tooLarge )
            return Fault(StreamedDocument::TooLarge);
        if ( end )
        {
            // An escape that the text ends in, as the parser would read it.
            if ( !m_escape.empty() )
                Escape(false);
            m_stopped = true;
        }
    }

    // The encoding, from the first four bytes (or all, when fewer); false when refused.
    bool Begin(bool end)
    {
        if ( m_raw.size() < 4 && !end )
            return true;
        const auto startsWith = [this](const char* prefix, size_t n) { return m_raw.compare(0, n, prefix, n) == 0; };
        if ( startsWith("\xFF\xFE\0\0", 4) || startsWith("\0\0\xFE\xFF", 4) )
        {
            Fault(StreamedDocument::NotText, "its byte order mark is UTF-32's");
            return false;
        }
        m_utf16 = startsWith("\xFF\xFE", 2) || startsWith("\xFE\xFF", 2);
        m_mode = !m_utf16 ? Mode::Utf8 : startsWith("\xFF\xFE", 2) ? Mode::Utf16Le : Mode::Utf16Be;
        const size_t bom = m_utf16 ? 2 : startsWith("\xEF\xBB\xBF", 3) ? 3 : 0;
        m_raw.erase(0, bom);
        m_rawBase = bom;
        // The bytes read before the encoding was known count towards its limit now.
        if ( m_total > m_limit * (m_utf16 ? 2 : 1) )
        {
            const uint64_t over = m_total - m_limit * (m_utf16 ? 2 : 1);
            m_raw.resize(m_raw.size() - size_t(over));
            m_total -= over;
            m_tooLarge = true;
        }
        return true;
    }

    // UTF-8 as DocumentAsUtf8 checks it: no NUL byte, nothing that is not UTF-8.
    void Utf8(bool last)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(m_raw.data());
        const size_t n = m_raw.size();
        size_t i = 0;
        std::string why;
        while ( i < n )
        {
            const unsigned c = p[i];
            if ( c == 0 )
            {
                why = "it holds NUL bytes, as UTF-16 or UTF-32 without a byte order mark does";
                break;
            }
            if ( c < 0x80 )
            {
                ++i;
                continue;
            }
            const Utf8Sequence sequence = Utf8SequenceOf(c);
            const size_t len = sequence.length;
            if ( len > 1 && i + len > n && !last )
                break; // the rest comes with the next chunk
            if ( len < 2 || !Utf8Whole(p + i, n - i, sequence) )
            {
                why = "byte " + std::to_string(m_rawBase + i) + " is not UTF-8";
                break;
            }
            // U+10FF00 to U+10FFFF as they are: the document is read without marks.
            if ( c == 0xF4 && p[i + 1] == 0x8F && p[i + 2] >= 0xBC )
                m_unmarkable = true;
            i += len;
        }
        Text(m_raw.data(), i);
        m_raw.erase(0, i);
        m_rawBase += i;
        if ( !why.empty() )
            Fault(StreamedDocument::NotText, why);
    }

    // UTF-16 converted as DocumentAsUtf8 converts it.
    void Utf16(bool last)
    {
        const bool le = m_mode == Mode::Utf16Le;
        const auto unit = [this, le](size_t at) {
            const uint32_t a = static_cast<unsigned char>(m_raw[at]), b = static_cast<unsigned char>(m_raw[at + 1]);
            return le ? a | b << 8 : a << 8 | b;
        };
        std::string out;
        out.reserve(m_raw.size() * 3 / 2);
        size_t i = 0;
        std::string why;
        for ( ; i + 2 <= m_raw.size(); i += 2 )
        {
            uint32_t c = unit(i);
            if ( c >= 0xD800 && c <= 0xDBFF && i + 4 > m_raw.size() && !last )
                break;
            if ( c >= 0xD800 && c <= 0xDBFF && i + 4 <= m_raw.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) <= 0xDFFF )
            {
                c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
                i += 2;
            }
            else if ( c >= 0xD800 && c <= 0xDFFF )
            {
                why = "bytes " + std::to_string(m_rawBase + i) + "-" + std::to_string(m_rawBase + i + 1) +
                      " are half of a UTF-16 surrogate pair";
                break;
            }
            if ( c == 0x10FF00 || (c > 0x10FF00 && c <= 0x10FFFF) )
                m_unmarkable = true;
            AppendUtf8(out, c);
        }
        if ( why.empty() && last && i < m_raw.size() )
            why = "it begins as UTF-16 but has an odd number of bytes";
        Text(out.data(), out.size());
        m_raw.erase(0, i);
        m_rawBase += i;
        if ( !why.empty() )
            Fault(StreamedDocument::NotText, why);
    }

    void Keep(const char* p, size_t n)
    {
        if ( m_kept.size() + n > kKeptChunk && !m_kept.empty() )
        {
            m_full.push_back(std::move(m_kept));
            m_kept = std::string();
            m_kept.reserve(kKeptChunk);
        }
        m_kept.append(p, n);
    }

    // UTF-8 text: to the parser with its marks, to the text kept without its white space.
    void Text(const char* p, size_t n)
    {
        size_t i = 0;
        while ( i < n )
        {
            if ( !m_escape.empty() )
            {
                const char c = p[i++];
                m_escape += c;
                if ( m_escape.size() == 2 && c != 'u' )
                    Escape(false);
                else if ( m_escape.size() > 2 && !std::strchr("0123456789abcdefABCDEF", c) )
                {
                    // Not an escape after all: its first bytes, and this one read anew.
                    m_escape.pop_back();
                    Escape(false);
                    --i;
                }
                else if ( m_escape.size() == 6 )
                    Escape(true);
                continue;
            }
            // A run that needs no decision: in a string up to its end or an escape, between the
            // values up to a string or white space.
            const size_t from = i;
            if ( m_inString )
                while ( i < n && p[i] != '"' && p[i] != '\\' )
                    ++i;
            else
                while ( i < n && p[i] != '"' && p[i] != ' ' && p[i] != '\n' && p[i] != '\r' && p[i] != '\t' )
                    ++i;
            if ( i > from )
            {
                m_parsed.append(p + from, i - from);
                Keep(p + from, i - from);
                m_original += i - from;
                m_afterHigh = false;
                continue;
            }
            const char c = p[i++];
            if ( c == '\\' )
            {
                m_escape = c;
                continue;
            }
            m_afterHigh = false;
            ++m_original;
            m_parsed += c;
            if ( c == '"' )
            {
                m_inString = !m_inString;
                Keep(&c, 1);
            }
            else if ( c == '\n' )
            {
                // White space between the values, which the parser alone is given.
                ++m_keptLines;
                m_keptLineStart = m_original;
            }
        }
    }

    // An escape read whole, or as much of one as there is (`unit`: all of "\uXXXX").
    void Escape(bool unit)
    {
        unsigned u = 0;
        const bool hex = unit && Hex(std::string_view(m_escape).substr(2, 4), u);
        if ( hex && u == 0xDBFF )
            m_unmarkable = true;
        if ( hex && u >= 0xDC00 && u <= 0xDCFF && !m_afterHigh )
        {
            if ( !m_marked )
            {
                m_marked = true;
                m_firstMarkParsed = m_given + m_parsed.size();
                m_firstMarkKept = KeptSize();
                m_firstMarkPlace = "line " + std::to_string(m_keptLines + 1) + ", column " +
                                   std::to_string(m_original - m_keptLineStart + 1);
            }
            m_marks.push_back(m_given + (m_parsed.size() - m_at));
            m_parsed += "\\udbff\\udf";
            m_parsed.append(m_escape, 4, 2);
        }
        else
            m_parsed += m_escape;
        m_afterHigh = hex && u >= 0xD800 && u <= 0xDBFF;
        m_original += m_escape.size();
        Keep(m_escape.data(), m_escape.size());
        m_escape.clear();
    }

    uint64_t KeptSize() const
    {
        uint64_t size = m_kept.size();
        for ( const std::string& c : m_full )
            size += c.size();
        return size;
    }

    // Where an offset in the parser's text was in the document, as RawBytes::Original has it.
    uint64_t Original(uint64_t offset) const
    {
        uint64_t before = m_marksBefore;
        size_t k = 0;
        while ( k < m_marks.size() && m_marks[k] < offset )
            ++k;
        before += k;
        if ( k > 0 && offset < m_marks[k - 1] + 6 + kGrowth )
            return m_marks[k - 1] - (before - 1) * kGrowth;
        return offset - before * kGrowth;
    }

    enum class Mode { Unknown, Utf8, Utf16Le, Utf16Be };

    const StreamRead& m_read;
    const uint64_t m_limit;
    StreamedDocument& m_doc;
    Mode m_mode = Mode::Unknown;
    bool m_utf16 = false;
    bool m_tooLarge = false;
    bool m_stopped = false;
    bool m_reachedFault = false;
    uint64_t m_total = 0;   // bytes read
    std::string m_raw;      // read, not yet text
    uint64_t m_rawBase = 0; // where m_raw begins in the stream
    // The parser's text: this chunk's, how far it has taken it, and how much in all.
    std::string m_parsed;
    size_t m_at = 0;
    uint64_t m_given = 0;
    uint64_t m_lines = 0, m_lastLine = 0, m_prevLine = 0; // line breaks taken, where the last two were
    std::vector<uint64_t> m_marks;                        // where the last ones begin in the parser's text
    uint64_t m_marksBefore = 0;                           // how many before them
    // Reading strings and escapes as RawBytes::Mark does.
    bool m_inString = false, m_afterHigh = false;
    std::string m_escape;
    bool m_marked = false, m_unmarkable = false;
    uint64_t m_firstMarkParsed = 0, m_firstMarkKept = 0;
    std::string m_firstMarkPlace;
    uint64_t m_original = 0, m_keptLines = 0, m_keptLineStart = 0; // in the document's UTF-8
    // The text kept, in chunks: joined at the end into one string of its size, each freed when copied.
    std::vector<std::string> m_full;
    std::string m_kept;
};

// What nlohmann/json reads the feed through: a byte at a time.
class FeedIterator
{
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    explicit FeedIterator(Feed* feed) : m_feed(feed) {}
    char operator*() const { return m_feed->Byte(); }
    FeedIterator& operator++()
    {
        m_feed->Next();
        return *this;
    }
    bool operator==(const FeedIterator& other) const { return AtEnd() == other.AtEnd(); }
    bool operator!=(const FeedIterator& other) const { return !(*this == other); }

private:
    bool AtEnd() const { return !m_feed || !m_feed->More(); }

    Feed* m_feed;
};

// Checks the syntax as it comes, and the depth; FileFromJson checks the rest in the text kept.
class Checker
{
public:
    Checker(Feed& feed, StreamedDocument& doc) : m_feed(feed), m_doc(doc) {}

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const std::string&) { return true; }
    bool string(std::string&) { return true; }
    bool binary(json::binary_t&) { return true; }
    bool key(std::string&) { return true; }
    bool start_object(size_t) { return Open(); }
    bool start_array(size_t) { return Open(); }
    bool end_object() { return --m_depth, true; }
    bool end_array() { return --m_depth, true; }

    bool parse_error(size_t position, const std::string& token, const json::exception& e)
    {
        if ( m_feed.ReachedFault() )
            return false;
        std::string what = e.what();
        const size_t at = ParseErrorAt(position, token, e.id, what);
        Problem(at, TerminalSafeUtf8(what));
        return false;
    }

    // Where in the parser's text it stopped, at an error.
    uint64_t StoppedAt() const { return m_at; }

private:
    bool Open()
    {
        if ( ++m_depth <= kMaxDepth )
            return true;
        // The bracket is the last byte that the parser took.
        Problem(m_feed.Given() - 1, kTooDeep);
        return false;
    }

    void Problem(uint64_t at, const std::string& what)
    {
        m_at = at;
        m_doc.end = StreamedDocument::NotJson;
        m_doc.problems.listed.assign(1, { m_feed.Place(at), what });
    }

    Feed& m_feed;
    StreamedDocument& m_doc;
    size_t m_depth = 0;
    uint64_t m_at = 0;
};

} // namespace

StreamedDocument ReadStreamedDocument(const StreamRead& read, uint64_t limit)
{
    StreamedDocument doc;
    Feed feed(read, limit, doc);
    Checker checker(feed, doc);
    // Its fault, or the parser's first error where that comes before it.
    json::sax_parse(FeedIterator(&feed), FeedIterator(nullptr), &checker);
    // Read without marks, the text fails at its first mark, before the parser's error: FileFromJson
    // names it in what was kept.
    if ( doc.end == StreamedDocument::NotJson && feed.Unmarked() && feed.FirstMarkParsed() < checker.StoppedAt() )
    {
        doc.end = StreamedDocument::Read;
        doc.problems = JsonProblems();
    }
    if ( doc.end != StreamedDocument::Read )
        return doc;
    doc.text = feed.TakeText();
    if ( feed.Unmarked() )
    {
        doc.firstMarkKept = feed.FirstMarkKept();
        doc.firstMarkPlace = feed.FirstMarkPlace();
        doc.unmarked = true;
    }
    return doc;
}

void StreamedDocument::Place(JsonProblems& found) const
{
    // The text kept is one line: a place in it is a column, which is a place in the document from
    // the string of its first mark on, the only place where reading it can fail.
    if ( !unmarked )
        return;
    for ( JsonProblem& p : found.listed )
    {
        const std::string prefix = "line 1, column ";
        if ( p.where.compare(0, prefix.size(), prefix) != 0 )
            continue;
        const uint64_t column = std::stoull(p.where.substr(prefix.size()));
        const size_t cut = firstMarkPlace.rfind(' ');
        const uint64_t markColumn = std::stoull(firstMarkPlace.substr(cut + 1));
        p.where = firstMarkPlace.substr(0, cut + 1) + std::to_string(markColumn + (column - 1 - firstMarkKept));
    }
}
