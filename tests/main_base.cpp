// Entry point of the tests that need only wxBase.
#include "platform.h"
#include "support.h"

#include <gtest/gtest.h>
#include <wx/init.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx(argc, argv);
    if ( !wx.IsOk() )
        return 1;
    platform::SetConfigDirectory(kNoConfigDir);
    return RUN_ALL_TESTS();
}
