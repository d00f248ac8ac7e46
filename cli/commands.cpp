#include "commands.h"

#include "cli.h"
#include "configfile.h"
#include "console.h"
#include "outcomes.h"
#include "platform.h"
#include "printable.h"
#include "settings.h"

#include <wx/intl.h>

#include <algorithm>
#include <iostream>

namespace cli
{

namespace
{

std::string Utf8(const wxString& s)
{
    return s.utf8_string();
}

// Width on a terminal, in characters rather than bytes.
size_t Width(const std::string& s)
{
    return size_t(std::count_if(s.begin(), s.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

} // namespace

int Show(const std::string& path, std::ostream& out, std::ostream& err)
{
    ReadFile file;
    if ( !Read(path, file, err) )
        return kExitFile;

    std::vector<std::vector<std::string>> rows(1, { "Row" });
    for ( const Setting& s : kSettings )
        rows[0].push_back(s.column);
    int64_t first = 0;
    for ( const auto& g : file.groups )
    {
        std::vector<std::string> row = { Utf8(GroupLabel(first, g->lines)) };
        for ( const Setting& s : kSettings )
            switch ( s.kind )
            {
                case SettingKind::Count: row.push_back(std::to_string(g.get()->*s.count)); break;
                case SettingKind::Flag: row.push_back(g.get()->*s.flag ? "yes" : "no"); break;
                case SettingKind::Number: row.push_back(TerminalSafe(g.get()->*s.number)); break;
                // As the sheet shows them: one number "11, 12" and the two 11 and 12 must not look alike.
                case SettingKind::Numbers: row.push_back(TerminalSafeNumbers(g.get()->*s.numbers)); break;
            }
        rows.push_back(std::move(row));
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
            const bool right = c > 0 && kSettings[c - 1].kind == SettingKind::Count;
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
        for ( const Setting& s : kSettings )
        {
            if ( s.kind != SettingKind::Count || s.range.Holds(g.*s.count) )
                continue;
            if ( findings.size() >= kListedProblems )
            {
                ++unlisted;
                continue;
            }
            // Named as import names them: "/groups/0/ctrl" is the first group, as in the JSON.
            findings.push_back("/groups/" + std::to_string(i) + "/" + s.name + ": " + std::to_string(g.*s.count) +
                               " is outside " + std::to_string(s.range.min) + "-" + std::to_string(s.range.max) +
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
int Import(const std::string& source, const std::string& path, const JsonOptions& options,
           std::istream& in, std::ostream& out, std::ostream& err, ImportPlan* plan)
{
    if ( !plan && !MayReplace(path, err) )
        return kExitFile;

    // What is there now counts as read, before the document (which may take long to parse): if
    // someone replaces the file meanwhile, theirs is kept as a backup.
    StoredFile seen;
    const ReadOutcome read = ReadConfigFile(path, seen.bytes, plan ? &plan->before : nullptr);
    switch ( read.end )
    {
        case ReadEnd::Absent:
            break;
        case ReadEnd::Folder:
            // The save says why it cannot replace it; a dry run, which saves nothing, says it here.
            if ( plan )
            {
                err << kName << ": " << path << " is a folder, not a configuration file; an import cannot replace it\n";
                return kExitFile;
            }
            break;
        case ReadEnd::Unreadable:
            // TRANSLATORS: the command-line tool; %s is the file's path, the second %s why, a clause such
            // as "die Datei „…“ kann nicht geöffnet werden (…)".
            SayUnreadable(err, _("%s kann nicht gelesen werden und wird daher nicht ersetzt: %s"), path, read.error);
            return kExitFile;
        case ReadEnd::TooLarge:
            err << kName << ": " << path << " is larger than " << (platform::kMaxFileBytes >> 20)
                << " MiB, far more than any configuration; it is not replaced\n";
            return kExitFile;
        case ReadEnd::Whole:
        case ReadEnd::Damaged:
            break;
    }
    seen.present = read.present();

    Document doc;
    const int status = ReadDocument(source, in, doc, err);
    if ( status != kExitOk )
        return status;
    std::string& text = doc.text;

    const std::string name = source == "-" ? "standard input" : source;
    const std::string encoding = doc.streamed ? doc.stream.encoding : DocumentAsUtf8(text);
    if ( !encoding.empty() )
    {
        err << kName << ": " << name << ": " << encoding << "; " << kDocumentEncodings << "; " << path
            << " was not changed\n";
        return kExitBadInput;
    }
    // The import writes the bytes that the reader makes as it checks the document; only a dry run,
    // which compares them with the file's, needs the groups themselves.
    GroupList groups;
    std::string bytes;
    size_t count = 0;
    JsonProblems problems = doc.stream.problems;
    if ( !problems.listed.empty() || !FileFromJson(text, bytes, count, problems, options, plan ? &groups : nullptr) )
    {
        if ( doc.streamed )
            doc.stream.Place(problems);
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

    // The reader takes no file above its bound: one written larger could never be read again.
    if ( bytes.size() > platform::kMaxFileBytes )
    {
        err << name << ": the document: its " << Groups(count) << " make a file of " << bytes.size()
            << " bytes, more than the " << (platform::kMaxFileBytes >> 20)
            << " MiB that a configuration file may have\n";
        err << kName << ": " << path << " was not changed\n";
        return kExitBadInput;
    }

    if ( plan )
    {
        plan->end = read.end;
        plan->stop = read.stop;
        plan->present = std::move(seen.bytes);
        plan->after = std::move(groups);
        plan->bytes = std::move(bytes);
        return kExitOk;
    }

    // A failure is said by the save itself, in one line, and so is where a version it replaced is kept.
    SaveResult saved;
    {
        const console::SaveInProgress saving;
        saved = SaveSerializedTo(wxString::FromUTF8(path), bytes, &seen);
    }
    if ( !saved.ok() )
        return kExitFile;
    out << path << ": replaced with " << Groups(count) << "\n";
    // The file is replaced: a failure would send a script to do it again, or to restore the old
    // one. Only the report of it is lost.
    const std::string lost = OutputLost(out);
    if ( !lost.empty() )
        err << kName << ": warning: " << lost << "; " << path << " was replaced all the same\n";
    return kExitOk;
}

} // namespace cli
