#include "outcomes.h"

#include "cli.h"
#include "console.h"
#include "failure.h"
#include "platform.h"

#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace cli
{

const char kName[] = "revideved-cli";

void SayUnreadable(std::ostream& err, const wxString& format, const std::string& path,
                   const platform::SysError& error)
{
    const wxString file = wxString::FromUTF8(path);
    err << kName << ": " << wxString::Format(format, file, DescribeFailure(error, file)).utf8_string() << "\n";
}

bool Read(const std::string& path, ReadFile& file, std::ostream& err)
{
    const ReadOutcome read = ReadConfigFile(path, file.bytes, &file.groups);
    switch ( read.end )
    {
        case ReadEnd::Absent:
            err << kName << ": there is no configuration file " << path << "\n";
            return false;
        case ReadEnd::Folder:
            err << kName << ": " << path << " is a folder, not a configuration file\n";
            return false;
        case ReadEnd::Unreadable:
            // Around the library's words, in their language.
            // TRANSLATORS: the command-line tool; %s is the file's path, the second %s why, a clause such
            // as "die Datei „…“ kann nicht geöffnet werden (…)".
            SayUnreadable(err, _("%s kann nicht gelesen werden: %s"), path, read.error);
            return false;
        case ReadEnd::TooLarge:
            err << kName << ": " << path << " is larger than " << (platform::kMaxFileBytes >> 20)
                << " MiB, far more than any configuration; it is not read\n";
            return false;
        case ReadEnd::Whole:
        case ReadEnd::Damaged:
            break;
    }
    file.whole = read.end == ReadEnd::Whole;
    file.end = read.stop;
    return true;
}

std::string Groups(size_t n)
{
    return std::to_string(n) + (n == 1 ? " line group" : " line groups");
}

std::string Damage(const std::string& path, const ReadFile& file)
{
    // The tool's own words are English whatever the language, and so is their plural.
    const size_t n = file.groups.size();
    return path + " is damaged from byte " + std::to_string(file.end) + " on: the " + Groups(n) + " before it " +
           (n == 1 ? "was" : "were") + " read, nothing after it";
}

namespace
{

// No export of a file that the reader takes comes near this: each byte of a file becomes at most
// twelve characters (an empty incoming number: its indentation, quotes, comma and line break).
// In UTF-16 each of those characters takes two bytes.
constexpr uint64_t kMaxDocumentBytes = 12 * platform::kMaxFileBytes;

} // namespace

int ReadDocument(const std::string& source, std::istream& in, Document& doc, std::ostream& err)
{
    std::string& text = doc.text;
    const std::string name = source == "-" ? "standard input" : source;
    const auto limit = [&text] {
        const bool utf16 = text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0;
        return utf16 ? 2 * kMaxDocumentBytes : kMaxDocumentBytes;
    };
    // The document's own fault, as any other that makes it no configuration.
    auto tooLarge = [&](uint64_t bound) {
        err << kName << ": " << name << " is larger than " << (bound >> 20)
            << " MiB, more than the export of any configuration; nothing was changed\n";
        return kExitBadInput;
    };
    // A stream costs what its reading keeps, not all it holds: it is refused at its first fault.
    const auto streamed = [&](const StreamRead& read) {
        doc.streamed = true;
        doc.stream = ReadStreamedDocument(read, kMaxDocumentBytes);
        text = std::move(doc.stream.text);
        if ( doc.stream.end == StreamedDocument::TooLarge )
            return tooLarge(doc.stream.limit);
        return doc.stream.end == StreamedDocument::Unreadable ? kExitFile : kExitOk;
    };
    if ( source == "-" )
    {
        const int status = streamed([&in](char* buf, size_t size, size_t& got) {
            in.read(buf, std::streamsize(size));
            got = size_t(in.gcount());
            return !in.bad();
        });
        if ( status == kExitFile )
        {
            const std::string why = console::InputFailure();
            err << kName << ": standard input could not be read" << (why.empty() ? "" : ": ") << why
                << "; nothing was changed\n";
        }
        return status;
    }
    std::FILE* f = console::OpenForReading(source);
    if ( !f )
    {
        err << kName << ": cannot open " << source << ": " << std::strerror(errno) << "\n";
        return kExitFile;
    }
    char buf[65536];
    uint64_t size = 0;
    if ( !console::RegularFileSize(f, size) )
    {
        int code = 0;
        const int status = streamed([f, &code](char* buf, size_t size, size_t& got) {
            got = std::fread(buf, 1, size, f);
            code = errno;
            return got > 0 || !std::ferror(f);
        });
        std::fclose(f);
        if ( status == kExitFile )
            err << kName << ": cannot read " << source << ": " << std::strerror(code) << "\n";
        return status;
    }
    // Refused by its size before it is read; its first two bytes tell whether it is UTF-16.
    if ( size > kMaxDocumentBytes )
    {
        text.assign(buf, std::fread(buf, 1, 2, f));
        if ( size > limit() )
        {
            std::fclose(f);
            return tooLarge(limit());
        }
    }
    // Room for all of it at once: growing a string of megabytes step by step copied it several times.
    text.reserve(size_t(size));
    for ( ;; )
    {
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        // A file that grows while it is read.
        if ( text.size() + n > limit() )
        {
            std::fclose(f);
            return tooLarge(limit());
        }
        text.append(buf, n);
        if ( n < sizeof buf )
            break;
    }
    const int code = errno;
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if ( failed )
    {
        err << kName << ": cannot read " << source << ": " << std::strerror(code) << "\n";
        return kExitFile;
    }
    return kExitOk;
}

// Whether this user may replace the file; if not, says why.
bool MayReplace(const std::string& path, std::ostream& err)
{
    wxString folder = wxFileName(wxString::FromUTF8(path)).GetPath();
    if ( folder.empty() )
        folder = ".";
    int code = 0;
    if ( platform::DirectoryWritable(folder.utf8_string(), &code) )
        return true;
    err << kName << ": " << path << " cannot be replaced: ";
    const console::WriteRefusal refusal = console::ClassifyWriteRefusal(code);
    const bool missing = refusal == console::WriteRefusal::Missing;
    const bool denied = refusal == console::WriteRefusal::Denied;
    const std::string elevate = console::HowToElevate(kName);
    if ( missing )
        err << "there is no folder " << folder.utf8_string();
    else if ( denied && !platform::IsAdministrator() )
        err << elevate;
    else
        err << "folder " << folder.utf8_string() << ": " << SystemMessage(code).utf8_string();
    err << "; nothing was changed\n";
    return false;
}

std::string OutputLost(std::ostream& out)
{
    out.flush();
    if ( out )
        return std::string();
    const std::string why = console::OutputFailure();
    return "the output could not be written" + (why.empty() ? std::string() : ": " + why);
}

bool Flushed(std::ostream& out, std::ostream& err)
{
    const std::string lost = OutputLost(out);
    if ( !lost.empty() )
        err << kName << ": " << lost << "\n";
    return lost.empty();
}

} // namespace cli
