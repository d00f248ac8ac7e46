// The buttons' pictures and the program's icon, as a user sees them on light and dark themes and on
// screens of twice the density.
#include "icons.h"
#include "window_fixture.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif
#include <wx/imagbmp.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace
{

double Linear(unsigned char channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(unsigned char r, unsigned char g, unsigned char b)
{
    return 0.2126 * Linear(r) + 0.7152 * Linear(g) + 0.0722 * Linear(b);
}

// WCAG's contrast ratio, from 1 (the same) to 21 (black on white).
double Contrast(double a, double b)
{
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// How far the picture stands out from the face it is laid on: the contrast that the most distinct
// tenth of its covered pixels reach. A thin outline counts as much as a filled shape.
double InkContrast(const wxImage& picture, const wxColour& face)
{
    const double faceLuminance = Luminance(face.Red(), face.Green(), face.Blue());
    std::vector<double> contrasts;
    for ( int y = 0; y < picture.GetHeight(); ++y )
        for ( int x = 0; x < picture.GetWidth(); ++x )
        {
            const double a = picture.HasAlpha() ? picture.GetAlpha(x, y) / 255.0 : 1.0;
            if ( a < 0.5 )
                continue;
            auto over = [a](unsigned char top, unsigned char below) {
                return static_cast<unsigned char>(std::lround(top * a + below * (1 - a)));
            };
            const double l = Luminance(over(picture.GetRed(x, y), face.Red()),
                                       over(picture.GetGreen(x, y), face.Green()),
                                       over(picture.GetBlue(x, y), face.Blue()));
            contrasts.push_back(Contrast(l, faceLuminance));
        }
    if ( contrasts.empty() )
        return 1.0;
    std::sort(contrasts.begin(), contrasts.end(), std::greater<double>());
    return contrasts[contrasts.size() / 10];
}

// How many of a picture's pixels are partly covered: the soft rim of its shapes. Drawn anew at
// twice the size the rim stays a pixel or two wide and grows with the outlines, about twice; a
// picture that is only scaled up, blocky or smooth, has four times as many or more.
int SoftPixels(const wxImage& picture)
{
    int soft = 0;
    for ( int y = 0; y < picture.GetHeight(); ++y )
        for ( int x = 0; x < picture.GetWidth(); ++x )
        {
            const int a = picture.GetAlpha(x, y);
            soft += a > 25 && a < 230;
        }
    return soft;
}

wxImage At(const wxBitmapBundle& bundle, int size)
{
    return bundle.GetBitmap(wxSize(size, size)).ConvertToImage();
}

// The faces and texts of Adwaita's light and dark buttons, and the plainest of each.
const struct { const char* name; PictureColours colours; } kThemes[] = {
    { "light", { wxColour(0xf6, 0xf5, 0xf4), wxColour(0x2e, 0x34, 0x36) } },
    { "dark", { wxColour(0x35, 0x35, 0x35), wxColour(0xee, 0xee, 0xec) } },
    { "white", { *wxWHITE, *wxBLACK } },
    { "black", { *wxBLACK, *wxWHITE } },
};

// The ids by address: their values are taken when the program starts, perhaps after this table.
const struct { ButtonIcon icon; const char* name; const wxWindowIDRef* id; } kButtons[] = {
    { ButtonIcon::Add, "add", &ID_ADD },
    { ButtonIcon::Delete, "delete", &ID_DELETE },
    { ButtonIcon::Up, "up", &ID_UP },
    { ButtonIcon::Down, "down", &ID_DOWN },
};

// A button's picture stands 3:1 against its face, as WCAG asks of a control; the disabled one is
// still there but has at most 60% of that contrast.
double ExpectStandsOut(const wxImage& enabled, const wxColour& face, const std::string& what)
{
    const double on = InkContrast(enabled, face);
    EXPECT_GE(on, 3.0) << what;
    return on;
}

void ExpectFainter(const wxImage& disabled, double enabledContrast, const wxColour& face,
                   const std::string& what)
{
    const double off = InkContrast(disabled, face);
    EXPECT_GE(off, 1.3) << what;
    EXPECT_LE(off, 0.6 * enabledContrast) << what << ": enabled " << enabledContrast;
}

TEST(ButtonPictures, ReadOnLightAndDarkFacesAndDisabledOnesAreClearlyFainter)
{
    for ( const auto& theme : kThemes )
        for ( const auto& b : kButtons )
            for ( int size : { 16, 32 } )
            {
                const std::string what =
                    std::string(b.name) + " on " + theme.name + " at " + std::to_string(size);
                const double on = ExpectStandsOut(At(ButtonPicture(b.icon, false, theme.colours), size),
                                                  theme.colours.face, what);
                ExpectFainter(At(ButtonPicture(b.icon, true, theme.colours), size), on,
                              theme.colours.face, what);
            }
}

TEST(ButtonPictures, AreDrawnAnewAtTwiceTheSize)
{
    for ( const auto& b : kButtons )
        for ( bool disabled : { false, true } )
        {
            const std::string what = std::string(b.name) + (disabled ? " disabled" : "");
            const wxBitmapBundle bundle = ButtonPicture(b.icon, disabled, kThemes[0].colours);
            EXPECT_EQ(bundle.GetDefaultSize(), wxSize(16, 16)) << what;
            EXPECT_EQ(bundle.GetPreferredBitmapSizeAtScale(2), wxSize(32, 32)) << what;
            const wxImage single = At(bundle, 16);
            const wxImage twice = At(bundle, 32);
            ASSERT_EQ(twice.GetSize(), wxSize(32, 32)) << what;
            ASSERT_GT(SoftPixels(single), 0) << what;
            EXPECT_LT(SoftPixels(twice), 3.5 * SoftPixels(single)) << what;
            // What the toolkit makes of a single 1x picture at 2x does not pass.
            const wxImage scaled = At(wxBitmapBundle(bundle.GetBitmap(wxSize(16, 16))), 32);
            EXPECT_GE(SoftPixels(scaled), 3.5 * SoftPixels(single)) << what;
        }
}

// The colours that the pictures and the list's quiet tint are mixed from: the share given is the
// second colour's, whichever the first is.
TEST(ColourMix, GivesTheSecondColourTheShareGiven)
{
    const struct { wxColour from, to; double toShare; wxColour mixed; } cases[] = {
        { wxColour(200, 100, 0), wxColour(0, 100, 200), 0, wxColour(200, 100, 0) },
        { wxColour(200, 100, 0), wxColour(0, 100, 200), 1, wxColour(0, 100, 200) },
        { wxColour(200, 100, 0), wxColour(0, 100, 200), 0.25, wxColour(150, 100, 50) },
        { wxColour(0, 100, 200), wxColour(200, 100, 0), 0.25, wxColour(50, 100, 150) },
        { *wxBLACK, wxColour(255, 128, 10), 0.2, wxColour(51, 26, 2) },
    };
    for ( const auto& c : cases )
        EXPECT_EQ(Mix(c.from, c.to, c.toShare), c.mixed) << c.from.GetAsString().ToStdString() << " to "
                                                          << c.to.GetAsString().ToStdString() << " by "
                                                          << c.toShare;
}

// In the window, against the face of the theme it runs in (the test command runs this in a dark
// theme too).
TEST_F(WindowTest, ButtonPicturesStandOutFromTheThemesFaceAndDisabledOnesAreFainter)
{
    Open(Bytes(kThreeGroups));
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    for ( const auto& b : kButtons )
    {
        auto* button = dynamic_cast<wxAnyButton*>(Button(*b.id));
        ASSERT_TRUE(button) << b.name;
        ASSERT_TRUE(button->GetBitmapLabel().IsOk()) << b.name;
        const double on = ExpectStandsOut(button->GetBitmapLabel().ConvertToImage(), face, b.name);
        ASSERT_TRUE(button->GetBitmapDisabled().IsOk()) << b.name;
        ExpectFainter(button->GetBitmapDisabled().ConvertToImage(), on, face, b.name);
    }
}

#ifdef __WXGTK__
// The desktop switching to a dark theme while the window is open, as GNOME's setting does.
TEST_F(WindowTest, ButtonPicturesFollowASwitchToADarkTheme)
{
    Open(Bytes(kThreeGroups));
    GtkSettings* settings = gtk_settings_get_default();
    gboolean preferDark = FALSE;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, "gtk-theme-name", &theme,
                 nullptr);
    auto switchTo = [settings](gboolean dark, const gchar* name) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
        g_object_set(settings, "gtk-theme-name", name, nullptr);
        wxTheApp->ProcessIdle();
    };
    switchTo(TRUE, "Adwaita");
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    EXPECT_LT(face.GetLuminance(), 0.3);
    for ( const auto& b : kButtons )
    {
        auto* button = dynamic_cast<wxAnyButton*>(Button(*b.id));
        ASSERT_TRUE(button) << b.name;
        const double on = ExpectStandsOut(button->GetBitmapLabel().ConvertToImage(), face, b.name);
        ExpectFainter(button->GetBitmapDisabled().ConvertToImage(), on, face, b.name);
    }
    switchTo(preferDark, theme);
    g_free(theme);
}
#endif

// The pictures of the Windows program's icon file, by size. The file is made once from the
// program's picture and kept as it is (scripts/make-icons.sh): a picture to hold the window's icons
// against that no code of the program draws now.
std::map<int, wxImage> IconFilePictures()
{
    // Its largest picture is stored as PNG, as Windows reads it.
    if ( !wxImage::FindHandler(wxBITMAP_TYPE_PNG) )
        wxImage::AddHandler(new wxPNGHandler);
    wxICOHandler handler;
    const std::string bytes = ReadFileBytes(REVIDEVED_SOURCE_DIR "/app/revideved.ico");
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    const int count = handler.GetImageCount(stream);
    std::map<int, wxImage> pictures;
    for ( int index = 0; index < count; ++index )
    {
        wxImage stored;
        stream.SeekI(0);
        EXPECT_TRUE(handler.LoadFile(&stored, stream, false, index)) << index;
        pictures[stored.GetWidth()] = stored;
    }
    return pictures;
}

// How far two pictures of one size are apart at their worst pixel: in coverage, and in colour
// where the picture covers.
int WorstDifference(const wxImage& a, const wxImage& b)
{
    if ( a.GetSize() != b.GetSize() || !a.HasAlpha() || !b.HasAlpha() )
        return 1000;
    int worst = 0;
    for ( int y = 0; y < a.GetHeight(); ++y )
        for ( int x = 0; x < a.GetWidth(); ++x )
            worst = std::max({ worst, std::abs(a.GetAlpha(x, y) - b.GetAlpha(x, y)),
                               b.GetAlpha(x, y) < 128 ? 0
                                   : std::abs(a.GetRed(x, y) - b.GetRed(x, y)) +
                                     std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) +
                                     std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) });
    return worst;
}

