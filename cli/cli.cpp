#include "cli.h"

#include "configfile.h"
#include "configjson.h"
#include "console.h"
#include "platform.h"
#include "printable.h"

#include <CLI/CLI.hpp>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <set>

#ifndef REVIDEVED_VERSION
#define REVIDEVED_VERSION "0"
#endif

namespace
{

const char kName[] = "revideved-cli";

// The file as read: its groups, and where reading stopped if not at its end.
struct ReadFile
{
    std::string bytes;
    GroupList groups;
    bool whole = false;
    size_t end = 0;
};

// Reads the configuration; on failure says why on `err`, in one line, and returns false.
bool Read(const std::string& path, ReadFile& file, std::ostream& err)
{
    platform::SysError e;
    switch ( platform::ReadWholeFile(path, file.bytes, e) )
    {
        case platform::ReadStatus::Missing:
            err << kName << ": there is no configuration file " << path << "\n";
            return false;
        case platform::ReadStatus::Failed:
            // Around the library's words, in their language.
            err << kName << ": "
                << wxString::Format(_("%s kann nicht gelesen werden: %s"), wxString::FromUTF8(path),
                                    DescribeFailure(e)).utf8_string()
                << "\n";
            return false;
        case platform::ReadStatus::TooLarge:
            err << kName << ": " << path << " is larger than " << (platform::kMaxFileBytes >> 20)
                << " MiB, far more than any configuration; it is not read\n";
            return false;
        case platform::ReadStatus::Ok:
            break;
    }
    file.whole = ParseGroups(reinterpret_cast<const unsigned char*>(file.bytes.data()), file.bytes.size(),
                             &file.groups, &file.end);
    return true;
}

std::string Groups(size_t n)
{
    return std::to_string(n) + (n == 1 ? " line group" : " line groups");
}

std::string Damage(const std::string& path, const ReadFile& file)
{
    return path + " is damaged from byte " + std::to_string(file.end) + " on: the " +
           Groups(file.groups.size()) + " before it were read, nothing after it";
}

std::string Utf8(const wxString& s)
{
    return s.utf8_string();
}

// Width on a terminal, in characters rather than bytes.
size_t Width(const std::string& s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

int Show(const std::string& path, std::ostream& out, std::ostream& err)
{
    ReadFile file;
    if ( !Read(path, file, err) )
        return kExitFile;

    std::vector<std::vector<std::string>> rows = {
        { "Row", "Controller", "Lines", "CLIP", "Outgoing", "Incoming" }
    };
    int64_t first = 0;
    for ( const auto& g : file.groups )
    {
        std::string incoming;
        for ( const wxString& n : g->inbound )
            incoming += (incoming.empty() ? "" : ", ") + Printable(n);
        rows.push_back({ Utf8(GroupLabel(first, g->lines)), std::to_string(g->ctrl), std::to_string(g->lines),
                         g->clip ? "yes" : "no", Printable(g->outbound), incoming });
        first += g->lines;
    }
    std::vector<size_t> widths(rows[0].size(), 0);
    for ( const auto& row : rows )
        for ( size_t c = 0; c < row.size(); ++c )
            widths[c] = std::max(widths[c], Width(row[c]));
    for ( const auto& row : rows )
    {
        std::string line;
        for ( size_t c = 0; c < row.size(); ++c )
        {
            // Numbers stand right, as in a spreadsheet; the last column needs no padding.
            const std::string pad(widths[c] - Width(row[c]), ' ');
            const bool right = c == 1 || c == 2;
            line += right ? pad + row[c] : c + 1 == row.size() ? row[c] : row[c] + pad;
            if ( c + 1 < row.size() )
                line += "  ";
        }
        line.erase(line.find_last_not_of(' ') + 1);
        out << line << "\n";
    }
    if ( file.groups.empty() )
        out << "(no line groups)\n";
    if ( !file.whole )
    {
        err << kName << ": " << Damage(path, file) << "\n";
        return kExitFindings;
    }
    return kExitOk;
}

int Check(const std::string& path, std::ostream& out, std::ostream& err)
{
    ReadFile file;
    if ( !Read(path, file, err) )
        return kExitFile;

    // The first findings by name, the rest by number: a large file can hold millions.
    std::vector<std::string> findings;
    uint64_t unlisted = 0;
    int64_t first = 0;
    for ( size_t i = 0; i < file.groups.size(); ++i )
    {
        const LineGroup& g = *file.groups[i];
        const struct { const char* field; int32_t value; ValueRange range; } values[] = {
            { "ctrl", g.ctrl, kControllerRange }, { "lines", g.lines, kLinesRange },
        };
        for ( const auto& v : values )
        {
            if ( v.value >= v.range.min && v.value <= v.range.max )
                continue;
            if ( findings.size() >= kListedProblems )
            {
                ++unlisted;
                continue;
            }
            // Named as import names them: "/groups/0/ctrl" is the first group, as in the JSON.
            findings.push_back("/groups/" + std::to_string(i) + "/" + v.field + ": " + std::to_string(v.value) +
                               " is outside " + std::to_string(v.range.min) + "-" + std::to_string(v.range.max) +
                               " (row " + Utf8(GroupLabel(first, g.lines)) + ")");
        }
        first += g.lines;
    }
    for ( const std::string& f : findings )
        out << path << ": " << f << "\n";
    if ( unlisted > 0 )
        out << kName << ": " << path << ": ... and " << unlisted << (unlisted == 1 ? " more value" : " more values")
            << " outside the editor's ranges\n";
    // Named whatever comes before it: there is at most one, and it means that groups are missing.
    if ( !file.whole )
        out << path << ": byte " << file.end << ": the file is damaged here; no line group after it can be read\n";
    if ( !findings.empty() || !file.whole )
        return kExitFindings;
    out << path << ": " << Groups(file.groups.size()) << ", all whole and within the editor's ranges\n";
    return kExitOk;
}

int Export(const std::string& path, std::ostream& out, std::ostream& err)
{
    ReadFile file;
    if ( !Read(path, file, err) )
        return kExitFile;
    out << GroupsToJson(file.groups);
    if ( !file.whole )
    {
        err << kName << ": " << Damage(path, file) << "\n";
        return kExitFindings;
    }
    return kExitOk;
}

// No export of a file that the reader takes comes near this: each byte of a file becomes at most
// twelve characters (an empty incoming number: its indentation, quotes, comma and line break).
// In UTF-16 each of those characters takes two bytes.
constexpr uint64_t kMaxDocumentBytes = 12 * platform::kMaxFileBytes;

// Reads the document; on failure says why, in one line, and returns false.
bool ReadDocument(const std::string& source, std::istream& in, std::string& text, std::ostream& err)
{
    const std::string name = source == "-" ? "standard input" : source;
    const auto limit = [&text] {
        const bool utf16 = text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0;
        return utf16 ? 2 * kMaxDocumentBytes : kMaxDocumentBytes;
    };
    auto tooLarge = [&] {
        err << kName << ": " << name << " is larger than " << (limit() >> 20)
            << " MiB, more than the export of any configuration; nothing was changed\n";
        return false;
    };
    char buf[65536];
    if ( source == "-" )
    {
        while ( in )
        {
            in.read(buf, sizeof buf);
            if ( text.size() + size_t(in.gcount()) > limit() )
                return tooLarge();
            text.append(buf, size_t(in.gcount()));
        }
        if ( in.bad() )
        {
            err << kName << ": standard input could not be read; nothing was changed\n";
            return false;
        }
        return true;
    }
    std::FILE* f = console::OpenForReading(source);
    if ( !f )
    {
        err << kName << ": cannot open " << source << ": " << std::strerror(errno) << "\n";
        return false;
    }
    for ( ;; )
    {
        const size_t n = std::fread(buf, 1, sizeof buf, f);
        if ( text.size() + n > limit() )
        {
            std::fclose(f);
            return tooLarge();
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
        return false;
    }
    return true;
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
        err << "folder " << folder.utf8_string() << ": " << wxSysErrorMsgStr(code).utf8_string();
    err << "; nothing was changed\n";
    return false;
}

int Import(const std::string& source, const std::string& path, const JsonOptions& options,
           std::istream& in, std::ostream& out, std::ostream& err)
{
    if ( !MayReplace(path, err) )
        return kExitFile;

    // What is there now counts as read, before the document (which may take long to parse): if
    // someone replaces the file meanwhile, theirs is kept as a backup.
    StoredFile seen;
    platform::SysError e;
    switch ( platform::ReadWholeFile(path, seen.bytes, e) )
    {
        case platform::ReadStatus::Missing:
            break;
        case platform::ReadStatus::Failed:
            err << kName << ": "
                << wxString::Format(_("%s kann nicht gelesen werden und wird daher nicht ersetzt: %s"),
                                    wxString::FromUTF8(path), DescribeFailure(e)).utf8_string()
                << "\n";
            return kExitFile;
        case platform::ReadStatus::TooLarge:
            err << kName << ": " << path << " is larger than " << (platform::kMaxFileBytes >> 20)
                << " MiB, far more than any configuration; it is not replaced\n";
            return kExitFile;
        case platform::ReadStatus::Ok:
            seen.present = true;
            break;
    }

    std::string text;
    if ( !ReadDocument(source, in, text, err) )
        return kExitFile;

    const std::string name = source == "-" ? "standard input" : source;
    const std::string encoding = DocumentAsUtf8(text);
    if ( !encoding.empty() )
    {
        err << kName << ": " << name << ": " << encoding << "; " << kDocumentEncodings << "; " << path
            << " was not changed\n";
        return kExitBadInput;
    }
    GroupList groups;
    JsonProblems problems;
    if ( !GroupsFromJson(text, groups, problems, options) )
    {
        for ( const JsonProblem& p : problems.listed )
            err << name << ": " << (p.where.empty() ? "the document" : p.where) << ": " << p.what << "\n";
        if ( problems.unlisted > 0 )
            err << kName << ": " << name << ": ... and " << problems.unlisted
                << (problems.unlisted == 1 ? " more error" : " more errors") << "\n";
        err << kName << ": " << path << " was not changed\n";
        return kExitBadInput;
    }
    text.clear();
    text.shrink_to_fit();

    std::vector<const LineGroup*> pointers;
    for ( const auto& g : groups )
        pointers.push_back(g.get());
    // The reader takes no file above its bound: one written larger could never be read again.
    const size_t bytes = SerializeGroups(pointers).size();
    if ( bytes > platform::kMaxFileBytes )
    {
        err << name << ": the document: its " << Groups(groups.size()) << " make a file of " << bytes
            << " bytes, more than the " << (platform::kMaxFileBytes >> 20)
            << " MiB that a configuration file may have\n";
        err << kName << ": " << path << " was not changed\n";
        return kExitBadInput;
    }

    // A failure is said by the save itself, in one line, and so is where a version it replaced is kept.
    const SaveResult saved = SaveGroupsTo(wxString::FromUTF8(path), pointers, &seen);
    if ( !saved.ok() )
        return kExitFile;
    out << path << ": replaced with " << Groups(groups.size()) << "\n";
    return kExitOk;
}

// Whether what was written reached its destination: a full disk must not pass for a backup.
bool Flushed(std::ostream& out, std::ostream& err)
{
    errno = 0;
    out.flush();
    if ( out )
        return true;
    const int code = errno;
    err << kName << ": the output could not be written";
    if ( code != 0 )
        err << ": " << std::strerror(code);
    err << "\n";
    return false;
}

} // namespace

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    CLI::App app{ "Shows, checks, exports and imports the configuration file of the Ostrel fax "
                  "provider, the file that the revideved editor edits.",
                  kName };
    app.set_version_flag("--version", std::string(kName) + " " + REVIDEVED_VERSION);
    app.require_subcommand(1, 1);
    app.footer("Exit status: 0 done; 1 the file is damaged, or check found values outside the "
               "editor's ranges; 2 wrong usage; 3 a file could not be read or replaced, or the "
               "output could not be written; 4 import: the document is not a valid configuration, "
               "nothing was written.");

    std::string file = ConfigFilePath().utf8_string();
    const std::string fileHelp = "the configuration file (default: " + file + ")";
    CLI::App* show = app.add_subcommand("show", "the line groups as a table");
    CLI::App* check = app.add_subcommand("check", "whether the file is whole and every value within the "
                                                  "editor's ranges (controller 1-32, lines 1-30)");
    CLI::App* exportCmd = app.add_subcommand("export", "the whole file as JSON, on standard output");
    CLI::App* import = app.add_subcommand("import", "replaces the file with the groups of a JSON document, "
                                                    "after checking all of it");
    std::string source;
    import->add_option("JSON-FILE", source, "the document, or - for standard input")->required();
    JsonOptions options;
    import->add_flag("--keep-out-of-range", options.keepOutOfRange,
                     "take a controller or a line count outside the editor's ranges as it is, as the "
                     "editor keeps a stored one");
    const auto notEmpty = [](const std::string& s) { return s.empty() ? std::string("must not be empty") : std::string(); };
    for ( CLI::App* sub : { show, check, exportCmd, import } )
        sub->add_option("--file", file, fileHelp)->check(notEmpty);

    // CLI11 takes an unknown first word for a missing command; say what it is.
    const std::set<std::string> commands = { "show", "check", "export", "import" };
    if ( argc > 1 && argv[1][0] != '-' && !commands.count(argv[1]) )
    {
        err << kName << ": unknown command '" << argv[1] << "'; the commands are show, check, export "
            << "and import (" << kName << " --help)\n";
        return kExitUsage;
    }
    try
    {
        app.parse(argc, argv);
    }
    catch ( const CLI::ParseError& e )
    {
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    }

    try
    {
        if ( *import )
        {
            const int status = Import(source, file, options, in, out, err);
            // The file is replaced by now; only the report of it is lost.
            if ( !Flushed(out, err) && status == kExitOk )
                err << kName << ": " << file << " was replaced all the same\n";
            return status;
        }
        const int status = *show ? Show(file, out, err) : *check ? Check(file, out, err) : Export(file, out, err);
        return Flushed(out, err) ? status : kExitFile;
    }
    catch ( const std::bad_alloc& )
    {
        err << kName << ": not enough memory; nothing was changed\n";
        return kExitFile;
    }
    catch ( const std::exception& e )
    {
        err << kName << ": " << e.what() << "; nothing was changed\n";
        return kExitFile;
    }
}
