// The editor's start on Windows: the manifest has asked for the rights, and the session's end
// comes as an event.
#include "session.h"

#include "displayloss.h"
#include "utf8stream.h"

#include <wx/msgout.h>

#include <windows.h>

#include <memory>
#include <string>

namespace session
{

namespace
{

// The toolkit's own target for standard error writes in the ANSI code page, in which „ and “ and
// most of the world's letters are lost.
class StandardErrorLog : public wxLog
{
public:
    StandardErrorLog() : m_err(utf8stream::Open(STD_ERROR_HANDLE, utf8stream::Redirected::Utf8)) {}

protected:
    void DoLogText(const wxString& msg) override
    {
        const std::string line = (msg + "\n").utf8_string();
        m_err->sputn(line.data(), std::streamsize(line.size()));
        m_err->pubsync();
        wxMessageOutputDebug().Output(msg);
    }

private:
    std::unique_ptr<std::streambuf> m_err;
};

} // namespace

wxLog* MakeLog()
{
    return new StandardErrorLog;
}

SaveRight CheckSaveRight(wxString&)
{
    return SaveRight::Granted;
}

void EndOnSignals(wxApp&, void (*)(int))
{
}

} // namespace session

// Windows has no X display to lose.
void EndOnDisplayLoss(bool (*)(bool thorough))
{
}
