// The bar above the window's controls on the real window, on both systems and at the screen's
// scale: its lines fill the room its text has, the window grows for the whole bar so that the list
// keeps its least height, and its picture is ours, drawn for the scale.
#include "window_fixture.h"

#include "icons.h"

#include <wx/arrstr.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

NoticeBar* Bar(wxWindow* frame)
{
    for ( wxWindow* child : frame->GetChildren() )
        if ( auto* bar = dynamic_cast<NoticeBar*>(child) )
            return bar;
    return nullptr;
}

#ifdef __WXGTK__
// GTK's own bar: its text is a label in its content area, beside our picture.
GtkWidget* ContentOf(NoticeBar* bar)
{
    return gtk_info_bar_get_content_area(GTK_INFO_BAR(bar->GetHandle()));
}

template <typename Is>
GtkWidget* ChildOf(GtkWidget* container, Is is)
{
    GList* children = gtk_container_get_children(GTK_CONTAINER(container));
    GtkWidget* found = nullptr;
    for ( GList* child = children; child && !found; child = child->next )
        if ( is(child->data) )
            found = GTK_WIDGET(child->data);
    g_list_free(children);
    return found;
}

GtkWidget* LabelOf(NoticeBar* bar)
{
    return ChildOf(ContentOf(bar), [](gpointer w) { return GTK_IS_LABEL(w); });
}

GtkWidget* PictureOf(NoticeBar* bar)
{
    return ChildOf(ContentOf(bar), [](gpointer w) { return GTK_IS_IMAGE(w); });
}

// What the bar's content area, as laid out, leaves its text beside the picture.
int TextRoom(NoticeBar* bar)
{
    GtkWidget* area = ContentOf(bar);
    GtkWidget* picture = PictureOf(bar);
    int room = gtk_widget_get_allocated_width(area) - 2 * int(gtk_container_get_border_width(GTK_CONTAINER(area)));
    if ( picture )
        room -= gtk_widget_get_allocated_width(picture) + gtk_box_get_spacing(GTK_BOX(area));
    return room;
}

