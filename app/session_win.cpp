// The editor's start on Windows: the manifest has asked for the rights, and the session's end
// comes as an event.
#include "session.h"

#include "displayloss.h"

namespace session
{

bool MayEdit()
{
    return true;
}

void EndOnSignals(wxApp&, void (*)(int))
{
}

} // namespace session

// Windows has no X display to lose.
void EndOnDisplayLoss(bool (*)(bool thorough))
{
}
