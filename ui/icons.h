#ifndef REVIDEVED_UI_ICONS_H
#define REVIDEVED_UI_ICONS_H

// The pictures of the window's buttons and the program's own icon. They are drawn from vector
// shapes at whatever size a screen's scale asks for, so that they stay sharp at 2x, and in colours
// taken from the theme, so that they read on light and dark buttons alike.
#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/iconbndl.h>
#include <wx/image.h>

class wxAnyButton;

enum class ButtonIcon { Add, Delete, Up, Down };

// The colours a button picture is drawn on and with: the button's face and its text.
struct PictureColours
{
    wxColour face;
    wxColour ink;
};

// The current theme's.
PictureColours ThemePictureColours();

// `from` with `toShare` of it given over to `to`: `from` itself at 0, `to` at 1.
wxColour Mix(const wxColour& from, const wxColour& to, double toShare);

// A button's picture, in the current theme or in the colours given. The disabled one is grey and
// faint, the enabled one coloured and clearly set off from the face.
wxBitmapBundle ButtonPicture(ButtonIcon which, bool disabled);
wxBitmapBundle ButtonPicture(ButtonIcon which, bool disabled, const PictureColours& colours);

// Draws the button's pictures again, enabled and disabled, whenever the theme's colours change.
void RedrawOnThemeChange(wxAnyButton* button, ButtonIcon which);

// The picture beside the bar's message, for the kind of message that `flags` names (wxICON_ERROR,
// wxICON_WARNING, wxICON_INFORMATION): drawn like the buttons' pictures, at 24 pixels a scale of 1
// and sharp at any other. Its colours stand out on light and dark bars alike.
wxBitmapBundle NoticePicture(int flags);
extern const wxSize kNoticePictureSize;

// The program's icon: a fax machine with a sheet going through it. The same picture that the
// desktop shows, at the sizes window managers ask for (16 to 128).
wxIconBundle ProgramIcons();
wxImage ProgramIconImage(int size);

#endif
