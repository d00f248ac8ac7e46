#include "language.h"
#include "support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

TEST(Language, SystemLanguageOnlyWhereItsFolderStandsBesideTheProgram)
{
    const struct { const char* canonical; std::vector<const char*> folders; wxLanguage expected; } cases[] = {
        { "de_DE", { "de" }, wxLANGUAGE_DEFAULT },
        { "de_DE", {}, wxLANGUAGE_ENGLISH },
        { "de_DE", { "en", "de_DE" }, wxLANGUAGE_ENGLISH }, // only the part before '_' is looked for
        { "hy", { "hy" }, wxLANGUAGE_DEFAULT },             // no '_': the whole name
        { "hy", {}, wxLANGUAGE_ENGLISH },
        { "", {}, wxLANGUAGE_DEFAULT },                     // the folder itself, which exists
    };
    for ( const auto& c : cases )
    {
        // A fresh folder for each case: another run of these tests may be choosing at the same time.
        const ConfigDir fresh;
        const std::filesystem::path dir = fresh.path();
        for ( const char* folder : c.folders )
            std::filesystem::create_directory(dir / folder);

        wxLanguageInfo info;
        info.Language = wxLANGUAGE_UNKNOWN;
        info.CanonicalName = c.canonical;
        EXPECT_EQ(ChooseLanguage(&info, dir.string()), c.expected)
            << "'" << c.canonical << "' with " << c.folders.size() << " folders";
    }
}

TEST(Language, UnknownSystemLanguageIsEnglish)
{
    EXPECT_EQ(ChooseLanguage(nullptr, std::filesystem::temp_directory_path().string()), wxLANGUAGE_ENGLISH);
}

} // namespace
