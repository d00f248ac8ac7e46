#ifndef REVIDEVED_CONFIG_FAILURE_H
#define REVIDEVED_CONFIG_FAILURE_H

// What the platform says failed, in the words of the messages. DescribeFailure (configfile.h) is
// the one line for a file; these are the parts that the save uses on their own.

#include "platform.h"

#include <wx/string.h>

#include <vector>

// The system's message for an error code, as a clause: Windows ends its messages with a full
// stop, which each of ours would repeat.
wxString SystemMessage(int code);

// The system's reason for an error code, with the code.
wxString SystemReason(int code);

// Why a lock file is left unused, as a clause that follows "da".
wxString LockRefusal(const platform::SysError& err);

// What a replacement could not take over from the file it replaced; the save itself went ahead.
void LogLost(const std::vector<platform::SysError>& lost);

#endif
