// Entry point of the window tests: the toolkit set up for real on the display of the X server
// that the test command started, with no event loop of its own.
#include "platform.h"
#include "support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

namespace
{

class TestApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxApp::SetInstance(new TestApp);
    if ( !wxEntryStart(argc, argv) || !wxTheApp->CallOnInit() )
        return 1;
    // After the toolkit's start, which replaces any target set before it.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    platform::SetConfigDirectory(kNoConfigDir);
    const int result = RUN_ALL_TESTS();
    wxEntryCleanup();
    return result;
}
