#ifndef REVIDEVED_CLI_CONFIGJSON_H
#define REVIDEVED_CLI_CONFIGJSON_H

// The configuration as JSON text, both ways: what `export` writes and `import` takes.

#include "linegroup.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The groups as a JSON document, ending in a newline. It is ASCII throughout: every other character
// is written as a \u escape, so that no console's or shell's code page can change it on its way to a
// file (Windows PowerShell decodes a program's output with the console's code page). A byte that the
// file's code page gives no character for, kept as the editor keeps it, is the escape of a lone low
// surrogate, U+DC00 plus the byte (as Python's "surrogateescape" has it), and comes back as that byte.
std::string GroupsToJson(const GroupList& groups);

// The document's text as UTF-8, from the encodings that import takes: UTF-8 with or without a byte
// order mark, UTF-16 (LE or BE) with one. Anything else leaves `text` as it is and returns why, in
// a few words; an empty string means that `text` is now UTF-8 without a byte order mark.
std::string DocumentAsUtf8(std::string& text);

// What import says of the encodings it takes, after why a document is not one of them.
extern const char kDocumentEncodings[];

// One thing wrong with a document: where (a JSON pointer such as "/groups/2/ctrl", its names'
// "~" and "/" written "~0" and "~1"; or "line L, column C" for text that is not JSON at all, or a
// number beyond any that can be read) and what. Both are printable, as TerminalSafe makes text: a name
// or a string from the document cannot act on the terminal, nor forge a line.
struct JsonProblem
{
    std::string where;
    std::string what;
};

// How many problems a message names: a document of millions of wrong values gets the first ones
// and their count, not millions of lines. Check names its findings the same way.
constexpr size_t kListedProblems = 100;

struct JsonProblems
{
    std::vector<JsonProblem> listed; // the first kListedProblems, in the document's order
    uint64_t unlisted = 0;           // how many more were found
};

struct JsonOptions
{
    // Takes a controller or line count outside the editor's ranges, as long as the file can hold
    // it: the editor keeps such stored values as they are, so their export must come back.
    bool keepOutOfRange = false;
};

// Takes the groups from a document, checked against everything the file and the editor require,
// in one pass over its text that keeps no more of it than the groups: a name given twice in an
// object is a problem, not a value that replaces the other. On any problem `groups` is left empty
// and `problems` holds them; text that is not JSON is the only problem then.
bool GroupsFromJson(const std::string& text, GroupList& groups, JsonProblems& problems,
                    const JsonOptions& options = JsonOptions());

// The same as the bytes of the file that holds the groups, as SerializeGroups makes them, which is
// what an import writes; `count` is how many groups they hold, and `groups` (when given) receives
// the groups as well. On any problem `bytes` is left empty.
bool FileFromJson(const std::string& text, std::string& bytes, size_t& count, JsonProblems& problems,
                  const JsonOptions& options = JsonOptions(), GroupList* groups = nullptr);

// Where the bytes of a document that arrives as a stream come from: fills `buf` with up to `size`
// bytes and sets `got`, 0 at the stream's end; false when reading failed.
using StreamRead = std::function<bool(char* buf, size_t size, size_t& got)>;

// A document read from a stream as it arrives.
struct StreamedDocument
{
    enum End { Read, TooLarge, Unreadable, NotText, NotJson };
    End end = Read;
    uint64_t limit = 0;    // TooLarge: the limit that it passed, twice the one given for UTF-16
    std::string text;      // Read: the document in UTF-8, without the white space between its values
    std::string encoding;  // NotText: why it is none of the encodings, as DocumentAsUtf8 says it
    JsonProblems problems; // NotJson: the parser's error, or a list or object nested too deep

    // The places that FileFromJson names in `text`, as places in the document.
    void Place(JsonProblems& found) const;

    bool unmarked = false; // read without marks, as FileFromJson reads `text`
    uint64_t firstMarkKept = 0;
    std::string firstMarkPlace;
};

// Reads a document from a stream, at most `limit` bytes (twice that in UTF-16), as it arrives: the
// encoding, the syntax and how deep it nests are checked on the way, and it is refused at the first
// fault of any of them, or of its size, with no more read; what is kept is the text that
// FileFromJson takes. Its memory is that text, about half of an export, and a chunk.
StreamedDocument ReadStreamedDocument(const StreamRead& read, uint64_t limit);

#endif
