// revideved-cli: the configuration file without a window, for servers reached over SSH and for
// scripts.
#include "cli.h"

#include <wx/init.h>
#include <wx/log.h>

#include <iostream>

namespace
{

// The library's own messages (a damaged file kept as .bak, a save that failed), one line each,
// named as the tool's own like everything else it says.
class CliLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        std::cerr << "revideved-cli: " << (level == wxLOG_Warning ? "warning: " : "") << msg.utf8_string()
                  << "\n";
    }
};

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    if ( !wx.IsOk() )
        return kExitFile;
    delete wxLog::SetActiveTarget(new CliLog);
    return RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
