#include "cli.h"

#include "commands.h"
#include "configfile.h"
#include "configjson.h"
#include "dryrun.h"
#include "outcomes.h"

#include <CLI/CLI.hpp>

#include <iostream>
#include <set>

#ifndef REVIDEVED_VERSION
#define REVIDEVED_VERSION "0"
#endif

using namespace cli;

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
    bool dryRun = false;
    import->add_flag("--dry-run", dryRun,
                     "check all that an import checks and say what it would change, group by group; "
                     "write nothing");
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
        if ( *import && dryRun )
        {
            const int status = DryRun(source, file, options, in, out, err);
            return Flushed(out, err) ? status : kExitFile;
        }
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
