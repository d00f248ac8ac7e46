#ifndef REVIDEVED_CLI_CLI_H
#define REVIDEVED_CLI_CLI_H

// The command-line tool as a function of its arguments and streams, so that tests run it whole.

#include <iosfwd>

enum ExitStatus
{
    kExitOk = 0,
    kExitFindings = 1,  // the file is damaged, or check found values outside the editor's ranges
    kExitUsage = 2,     // the command line is wrong
    kExitFile = 3,      // a file could not be read or replaced, or may not be replaced
    kExitBadInput = 4,  // import: the document is not a valid configuration; nothing was written
};

int RunCli(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err);

#endif
