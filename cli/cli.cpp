#include "cli.h"

#include "commands.h"
#include "configfile.h"
#include "configjson.h"
#include "dryrun.h"
#include "outcomes.h"
#include "printable.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <iostream>
#include <set>

#ifndef REVIDEVED_VERSION
#define REVIDEVED_VERSION "0"
#endif

using namespace cli;

namespace
{

const std::set<std::string> kCommands = { "show", "check", "export", "import" };

// The first word that is no option nor an option's value: the command, as the user meant it.
std::string CommandWord(int argc, const char* const* argv)
{
    for ( int i = 1; i < argc; ++i )
    {
        const std::string a = argv[i];
        if ( a == "--file" || a == "-f" )
            ++i;
        else if ( a.empty() || a[0] != '-' )
            return a;
    }
    return std::string();
}

// CLI11's words for a command line it refuses, as the tool says the rest: one line after its name.
std::string UsageError(const CLI::App& app, const CLI::ParseError& e)
{
    std::string what = e.what();
    // By type: CLI11 names some errors after the command that raised them.
    const bool required = dynamic_cast<const CLI::RequiredError*>(&e) != nullptr;
    if ( dynamic_cast<const CLI::ExtrasError*>(&e) )
    {
        // In their order: CLI11 names them last first.
        what = "not expected here:";
        for ( const std::string& x : app.remaining(true) )
            what += " " + x;
    }
    else if ( required && what.compare(0, 12, "A subcommand") == 0 )
        what = "no command given; the commands are show, check, export and import";
    else if ( required && what.compare(0, 9, "JSON-FILE") == 0 )
        what = "import needs a document: a JSON file, or - for standard input";
    else if ( dynamic_cast<const CLI::ArgumentMismatch*>(&e) && what.find("required TEXT missing") != std::string::npos )
        what = what.substr(0, what.find(':')) + " needs a value";
    else if ( what.size() > 1 && std::islower(static_cast<unsigned char>(what[1])) )
        what[0] = char(std::tolower(static_cast<unsigned char>(what[0]))); // not a name such as JSON-FILE
    // The words repeat what was typed, which may hold anything.
    return std::string(kName) + ": " + TerminalSafeUtf8(what) + " (" + kName + " --help)\n";
}

} // namespace

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err)
{
    CLI::App app{ "Shows, checks, exports and imports the configuration file of the Ostrel fax "
                  "provider, the file that the revideved editor edits.",
                  kName };
    app.set_version_flag("--version", std::string(kName) + " " + REVIDEVED_VERSION);
    app.require_subcommand(1, 1);
    app.footer("Options may come before the command as after it. Exit status: 0 done; 1 the file is "
               "damaged, or check found values outside the editor's ranges; 2 wrong usage; 3 a file "
               "could not be read or replaced, or the output of show, check or export could not be "
               "written; 4 import: the document is not a valid configuration, nothing was written.");

    // Each option is the main command's, before the command, and the command's own, after it: the
    // help of each names it, and either place takes it.
    std::string file = ConfigFilePath().utf8_string();
    const std::string fileHelp = "the configuration file (default: " + file + ")";
    const auto notEmpty = [](const std::string& s) { return s.empty() ? std::string("must not be empty") : std::string(); };
    JsonOptions options;
    const auto fileOption = [&](CLI::App* on) {
        return on->add_option("-f,--file", file, fileHelp)->check(notEmpty)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    };
    const auto keepOption = [&](CLI::App* on) {
        return on->add_flag("--keep-out-of-range", options.keepOutOfRange,
                            "import: take a controller or a line count outside the editor's ranges as it is, "
                            "as the editor keeps a stored one");
    };
    bool dryRun = false;
    const auto dryRunOption = [&](CLI::App* on) {
        return on->add_flag("--dry-run", dryRun,
                            "import: check all that an import checks and say what it would change, group "
                            "by group; write nothing");
    };
    std::vector<CLI::Option*> fileOptions = { fileOption(&app) };
    // import's own, given before the command.
    const CLI::Option* importOnly[] = { keepOption(&app), dryRunOption(&app) };
    CLI::App* show = app.add_subcommand("show", "the line groups as a table");
    CLI::App* check = app.add_subcommand("check", "whether the file is whole and every value within the "
                                                  "editor's ranges (controller 1-32, lines 1-30)");
    CLI::App* exportCmd = app.add_subcommand("export", "the whole file as JSON, on standard output");
    CLI::App* import = app.add_subcommand("import", "replaces the file with the groups of a JSON document, "
                                                    "after checking all of it");
    std::string source;
    import->add_option("JSON-FILE", source, "the document, or - for standard input")->required()->check(notEmpty);
    keepOption(import);
    dryRunOption(import);
    for ( CLI::App* sub : { show, check, exportCmd, import } )
        fileOptions.push_back(fileOption(sub));

    // CLI11 takes an unknown command for a missing one, or for an argument of the main command.
    for ( int i = 1; i < argc; ++i )
        if ( std::string(argv[i]) == "--file=" )
        {
            // CLI11 would take the next word for its value.
            err << kName << ": --file: must not be empty (" << kName << " --help)\n";
            return kExitUsage;
        }
    const std::string command = CommandWord(argc, argv);
    if ( !command.empty() && !kCommands.count(command) )
    {
        err << kName << ": unknown command '" << TerminalSafeUtf8(command) << "'; the commands are show, "
            << "check, export and import (" << kName << " --help)\n";
        return kExitUsage;
    }
    try
    {
        app.parse(argc, argv);
    }
    catch ( const CLI::Success& e )
    {
        // --help and --version, on standard output.
        app.exit(e, out, err);
        return kExitOk;
    }
    catch ( const CLI::ParseError& e )
    {
        err << UsageError(app, e);
        return kExitUsage;
    }
    size_t files = 0;
    for ( const CLI::Option* o : fileOptions )
        files += o->count();
    if ( files > 1 )
    {
        err << kName << ": --file is given more than once (" << kName << " --help)\n";
        return kExitUsage;
    }
    for ( const CLI::Option* o : importOnly )
        if ( o->count() > 0 && !*import )
        {
            err << kName << ": " << o->get_name() << " is an option of import only (" << kName << " --help)\n";
            return kExitUsage;
        }

    try
    {
        if ( *import && dryRun )
        {
            const int status = DryRun(source, file, options, in, out, err);
            return Flushed(out, err) ? status : kExitFile;
        }
        if ( *import )
            return Import(source, file, options, in, out, err);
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