// Alike to the last bit or two, whatever rounding another compiler's build of the rasterizer makes.
const int kRounding = 6;

TEST_F(WindowTest, TheWindowHasTheProgramsOwnIconInEverySize)
{
    Open();
    const std::map<int, wxImage> expected = IconFilePictures();
    const wxIconBundle icons = m_frame->GetIcons();
    for ( int size : { 16, 24, 32, 48, 64, 128 } )
    {
        const wxIcon icon = icons.GetIconOfExactSize(wxSize(size, size));
        ASSERT_TRUE(icon.IsOk()) << size;
        wxBitmap bitmap;
        bitmap.CopyFromIcon(icon);
        const wxImage image = bitmap.ConvertToImage();
        // The picture drawn for that size, not another size's scaled: as the icon file holds it.
        ASSERT_EQ(expected.count(size), 1u) << size;
        EXPECT_LE(WorstDifference(image, expected.at(size)), kRounding) << size;
        EXPECT_GT(InkContrast(image, *wxWHITE), 3.0) << size;
    }
}

// The Windows program's icon file is made from the same picture (scripts/make-icons.sh): it must
// be made again when the picture changes.
TEST(ProgramIcon, TheWindowsIconFileHoldsTheProgramsPicture)
{
    std::vector<int> sizes;
    for ( const auto& [size, stored] : IconFilePictures() )
    {
        sizes.push_back(size);
        EXPECT_LE(WorstDifference(stored, ProgramIconImage(size)), kRounding) << size;
    }
    EXPECT_EQ(sizes, (std::vector<int>{ 16, 24, 32, 48, 64, 128, 256 }));
}

} // namespace
