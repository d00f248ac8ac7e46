// Entry point of the tests that need only wxBase.
#include "platform.h"
#include "support.h"

#include <gtest/gtest.h>
#include <wx/filename.h>
#include <wx/init.h>
#include <wx/stdpaths.h>
#include <wx/translation.h>

#include <cstdio>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    wxInitializer wx(argc, argv);
    if ( !wx.IsOk() )
        return 1;
    platform::SetConfigDirectory(kNoConfigDir);

    // The library's messages are German in the source. These tests read them in English, as the
    // English catalog gives them: from the build folder, the nearest above the tests' that holds
    // one (the Windows tests are a level deeper).
    wxFileName build = wxFileName::DirName(wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath());
    for ( int up = 0; up < 3 && build.GetDirCount() > 0; ++up )
    {
        build.RemoveLastDir();
        if ( wxFileName::DirExists(build.GetPathWithSep() + "en") )
            break;
    }
    wxFileTranslationsLoader::AddCatalogLookupPathPrefix(build.GetPath());
    auto* translations = new wxTranslations;
    wxTranslations::Set(translations);
    translations->SetLanguage(wxLANGUAGE_ENGLISH);
    if ( !translations->AddCatalog("revideved", wxLANGUAGE_GERMAN) )
    {
        std::fprintf(stderr, "no English catalog in %s\n", static_cast<const char*>(build.GetPath().utf8_str()));
        return 1;
    }
    return RUN_ALL_TESTS();
}
