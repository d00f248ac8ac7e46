#ifndef REVIDEVED_CONFIG_CONFIGFORMAT_H
#define REVIDEVED_CONFIG_CONFIGFORMAT_H

// The configuration file's format on its own, without files: its bytes from groups and back.

#include "linegroup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Appends to `groups` (when given) the records that `data` holds, up to the first damaged one.
// Returns whether the data was taken whole: every record complete, no bytes left over. `end`
// (when given) receives the offset where reading stopped: the size, or where the damage starts.
bool ParseGroups(const unsigned char* data, size_t size, GroupList* groups, size_t* end = nullptr);

// The bytes of a file holding these groups. A number longer than the format holds is shortened,
// and more than 255 incoming numbers are cut to 255, each with a warning in the log.
std::string SerializeGroups(const std::vector<const LineGroup*>& groups);

// The same written a group at a time, for a writer that has each group's numbers in the file's
// bytes already (the import, which checks them in that form) and no LineGroup: StartFile, then
// AppendRecord for each group in order, then FinishFile with how many were appended. `fixed` gives
// the whole numbers and flags (its numbers are not read), `outbound` the outgoing number's bytes,
// `inbound` each incoming number's bytes after its length byte, as the file holds them; the caller
// has kept both within the format's limits.
void StartFile(std::string& out);
void AppendRecord(std::string& out, const LineGroup& fixed, const std::string& outbound,
                  const std::string& inbound, size_t inCount);
void FinishFile(std::string& out, size_t count);

#endif
