#ifndef REVIDEVED_CLI_DRYRUN_H
#define REVIDEVED_CLI_DRYRUN_H

// import --dry-run: every check of an import, then what it would change, group by group, in the
// row labels' terms; nothing written, no lock taken.

#include "configfile.h"
#include "configjson.h"

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

namespace cli
{

// What became of one group. Groups have no identity of their own, so the two lists are matched
// by their settings: the longest run of equal groups in the same order in both stays as it is; an
// equal group outside that run was moved; of the rest, those between the same two staying groups
// pair up in order as changed, and what is left over was removed or added.
struct GroupChange
{
    enum Kind { Changed, Removed, Added, Moved } kind;
    size_t before; // its place in the file now; none for Added
    size_t after;  // its place in the document; none for Removed
};

struct GroupComparison
{
    std::vector<GroupChange> changes; // in the document's order
    // Where the lists differ in too many places for the search to match them group by group, the
    // places in the file and in the document from which on they were paired in order, as if
    // each group had changed where it stands; none where they were matched all through.
    size_t inOrderBefore, inOrderAfter;
};

// The changes from `before` to `after`.
GroupComparison CompareGroups(const GroupList& before, const GroupList& after);

// import --dry-run. The right to replace the file is not needed to see what an import would do;
// when it is missing the report is given all the same, then one line says that an import would
// be refused, with the status that import gives.
int DryRun(const std::string& source, const std::string& path, const JsonOptions& options, std::istream& in,
           std::ostream& out, std::ostream& err);

} // namespace cli

#endif
