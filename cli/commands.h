#ifndef REVIDEVED_CLI_COMMANDS_H
#define REVIDEVED_CLI_COMMANDS_H

// The tool's commands, each on the configuration file at `path`; each returns its exit status.

#include "configjson.h"

#include <iosfwd>
#include <string>

namespace cli
{

int Show(const std::string& path, std::ostream& out, std::ostream& err);
int Check(const std::string& path, std::ostream& out, std::ostream& err);
int Export(const std::string& path, std::ostream& out, std::ostream& err);
// Replaces the file with the groups of the document `source` ("-" for `in`).
int Import(const std::string& source, const std::string& path, const JsonOptions& options,
           std::istream& in, std::ostream& out, std::ostream& err);

} // namespace cli

#endif
