#ifndef REVIDEVED_CLI_COMMANDS_H
#define REVIDEVED_CLI_COMMANDS_H

// The tool's commands, each on the configuration file at `path`; each returns its exit status.

#include "configfile.h"
#include "configjson.h"

#include <iosfwd>
#include <string>

namespace cli
{

int Show(const std::string& path, std::ostream& out, std::ostream& err);
int Check(const std::string& path, std::ostream& out, std::ostream& err);
int Export(const std::string& path, std::ostream& out, std::ostream& err);
// What an import would do, for a dry run: the file's groups now (those before any damage), and
// the document's, every check passed.
struct ImportPlan
{
    ReadEnd end = ReadEnd::Absent; // how the file's read ended: Absent, Whole or Damaged
    size_t stop = 0;               // Damaged: where the damage starts
    std::string present;           // the file's bytes now
    GroupList before;
    GroupList after;
    std::string bytes;             // the file it would write
};

// Replaces the file with the groups of the document `source` ("-" for `in`). With `plan`, checks
// all the same but writes nothing and takes no lock: `plan` receives what it would do. Whether
// this user may replace the file is then for the caller to ask.
int Import(const std::string& source, const std::string& path, const JsonOptions& options,
           std::istream& in, std::ostream& out, std::ostream& err, ImportPlan* plan = nullptr);

} // namespace cli

#endif
