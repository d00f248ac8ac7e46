// revideved-cli: the configuration file without a window, for servers reached over SSH and for
// scripts.
#include "cli.h"

#include <wx/init.h>
#include <wx/log.h>

#include <iostream>

int main(int argc, char** argv)
{
    wxInitializer wx;
    if ( !wx.IsOk() )
        return kExitFile;
    // The library's own messages (a damaged file kept as .bak, an attribute not kept), plainly.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::DisableTimestamp();
    return RunCli(argc, argv, std::cin, std::cout, std::cerr);
}
