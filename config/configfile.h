#ifndef REVIDEVED_CONFIG_CONFIGFILE_H
#define REVIDEVED_CONFIG_CONFIGFILE_H

#include "linegroup.h"

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

using GroupList = std::vector<std::unique_ptr<LineGroup>>;

// Full path of the fax provider's configuration file.
wxString ConfigFilePath();

// The stored line groups, in file order; empty when there is no file. A damaged file gives the
// groups before the damage and a warning in the log.
GroupList LoadGroups();

// Replaces the configuration file with these groups, in this order. Failures go to the log and
// leave the old file as it was; a damaged old file is first kept beside it as ".bak".
void SaveGroups(const std::vector<const LineGroup*>& groups);

// The file format on its own, without files.

// Appends to `groups` (when given) the records that `data` holds, up to the first damaged one.
// Returns whether the data was taken whole: every record complete, no bytes left over.
bool ParseGroups(const unsigned char* data, size_t size, GroupList* groups);

// The bytes of a file holding these groups. A number longer than the format holds is shortened,
// and more than 255 incoming numbers are cut to 255, each with a warning in the log.
std::string SerializeGroups(const std::vector<const LineGroup*>& groups);

#endif
