#ifndef REVIDEVED_CLI_CONFIGJSON_H
#define REVIDEVED_CLI_CONFIGJSON_H

// The configuration as JSON text, both ways: what `export` writes and `import` takes.

#include "configfile.h"

#include <string>
#include <vector>

// The groups as a JSON document, ending in a newline.
std::string GroupsToJson(const GroupList& groups);

// One thing wrong with a document: where (a JSON pointer such as "/groups/2/ctrl", or "line L,
// column C" for text that is not JSON at all) and what.
struct JsonProblem
{
    std::string where;
    std::string what;
};

struct JsonOptions
{
    // Takes a controller or line count outside the editor's ranges, as long as the file can hold
    // it: the editor keeps such stored values as they are, so their export must come back.
    bool keepOutOfRange = false;
};

// Takes the groups from a document, checked against everything the file and the editor require.
// On any problem `groups` is left empty and every problem found is in `problems`.
bool GroupsFromJson(const std::string& text, GroupList& groups, std::vector<JsonProblem>& problems,
                    const JsonOptions& options = JsonOptions());

#endif
