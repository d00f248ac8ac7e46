#ifndef REVIDEVED_CLI_OUTCOMES_H
#define REVIDEVED_CLI_OUTCOMES_H

// What the commands read and write, and each way that fails said in one line on the error stream,
// after the tool's name.

#include "configfile.h"
#include "configjson.h"

#include <iosfwd>
#include <string>

namespace cli
{

extern const char kName[];

// The file as read: its groups, and where reading stopped if not at its end.
struct ReadFile
{
    std::string bytes;
    GroupList groups;
    bool whole = false;
    size_t end = 0;
};

// Reads the configuration; on failure says why on `err`, in one line, and returns false.
bool Read(const std::string& path, ReadFile& file, std::ostream& err);

// The line for a file that could not be read: `format`, in the library's language, holds the
// file's path and then why, which says "it" for that same file.
void SayUnreadable(std::ostream& err, const wxString& format, const std::string& path,
                   const platform::SysError& error);

// "1 line group", "2 line groups".
std::string Groups(size_t n);

// What a damaged file gave, and from where nothing was read.
std::string Damage(const std::string& path, const ReadFile& file);

// The document as read: a regular file's text whole, or what a stream's reading kept of it, after
// the checks made on the way.
struct Document
{
    std::string text;
    bool streamed = false;
    StreamedDocument stream; // when streamed: whether it was text, and JSON (its text is in `text`)
};

// Reads the document, from `in` when `source` is "-"; on failure says why, in one line. A regular
// file larger than any export is refused before it is read; anything else (standard input, a pipe,
// a device) is read as it arrives, and refused at its first fault. Returns the exit status: kExitOk
// when read, kExitFile when it could not be, kExitBadInput when it is larger than any export.
int ReadDocument(const std::string& source, std::istream& in, Document& doc, std::ostream& err);

// Whether this user may replace the file; if not, says why.
bool MayReplace(const std::string& path, std::ostream& err);

// Why what was written did not reach its destination, in a few words; empty when it did.
std::string OutputLost(std::ostream& out);

// Whether what was written reached its destination: a full disk must not pass for a backup. If
// not, says why.
bool Flushed(std::ostream& out, std::ostream& err);

} // namespace cli

#endif
