#include "icons.h"

#include "programicon_svg.h"

#include <wx/anybutton.h>
#include <wx/defs.h>
#include <wx/settings.h>

#include <cmath>

namespace
{

// Drawn on a grid of 16 so that the straight edges fall on whole pixels at 1x and 2x.
const wxSize kButtonSize(16, 16);

// The shapes, with the colours filled in per theme: {face} the button's face (for the cut-outs),
// {ink} outlines, {paper} the page, {accent} the coloured part.
const char kAddSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M2.5 1.5h6l3 3v10h-9z" fill="{paper}" stroke="{ink}" stroke-linejoin="round"/>)"
    R"(<path d="M8.5 1.5v3h3" fill="none" stroke="{ink}" stroke-linejoin="round"/>)"
    R"(<path d="M4 5.5h3M4 8.5h3" stroke="{ink}"/>)"
    R"(<path d="M11 9h2v2h2v2h-2v2h-2v-2h-2v-2h2z" fill="{face}" stroke="{face}" stroke-width="2"/>)"
    R"(<path d="M11 9h2v2h2v2h-2v2h-2v-2h-2v-2h2z" fill="{accent}"/>)"
    R"(</svg>)";

const char kDeleteSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M4 4l8 8M12 4l-8 8" stroke="{accent}" stroke-width="2.5" stroke-linecap="round"/>)"
    R"(</svg>)";

const char kUpSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M8 2l6 6h-4v6h-4v-6h-4z" fill="{accent}"/>)"
    R"(</svg>)";

const char kDownSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<path d="M8 14l6-6h-4v-6h-4v6h-4z" fill="{accent}"/>)"
    R"(</svg>)";

// The bar's pictures, on a grid of 24: a red disc for an error, an amber triangle for a warning, a
// blue disc for information, each with its sign cut out in white or drawn in black.
const char kErrorSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<circle cx="12" cy="12" r="10.5" fill="#c01c28"/>)"
    R"(<path d="M12 6.5v7" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round"/>)"
    R"(<circle cx="12" cy="17.5" r="1.5" fill="#ffffff"/>)"
    R"(</svg>)";

const char kWarningSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<path d="M12 2.5l10 18h-20z" fill="#f6d32d" stroke="#986a44" stroke-linejoin="round"/>)"
    R"(<path d="M12 9v5.5" stroke="#000000" stroke-width="2.2" stroke-linecap="round"/>)"
    R"(<circle cx="12" cy="17.5" r="1.3" fill="#000000"/>)"
    R"(</svg>)";

const char kInformationSvg[] =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">)"
    R"(<circle cx="12" cy="12" r="10.5" fill="#1c71d8"/>)"
    R"(<path d="M12 10.5v7" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round"/>)"
    R"(<circle cx="12" cy="6.8" r="1.5" fill="#ffffff"/>)"
    R"(</svg>)";

double Linear(unsigned char channel)
{
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double Luminance(const wxColour& c)
{
    return 0.2126 * Linear(c.Red()) + 0.7152 * Linear(c.Green()) + 0.0722 * Linear(c.Blue());
}

wxString Css(const wxColour& c) { return c.GetAsString(wxC2S_HTML_SYNTAX); }

// The end-to-end tests find the Add button by the light theme's green.
// The accents of a light theme are dark enough to stand 3:1 against a light face, those of a dark
// theme light enough to do the same against a dark one.
wxColour Accent(ButtonIcon which, bool dark)
{
    switch ( which )
    {
        case ButtonIcon::Add:
            return dark ? wxColour(0x57, 0xe3, 0x89) : wxColour(0x1a, 0x7f, 0x4b);
        case ButtonIcon::Delete:
            return dark ? wxColour(0xff, 0x7b, 0x63) : wxColour(0xc0, 0x1c, 0x28);
        case ButtonIcon::Up:
        case ButtonIcon::Down:
            break;
    }
    return dark ? wxColour(0x78, 0xae, 0xed) : wxColour(0x1c, 0x71, 0xd8);
}

const char* Shapes(ButtonIcon which)
{
    switch ( which )
    {
        case ButtonIcon::Add:
            return kAddSvg;
        case ButtonIcon::Delete:
            return kDeleteSvg;
        case ButtonIcon::Up:
            return kUpSvg;
        case ButtonIcon::Down:
            break;
    }
    return kDownSvg;
}

} // namespace

wxColour Mix(const wxColour& from, const wxColour& to, double toShare)
{
    auto channel = [toShare](unsigned char a, unsigned char b) {
        return static_cast<unsigned char>(std::lround(a * (1 - toShare) + b * toShare));
    };
    return wxColour(channel(from.Red(), to.Red()), channel(from.Green(), to.Green()),
                    channel(from.Blue(), to.Blue()));
}

PictureColours ThemePictureColours()
{
    return { wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE),
             wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT) };
}

wxBitmapBundle ButtonPicture(ButtonIcon which, bool disabled)
{
    return ButtonPicture(which, disabled, ThemePictureColours());
}

wxBitmapBundle ButtonPicture(ButtonIcon which, bool disabled, const PictureColours& colours)
{
    const bool dark = Luminance(colours.face) < Luminance(colours.ink);
    wxColour ink = colours.ink;
    wxColour paper = dark ? Mix(colours.face, colours.ink, 0.2) : *wxWHITE;
    wxColour accent = Accent(which, dark);
    if ( disabled )
    {
        // Grey and faint: about a third of the way from the face to the text, with no colour and
        // no filled page, so that it differs from the enabled picture in hue and in contrast.
        ink = accent = Mix(colours.face, colours.ink, 0.35);
        paper = colours.face;
    }
    wxString svg(Shapes(which));
    svg.Replace("{face}", Css(colours.face));
    svg.Replace("{ink}", Css(ink));
    svg.Replace("{paper}", Css(paper));
    svg.Replace("{accent}", Css(accent));
    return wxBitmapBundle::FromSVG(svg.utf8_str().data(), kButtonSize);
}

void RedrawOnThemeChange(wxAnyButton* button, ButtonIcon which)
{
    button->Bind(wxEVT_SYS_COLOUR_CHANGED, [button, which](wxSysColourChangedEvent& event) {
        button->SetBitmapLabel(ButtonPicture(which, false));
        button->SetBitmapDisabled(ButtonPicture(which, true));
        event.Skip();
    });
}

const wxSize kNoticePictureSize(24, 24);

wxBitmapBundle NoticePicture(int flags)
{
    const char* svg = kInformationSvg;
    if ( flags & wxICON_ERROR )
        svg = kErrorSvg;
    else if ( flags & wxICON_WARNING )
        svg = kWarningSvg;
    return wxBitmapBundle::FromSVG(svg, kNoticePictureSize);
}

wxImage ProgramIconImage(int size)
{
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(kProgramIconSvg, wxSize(64, 64));
    return bundle.GetBitmap(wxSize(size, size)).ConvertToImage();
}

wxIconBundle ProgramIcons()
{
    const wxBitmapBundle bundle = wxBitmapBundle::FromSVG(kProgramIconSvg, wxSize(64, 64));
    wxIconBundle icons;
    for ( int size : { 16, 24, 32, 48, 64, 128 } )
        icons.AddIcon(bundle.GetIcon(wxSize(size, size)));
    return icons;
}
