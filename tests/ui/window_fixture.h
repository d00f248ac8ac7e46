#ifndef REVIDEVED_TESTS_WINDOW_FIXTURE_H
#define REVIDEVED_TESTS_WINDOW_FIXTURE_H

// The real main window on a configuration file of the test's own, and the hands and eyes that the
// window tests use on it.
#include "codepage.h"
#include "configfile.h"
#include "configformat.h"
#include "grouplistctrl.h"
#include "ids.h"
#include "mainframe.h"
#include "noticebar.h"
#include "support.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/dialog.h>
#include <wx/menu.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>
#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

#include <chrono>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <thread>
#include <utility>

// Runs a function on a dialog once it is shown and running, from its own event loop. Any dialog:
// one that is not the expected one fails the test that looks at it, and is closed, rather than
// waiting.
class WhenShown : public wxEventFilter
{
public:
    explicit WhenShown(std::function<void(wxDialog*)> use) : m_use(std::move(use)) { wxEvtHandler::AddFilter(this); }
    ~WhenShown() override { wxEvtHandler::RemoveFilter(this); }

    int FilterEvent(wxEvent& event) override
    {
        if ( auto* dialog = event.GetEventType() == wxEVT_INIT_DIALOG ? dynamic_cast<wxDialog*>(event.GetEventObject())
                                                                       : nullptr )
        {
            ++shown;
            dialog->CallAfter([this, dialog] { m_use(dialog); });
        }
        return Event_Skip;
    }

    int shown = 0;

private:
    std::function<void(wxDialog*)> m_use;
};

// The three groups of 1, 4 and 2 lines that most cases start from.
const char kThreeGroups[] =
    "03 00 00 00"
    "  08 00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 07 30 33 30 31 32 33 34 02 02 31 31 02 31 32 00"
    "  07 00 00 00 02 00 00 00 04 00 00 00 01 00 00 00 07 30 33 30 39 39 39 39 00 00 00 00"
    "  06 00 00 00 03 00 00 00 02 00 00 00 00 00 00 00 00 01 02 37 37 00 00 00";

// Waits for the display to deliver what the windows asked of it. On GTK a round trip makes the X
// server answer every request sent so far, so that the events it sent back are all in; handling
// them may send more requests, and then another round trip follows, until one brings nothing new.
inline void Settle()
{
    for ( int round = 0; round < 100; ++round )
    {
        bool handled = false;
#ifdef __WXGTK__
        gdk_display_sync(gdk_display_get_default());
        while ( gtk_events_pending() )
        {
            gtk_main_iteration_do(FALSE);
            handled = true;
        }
#else
        while ( wxTheApp->Pending() )
        {
            wxTheApp->Dispatch();
            handled = true;
        }
#endif
        if ( wxTheApp->HasPendingEvents() )
        {
            wxTheApp->ProcessPendingEvents();
            handled = true;
        }
        if ( !handled )
            return;
    }
    FAIL() << "the window never stopped asking the display for changes";
}

// Gives the window the keyboard focus, as a window manager gives it to the window the user picks
// (on an X server without one, the toolkit sets it itself), until `focused` holds; returns
// whether it does. The tests of what the focus does fail where it cannot be had, rather than pass
// by doing nothing.
inline bool GiveFocus(wxTopLevelWindow* window, const std::function<bool()>& focused)
{
    for ( int attempt = 0; attempt < 200 && !focused(); ++attempt )
    {
        if ( attempt % 50 == 0 )
        {
#ifdef __WXGTK__
            gtk_window_present(GTK_WINDOW(window->GetHandle()));
#else
            window->Raise();
#endif
        }
        Settle();
        wxMilliSleep(10); // between looks at what the display has done
    }
    return focused();
}

// The real main window on a configuration file of the test's own, seen as the user sees it.
class WindowTest : public testing::Test
{
public:
    void TearDown() override
    {
        if ( m_frame )
            m_frame->Destroy();
        wxTheApp->ProcessIdle();
    }

    void Open(const std::string& fileBytes)
    {
        WriteFileBytes(m_dir.file(), fileBytes);
        Open();
    }

    void Open()
    {
        m_frame = new MainFrame([this](bool saved) { m_editsLost = m_editsLost || !saved; });
        m_list = wxDynamicCast(wxWindow::FindWindowById(ID_LIST, m_frame), GroupListCtrl);
        m_grid = wxDynamicCast(wxWindow::FindWindowById(ID_GRID, m_frame), wxPropertyGrid);
        ASSERT_TRUE(m_list && m_grid);
    }

    // Closes as the window manager's close button does, and returns what reached the file.
    std::string Close()
    {
        m_frame->Close();
        wxTheApp->ProcessIdle();
        m_frame = nullptr;
        return ReadFileBytes(m_dir.file());
    }

    // Asks the window to close, as Close() does; returns whether it went (rather than staying open).
    bool CloseWindow(bool force = false)
    {
        const bool closed = m_frame->Close(force);
        wxTheApp->ProcessIdle();
        if ( closed )
            m_frame = nullptr;
        return closed;
    }

    // What the bar above the controls says, or "(hidden)".
    std::string Notice() const
    {
        for ( wxWindow* child : m_frame->GetChildren() )
            if ( auto* bar = dynamic_cast<NoticeBar*>(child) )
                return bar->IsShown() ? bar->GetMessage().utf8_string() : "(hidden)";
        return "(no notice bar)";
    }

