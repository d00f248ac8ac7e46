#include "cli.h"

#include "configfile.h"
#include "configjson.h"
#include "platform.h"

#include <CLI/CLI.hpp>
#include <wx/filename.h>
#include <wx/log.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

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

// Reads the configuration; on failure says why on `err` and returns false.
bool Read(const std::string& path, ReadFile& file, std::ostream& err)
{
    platform::SysError e;
    switch ( platform::ReadWholeFile(path, file.bytes, e) )
    {
        case platform::ReadStatus::Missing:
            err << kName << ": there is no configuration file " << path << "\n";
            return false;
        case platform::ReadStatus::Failed:
            err << kName << ": cannot read " << path << ": " << wxSysErrorMsgStr(e.code).utf8_string() << "\n";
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

std::string Damage(const std::string& path, const ReadFile& file)
{
    return path + " is damaged from byte " + std::to_string(file.end) + " on: the " +
           std::to_string(file.groups.size()) + " line groups before it were read, nothing after it";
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
            incoming += (incoming.empty() ? "" : ", ") + Utf8(n);
        rows.push_back({ Utf8(GroupLabel(first, g->lines)), std::to_string(g->ctrl), std::to_string(g->lines),
                         g->clip ? "yes" : "no", Utf8(g->outbound), incoming });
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

    std::vector<std::string> findings;
    int64_t first = 0;
    for ( size_t i = 0; i < file.groups.size(); ++i )
    {
        const LineGroup& g = *file.groups[i];
        const std::string group = "group " + std::to_string(i + 1) + " (" + Utf8(GroupLabel(first, g.lines)) + ")";
        const struct { const char* field; int32_t value; ValueRange range; } values[] = {
            { "ctrl", g.ctrl, kControllerRange }, { "lines", g.lines, kLinesRange },
        };
        for ( const auto& v : values )
            if ( v.value < v.range.min || v.value > v.range.max )
                findings.push_back(group + ": " + v.field + " " + std::to_string(v.value) + " is outside " +
                                   std::to_string(v.range.min) + "-" + std::to_string(v.range.max));
        first += g.lines;
    }
    if ( !file.whole )
        findings.push_back("byte " + std::to_string(file.end) + ": the file is damaged here; no line group "
                           "after it can be read");
    for ( const std::string& f : findings )
        out << path << ": " << f << "\n";
    if ( !findings.empty() )
        return kExitFindings;
    out << path << ": " << file.groups.size() << " line groups, all whole and within the editor's ranges\n";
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

int Import(const std::string& source, const std::string& path, std::istream& in, std::ostream& out,
           std::ostream& err)
{
    const wxString wpath = wxString::FromUTF8(path);
    wxString folder = wxFileName(wpath).GetPath();
    if ( folder.empty() )
        folder = ".";
    if ( !platform::DirectoryWritable(folder.utf8_string()) )
    {
        err << kName << ": " << path << " cannot be replaced: run the command as root (sudo " << kName
            << " import ...); nothing was changed\n";
        return kExitFile;
    }

    std::string text;
    if ( source == "-" )
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    else
    {
        std::ifstream f(source, std::ios::binary);
        if ( !f )
        {
            err << kName << ": cannot read " << source << "\n";
            return kExitFile;
        }
        text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    GroupList groups;
    std::vector<JsonProblem> problems;
    if ( !GroupsFromJson(text, groups, problems) )
    {
        const std::string name = source == "-" ? "standard input" : source;
        for ( const JsonProblem& p : problems )
            err << name << ": " << (p.where.empty() ? "the document" : p.where) << ": " << p.what << "\n";
        err << kName << ": " << path << " was not changed\n";
        return kExitBadInput;
    }

    // What is there now counts as read: if someone replaces it while this runs, theirs is kept.
    StoredFile seen;
    platform::SysError e;
    seen.present = platform::ReadWholeFile(path, seen.bytes, e) == platform::ReadStatus::Ok;
    std::vector<const LineGroup*> pointers;
    for ( const auto& g : groups )
        pointers.push_back(g.get());
    if ( !SaveGroupsTo(wpath, pointers, seen.present ? &seen : nullptr).ok() )
    {
        err << kName << ": " << path << " was not replaced; the messages above say why\n";
        return kExitFile;
    }
    out << path << ": replaced with " << groups.size() << " line groups\n";
    return kExitOk;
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
               "editor's ranges; 2 wrong usage; 3 a file could not be read or replaced; 4 import: "
               "the document is not a valid configuration, nothing was written.");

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
    for ( CLI::App* sub : { show, check, exportCmd, import } )
        sub->add_option("--file", file, fileHelp);

    try
    {
        app.parse(argc, argv);
    }
    catch ( const CLI::ParseError& e )
    {
        return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
    }

    if ( *show )
        return Show(file, out, err);
    if ( *check )
        return Check(file, out, err);
    if ( *exportCmd )
        return Export(file, out, err);
    return Import(source, file, in, out, err);
}