// A line's width in the label's font, as the label lays it out.
int LineWidth(NoticeBar* bar, const wxString& line)
{
    PangoLayout* layout = gtk_widget_create_pango_layout(LabelOf(bar), line.utf8_str());
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// The picture as shown: its pixels, and how many of them a unit of the window's size takes.
wxImage ShownPicture(NoticeBar* bar, double* scale)
{
    GtkWidget* picture = PictureOf(bar);
    if ( !picture || gtk_image_get_storage_type(GTK_IMAGE(picture)) != GTK_IMAGE_SURFACE )
        return wxImage();
    cairo_surface_t* surface = nullptr;
    g_object_get(picture, "surface", &surface, nullptr);
    double x = 0, y = 0;
    cairo_surface_get_device_scale(surface, &x, &y);
    *scale = x;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
    wxImage image(width, height);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for ( int row = 0; row < height; ++row )
        for ( int col = 0; col < width; ++col )
        {
            // ARGB32, premultiplied, in the machine's byte order: blue first on this one.
            const unsigned char* p = data + row * stride + 4 * col;
            image.SetRGB(col, row, p[2], p[1], p[0]);
        }
    cairo_surface_destroy(surface);
    return image;
}
#else
// The toolkit's own bar: a picture, a text and a button, each with its margin.
template <typename T>
T* ChildOf(NoticeBar* bar)
{
    for ( wxWindow* child : bar->GetChildren() )
        if ( auto* found = dynamic_cast<T*>(child) )
            return found;
    return nullptr;
}

int TextRoom(NoticeBar* bar)
{
    auto* text = ChildOf<wxStaticText>(bar);
    int right = bar->GetClientSize().x;
    for ( wxWindow* child : bar->GetChildren() )
        if ( child->IsShown() && child->GetPosition().x > text->GetPosition().x )
            right = std::min(right, child->GetPosition().x - wxSizerFlags::GetDefaultBorder());
    return right - text->GetPosition().x;
}

int LineWidth(NoticeBar* bar, const wxString& line)
{
    return ChildOf<wxStaticText>(bar)->GetTextExtent(line).x;
}

wxImage ShownPicture(NoticeBar* bar, double* scale)
{
    auto* picture = ChildOf<wxStaticBitmap>(bar);
    if ( !picture || !picture->IsShown() )
        return wxImage();
    *scale = picture->GetDPIScaleFactor();
    return picture->GetBitmap().ConvertToImage();
}
#endif

// Waits until the toolkit has laid the bar out, with the room its text has; GTK does that after the
// window has sized the bar, on its own clock.
bool LaidOut(NoticeBar* bar)
{
    for ( int attempt = 0; attempt < 200 && TextRoom(bar) <= 1; ++attempt )
    {
        Settle();
        wxMilliSleep(10); // between looks at what the toolkit has done
    }
    Settle();
    return TextRoom(bar) > 1;
}

// Keeps a value its range refuses open and closes: the bar says why the window stays.
void HoldAClose(WindowTest& t)
{
    t.Type("ctrl", "40");
    ASSERT_FALSE(t.CloseWindow());
    Settle();
}

// Each line of the bar that its paragraph goes on after is as long as the room allows: the next
// word would not have fitted beside it. No line is wider than the room.
TEST_F(WindowTest, TheBarsLinesFillTheRoomItsTextHas)
{
    for ( const int width : { 0, 520, 900 } ) // as it opens, narrower, wider
    {
        SCOPED_TRACE(width);
        Open(Bytes(kThreeGroups));
        if ( width > 0 )
            m_frame->SetSize(wxSize(std::max(width, m_frame->GetMinSize().x), m_frame->GetSize().y));
        Settle();
        HoldAClose(*this);
        NoticeBar* bar = Bar(m_frame);
        ASSERT_TRUE(bar && bar->IsShown());
        ASSERT_TRUE(LaidOut(bar));
        const int room = TextRoom(bar);
        ASSERT_GT(room, 100);
        const wxArrayString lines = wxSplit(bar->GetShownText(), '\n', '\0');
        size_t line = 0;
        for ( const wxString& paragraph : wxSplit(bar->GetMessage(), '\n', '\0') )
        {
            wxString joined;
            for ( ; line < lines.size(); ++line )
            {
                EXPECT_LE(LineWidth(bar, lines[line]), room) << lines[line];
                joined += (joined.empty() ? "" : " ") + lines[line];
                if ( joined == paragraph )
                    break;
                ASSERT_LT(line + 1, lines.size()) << bar->GetShownText();
                const wxString next = lines[line + 1].BeforeFirst(' ');
                EXPECT_GT(LineWidth(bar, lines[line] + " " + next), room)
                    << "\"" << lines[line] << "\" had room for \"" << next << "\" in " << room;
            }
            EXPECT_EQ(joined, paragraph); // every word shown, in its order
            ++line;
        }
        EXPECT_EQ(line, lines.size());
        CloseWindow(true);
    }
}

// The window made as small as it may be, the bar takes nothing from the list: the window grows by
// the bar's height, whatever its lines; once the bar goes, the window may be that small again.
TEST_F(WindowTest, TheBarGrowsTheWindowAndLeavesTheListItsLeastHeight)
{
    Open(Bytes(kThreeGroups));
    Settle();
    const wxSize least = m_frame->GetMinSize();
    m_frame->SetSize(least);
    Settle();
    const int listLeast = m_list->GetMinSize().y;
    ASSERT_GE(m_list->GetSize().y, listLeast);
    HoldAClose(*this);
    NoticeBar* bar = Bar(m_frame);
    ASSERT_TRUE(bar && bar->IsShown());
    const int lines = int(wxSplit(bar->GetShownText(), '\n', '\0').size());
    EXPECT_GE(bar->GetSize().y, lines * bar->GetCharHeight()) << lines << " lines";
    EXPECT_GE(bar->GetSize().y, bar->GetBestSize().y);
    EXPECT_GE(m_list->GetSize().y, listLeast) << "bar " << bar->GetSize().y;
    EXPECT_GE(m_frame->GetSize().y, least.y + bar->GetSize().y);
    EXPECT_EQ(m_frame->GetMinSize().y, least.y + bar->GetSize().y);

    // Typing the valid value takes the bar away, and what it asked of the window.
    Type("ctrl", "4");
    PressEnter();
    Settle();
    EXPECT_FALSE(bar->IsShown());
    EXPECT_EQ(m_frame->GetMinSize(), least);
}

// Our picture for the message's kind, at as many pixels as the screen's scale asks: not the
// system's, and not a picture of one scale stretched to another.
TEST_F(WindowTest, TheBarsPictureIsOursAtTheScreensScale)
{
    Open(Bytes(kThreeGroups));
    Settle();
    HoldAClose(*this);
    NoticeBar* bar = Bar(m_frame);
    ASSERT_TRUE(bar && bar->IsShown());
    double scale = 0;
    const wxImage shown = ShownPicture(bar, &scale);
    ASSERT_TRUE(shown.IsOk()) << "no picture";
#ifdef __WXGTK__
    // A unit of the window's size is as many pixels as the screen's scale says.
    EXPECT_EQ(scale, bar->GetContentScaleFactor());
#endif
    const wxSize pixels(std::lround(kNoticePictureSize.x * scale), std::lround(kNoticePictureSize.y * scale));
    EXPECT_EQ(shown.GetSize(), pixels) << "at " << scale;
    // The error's picture, pixel for pixel where it is opaque.
    const wxImage ours = NoticePicture(wxICON_ERROR).GetBitmap(pixels).ConvertToImage();
    int differ = 0, opaque = 0;
    for ( int y = 0; y < pixels.y; ++y )
        for ( int x = 0; x < pixels.x; ++x )
            if ( !ours.HasAlpha() || ours.GetAlpha(x, y) == 255 )
            {
                ++opaque;
                const int d = std::abs(ours.GetRed(x, y) - shown.GetRed(x, y)) +
                              std::abs(ours.GetGreen(x, y) - shown.GetGreen(x, y)) +
                              std::abs(ours.GetBlue(x, y) - shown.GetBlue(x, y));
                differ += d > 12;
            }
    EXPECT_GT(opaque, pixels.x * pixels.y / 2);
    EXPECT_EQ(differ, 0) << "of " << opaque;
    CloseWindow(true);
}

} // namespace