    // What the line below the sheet says of a refused value, its lines joined again.
    std::string Refusal() const
    {
        wxString text = wxDynamicCast(wxWindow::FindWindowByName("refusal", m_frame), wxStaticText)->GetLabelText();
        text.Replace("\n", " ");
        return text.utf8_string();
    }

    wxWindow* Button(wxWindowID id) const { return wxWindow::FindWindowById(id, m_frame); }

    // A click, as the toolkit delivers it; a disabled button cannot be clicked.
    void Click(wxWindowID id)
    {
        wxWindow* button = Button(id);
        ASSERT_TRUE(button->IsEnabled());
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->ProcessWindowEvent(click);
    }

    // A key as the window's char hook gets it: 'Z' with wxMOD_CONTROL for Ctrl+Z.
    void Key(int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = code;
        key.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        key.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        key.m_altDown = (modifiers & wxMOD_ALT) != 0;
        key.SetEventObject(m_list);
        m_frame->ProcessWindowEvent(key);
    }

    // The list's menu as it would open now: each command's words (without the & of its access key)
    // and key, '-' before a disabled one.
    std::vector<std::string> Menu() const
    {
        std::unique_ptr<wxMenu> menu(m_frame->MakeListMenu());
        std::vector<std::string> items;
        for ( const wxMenuItem* item : menu->GetMenuItems() )
            if ( !item->IsSeparator() )
                items.push_back((item->IsEnabled() ? "" : "-") +
                                wxStripMenuCodes(item->GetItemLabel(), wxStrip_Mnemonics).utf8_string());
        return items;
    }

    // A command chosen from the list's menu.
    void Choose(wxWindowID id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        m_frame->ProcessWindowEvent(command);
    }

    void Select(long row) { m_list->SetItemState(row, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED); }

    // Types into the property's editor without confirming it, as a user who has not pressed Enter.
    void Type(const char* property, const wxString& text)
    {
        m_grid->SelectProperty(property, true);
        auto* editor = wxDynamicCast(m_grid->GetEditorControl(), wxTextCtrl);
        ASSERT_TRUE(editor) << property;
        editor->SetValue(text);
    }

    // Enter in the open editor, as the toolkit delivers it.
    void PressEnter()
    {
        wxWindow* editor = m_grid->GetEditorControl();
        ASSERT_TRUE(editor);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, editor->GetId());
        enter.SetEventObject(editor);
        editor->ProcessWindowEvent(enter);
    }

    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for ( long row = 0; row < m_list->GetItemCount(); ++row )
            labels.push_back(m_list->GetItemText(row).utf8_string());
        return labels;
    }

    long SelectedRow() const { return m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); }

    // Which of Up, Down and Delete are enabled, as "UDX" with '-' for a disabled one.
    std::string Buttons() const
    {
        std::string s;
        s += Button(ID_UP)->IsEnabled() ? 'U' : '-';
        s += Button(ID_DOWN)->IsEnabled() ? 'D' : '-';
        s += Button(ID_DELETE)->IsEnabled() ? 'X' : '-';
        return s;
    }

    // The sheet's five values, as it shows them.
    std::string Sheet() const
    {
        std::string s;
        for ( const char* name : { "ctrl", "lines", "clip", "outbound", "inbound" } )
            s += std::string(s.empty() ? "" : " | ") + m_grid->GetPropertyValueAsString(name).utf8_string();
        return s;
    }

    // Closes the window and reads back what it wrote, one line a group: "ctrl lines clip 'out' [ in ]".
    std::vector<std::string> Saved() { return Groups(Close()); }

    // The groups that a file's bytes hold, as Saved() gives them.
    static std::vector<std::string> Groups(const std::string& bytes)
    {
        GroupList groups;
        EXPECT_TRUE(ParseGroups(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), &groups));
        std::vector<std::string> lines;
        for ( const auto& g : groups )
        {
            std::string line = std::to_string(g->ctrl) + " " + std::to_string(g->lines) + " " +
                               (g->clip ? "clip" : "-") + " '" + g->outbound.utf8_string() + "' [";
            for ( const wxString& n : g->inbound )
                line += " " + n.utf8_string();
            lines.push_back(line + " ]");
        }
        return lines;
    }

    ConfigDir m_dir;
    MainFrame* m_frame = nullptr;
    bool m_editsLost = false;
    GroupListCtrl* m_list = nullptr;
    wxPropertyGrid* m_grid = nullptr;
};

using Rows = std::vector<std::string>;

#ifdef __WINDOWS__
// Numbers stored in another code page than the system's, for the time of a test.
class StorageCodePageForTest
{
public:
    explicit StorageCodePageForTest(unsigned codePage) { SetStorageCodePage(codePage); }
    ~StorageCodePageForTest() { SetStorageCodePage(0); }
};

// A number of `count` times あ, two bytes each on code page 932 (82 A0), then `tail`.
inline wxString Kana(int count, const char* tail = "")
{
    return wxString(size_t(count), wchar_t(0x3042)) + tail;
}
#endif

// What Saved() gives for kThreeGroups.
const Rows kThreeSaved = { "1 1 - '0301234' [ 11 12 ]", "2 4 clip '0309999' [ ]", "3 2 - '' [ 77 ]" };

inline wxArrayString Numbers(std::initializer_list<const char*> numbers)
{
    wxArrayString a;
    for ( const char* n : numbers )
        a.Add(n);
    return a;
}

#endif
