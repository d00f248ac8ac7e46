#include "mainframe.h"

#include "access.h"
#include "configfile.h"
#include "codepage.h"
#include "grouplistctrl.h"
#include "icons.h"
#include "ids.h"
#include "keys.h"
#include "numbersproperty.h"
#include "port.h"
#include "settings.h"
#include "sheetcells.h"
#include "sheetrules.h"

#include <wx/bmpbuttn.h>
#include <wx/combo.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

// Defined before the event table, which reads their values while this file is initialised.
wxWindowIDRef ID_ADD = wxWindow::NewControlId();
wxWindowIDRef ID_DELETE = wxWindow::NewControlId();
wxWindowIDRef ID_UP = wxWindow::NewControlId();
wxWindowIDRef ID_DOWN = wxWindow::NewControlId();
wxWindowIDRef ID_LIST = wxWindow::NewControlId();
wxWindowIDRef ID_GRID = wxWindow::NewControlId();
wxWindowIDRef ID_DUPLICATE = wxWindow::NewControlId();
wxWindowIDRef ID_DISCARD = wxWindow::NewControlId();
wxWindowIDRef ID_UNDO = wxWindow::NewControlId();
wxWindowIDRef ID_REDO = wxWindow::NewControlId();

wxBEGIN_EVENT_TABLE(MainFrame, wxFrame)
    EVT_CLOSE(MainFrame::OnClose)
    EVT_LIST_ITEM_SELECTED(ID_LIST, MainFrame::OnItemSelected)
    EVT_LIST_ITEM_DESELECTED(ID_LIST, MainFrame::OnItemDeselected)
    EVT_LIST_KEY_DOWN(ID_LIST, MainFrame::OnListKeyDown)
    EVT_LIST_ITEM_ACTIVATED(ID_LIST, MainFrame::OnListActivated)
    EVT_CHAR_HOOK(MainFrame::OnCharHook)
    EVT_BUTTON(ID_ADD, MainFrame::OnAdd)
    EVT_BUTTON(ID_UP, MainFrame::OnUp)
    EVT_BUTTON(ID_DOWN, MainFrame::OnDown)
    EVT_BUTTON(ID_DELETE, MainFrame::OnDelete)
    EVT_MENU(ID_DUPLICATE, MainFrame::OnDuplicate)
    EVT_MENU(ID_DISCARD, MainFrame::OnDiscard)
    EVT_MENU(ID_UNDO, MainFrame::OnUndo)
    EVT_MENU(ID_REDO, MainFrame::OnRedo)
    EVT_PG_CHANGING(ID_GRID, MainFrame::OnPropertyChanging)
    EVT_PG_CHANGED(ID_GRID, MainFrame::OnPropertyChanged)
wxEND_EVENT_TABLE()

namespace
{

// The list is never narrower than this, nor lower; it grows with its labels and the window. In
// pixels at a scale of 1: the window gives them at its screen's scale.
const wxSize kListMinSize(160, 100);

// The tooltip names the key that does the same; a screen reader gets the command's name alone.
wxBitmapButton* AddButton(wxWindow* parent, wxSizer* row, wxWindowID id, ButtonIcon icon,
                          const wxString& name, const wxString& key)
{
    auto* button = new wxBitmapButton(parent, id, ButtonPicture(icon, false), wxDefaultPosition,
                                      wxDefaultSize, wxBU_AUTODRAW, wxDefaultValidator, "button");
    button->SetBitmapDisabled(ButtonPicture(icon, true));
    RedrawOnThemeChange(button, icon);
    button->SetToolTip(wxString::Format("%s (%s)", name, key));
    screenreader::NameButton(button, name);
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, parent->FromDIP(4));
    return button;
}

// Where the setting's row is in the sheet's window, as it is scrolled now.
wxRect ShownRow(const wxPropertyGrid* grid, const wxPGProperty* property)
{
    const wxRect row = grid->GetPropertyRect(property, property);
    return wxRect(grid->CalcScrolledPosition(row.GetTopLeft()), row.GetSize());
}

} // namespace

MainFrame::MainFrame(std::function<void(bool saved)> onClosed)
    : wxFrame(nullptr, wxID_ANY, "Ostrel Fax Provider", wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE, "frame"),
      m_onClosed(std::move(onClosed))
{
    SetIcons(ProgramIcons());
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                              wxTAB_TRAVERSAL | wxNO_BORDER, "panel");

    auto* buttonRow = new wxBoxSizer(wxHORIZONTAL);
    m_addButton = AddButton(panel, buttonRow, ID_ADD, ButtonIcon::Add, _(L"Eintrag hinzufügen"),
                            ButtonKeys(ID_ADD));
    m_deleteButton = AddButton(panel, buttonRow, ID_DELETE, ButtonIcon::Delete, _(L"Eintrag löschen"),
                               ButtonKeys(ID_DELETE));
    m_upButton = AddButton(panel, buttonRow, ID_UP, ButtonIcon::Up, _("Nach oben"), ButtonKeys(ID_UP));
    m_downButton = AddButton(panel, buttonRow, ID_DOWN, ButtonIcon::Down, _("Nach unten"), ButtonKeys(ID_DOWN));

    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(buttonRow, 0, wxEXPAND | wxLEFT, FromDIP(10));

    m_list = new GroupListCtrl(panel, ID_LIST, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxSUNKEN_BORDER,
                               wxDefaultValidator, "listCtrl");
    m_list->SetMinSize(FromDIP(kListMinSize));
    m_list->Bind(wxEVT_CONTEXT_MENU, &MainFrame::OnListContextMenu, this);
    m_list->Bind(wxEVT_CHAR, &MainFrame::OnListChar, this);
    // Space as it goes down: Windows' list takes it for Enter before any character comes.
    m_list->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if ( event.GetKeyCode() == WXK_SPACE && event.GetModifiers() == wxMOD_NONE )
            TypeInList(' ');
        else
            event.Skip();
    });
    leftColumn->Add(m_list, 1, wxEXPAND, 0);

    auto* mainRow = new wxBoxSizer(wxHORIZONTAL);
    mainRow->Add(leftColumn, 0, wxEXPAND, 0);

    auto* sheetPanel = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_grid = new wxPropertyGrid(sheetPanel, ID_GRID, wxDefaultPosition, wxDefaultSize,
                                // A value cut at its cell's edge shows whole in the cell's tooltip.
                                wxPG_SPLITTER_AUTO_CENTER | wxPG_HIDE_MARGIN | wxPG_TOOLTIPS, "wxPropertyGrid");
    m_grid->SetValidationFailureBehavior(kValidationFailure);

    // The toolkit made its words for the boolean choice before any catalog was loaded; now they
    // can follow the language, from the toolkit's own catalog.
    wxPropertyGrid::SetBoolChoices(wxGetTranslation("True"), wxGetTranslation("False"));

    m_grid->Append(new wxPropertyCategory(_("Einstellungen")));
    for ( const Setting& s : kSettings )
    {
        const wxString label = SettingLabel(s);
        switch ( s.kind )
        {
            case SettingKind::Count:
                // Signed, so that a stored value outside the range (a negative one too) shows as it is.
                m_grid->Append(new Fitted<WholeNumberProperty>(label, s.name, 0));
                m_grid->SetPropertyEditor(s.name, KeptTextEditor());
                m_grid->SetPropertyValidator(s.name, RangeValidator(s.range));
                m_grid->SetPropertyAttribute(s.name, wxPG_ATTR_MIN, s.range.min);
                m_grid->SetPropertyAttribute(s.name, wxPG_ATTR_MAX, s.range.max);
                break;
            case SettingKind::Flag:
                m_grid->Append(new wxBoolProperty(label, s.name, false));
                break;
            case SettingKind::Number:
                m_grid->Append(new Fitted<wxStringProperty>(label, s.name, wxString()));
                m_grid->SetPropertyEditor(s.name, KeptTextEditor());
                break;
            case SettingKind::Numbers:
                m_grid->Append(new Fitted<NumbersProperty>(label, s.name));
                m_grid->SetPropertyEditor(s.name, KeptTextAndButtonEditor());
                m_grid->SetPropertyValidator(s.name, NumbersValidator());
                break;
        }
    }
    // From the keyboard: Enter or F2 opens a property's editor (Tab leaves the sheet), Enter in it
    // confirms.
    m_grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_RETURN);
    m_grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_NUMPAD_ENTER);
    m_grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_F2);

    FitSheetToLabels();
    m_grid->Bind(wxEVT_PG_SELECTED, [this](wxPropertyGridEvent& event) {
        event.Skip();
        if ( event.GetProperty() && !event.GetProperty()->IsCategory() )
            m_lastSetting = event.GetProperty()->GetName();
        SettingChosen();
    });
    Bind(EVT_VALUE_REFUSED, &MainFrame::OnValueRefused, this);
    // The choice's arrow only while the focus is in the sheet (`CloseChoiceOutsideSheet`): back in
    // it, the editor is there again before the keys that follow.
    m_grid->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        event.Skip();
        CloseChoiceOutsideSheet();
    });
    m_grid->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        wxPGProperty* selected = m_grid->GetSelection();
        if ( selected && IsSetting(selected->GetName(), SettingKind::Flag) && !m_grid->GetEditorControl() )
            m_grid->DoSelectProperty(selected, wxPG_SEL_FORCE | wxPG_SEL_DONT_SEND_EVENT);
    });
    // A click on CLIP's row opens its editor as on a setting not yet selected: the sheet takes a
    // click on the selected one for its editor's.
    m_grid->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        event.Skip();
        wxPGProperty* selected = m_grid->GetSelection();
        if ( selected && IsSetting(selected->GetName(), SettingKind::Flag) && !m_grid->GetEditorControl() &&
             ShownRow(m_grid, selected).Contains(event.GetPosition()) )
            m_grid->DoSelectProperty(selected, wxPG_SEL_FORCE | wxPG_SEL_FOCUS | wxPG_SEL_DONT_SEND_EVENT);
    });
    m_grid->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        CallAfter([this] { KeepEditorOnItsRow(); });
    });
    m_grid->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
        if ( !TypeIntoSheet(event) )
            event.Skip();
    });
    // However the focus comes into the sheet, it shows where it is: on a setting. At once, not when
    // idle: the keys typed right after Tab are already waiting, and the toolkit hands them out first,
    // so that Enter would land on the heading and what followed it nowhere.
    m_grid->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        if ( m_grid->IsShown() && (!m_grid->GetSelection() || m_grid->GetSelection()->IsCategory()) )
            m_grid->SelectProperty(m_lastSetting.empty() ? wxString(kSettings[0].name) : m_lastSetting, false);
    });

    m_refusal = new wxStaticText(sheetPanel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE, "refusal");
    // Room for two lines at all times: showing a reason moves nothing.
    m_refusal->SetMinSize(wxSize(-1, 2 * m_refusal->GetCharHeight() + FromDIP(2)));
    m_refusal->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if ( !m_refusalText.empty() )
            CallAfter([this] {
                if ( !m_refusalText.empty() )
                {
                    // Wrapped anew from the sentence: its old line breaks would stay.
                    m_refusal->SetLabelText(m_refusalText);
                    m_refusal->Wrap(std::max(m_refusal->GetClientSize().x, FromDIP(50)));
                }
            });
    });
    auto* sheetSizer = new wxBoxSizer(wxVERTICAL);
    sheetSizer->Add(m_grid, 1, wxEXPAND, 0);
    sheetSizer->Add(m_refusal, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(4));
    sheetPanel->SetSizer(sheetSizer);

    mainRow->Add(sheetPanel, 1, wxEXPAND, 0);
    panel->SetSizer(mainRow);

    // Room above the controls for the bar that says why a close did not go ahead (`Notice`).
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND, 0);
    SetSizer(frameSizer);
    screenreader::ExposeList(m_list, _("Leitungsgruppen"));
    Bind(wxEVT_DPI_CHANGED, &MainFrame::OnDpiChanged, this);
    screenreader::ExposeSheet(m_grid, _("Einstellungen"), _(L"Der Wert wurde nicht übernommen."));

    m_document.Load();
    wxString longest;
    // Not drawn row by row: Windows' list view redraws itself for every row inserted.
    m_list->Freeze();
    FillList(&longest);
    m_list->Thaw();
    FitListToLabels(longest);
    FitMinSize();
    SetSize(StartingSize());

    if ( m_list->GetItemCount() > 0 )
        SelectRow(0);
    else
        ShowEmptyList();

    // Where the keyboard starts: the list, whose current row shows where it is.
    m_list->SetFocus();
    port::PrepareFirstShow(this);
    Show();

    // Shown as if whole, a damaged file's groups would hide that the rest of it is not there.
    if ( m_document.Read().end == ReadEnd::Damaged )
        WarnAtClose(DamagedMessage(m_document.Read(), size_t(m_document.Count()), m_document.ReadSize()),
                    wxICON_WARNING);
}

MainFrame::~MainFrame() = default;

// A row for each of the document's records, appended to the list's (which the caller has
// emptied); `longest` receives the longest label.
void MainFrame::FillList(wxString* longest)
{
    int64_t first = 0;
    for ( long at = 0; at < m_document.Count(); ++at )
    {
        const int32_t lines = m_document.At(at)->lines;
        // Text in the insertion: every change to a row costs the list a measurement.
        wxListItem row;
        row.SetId(m_list->GetItemCount());
        row.SetText(GroupLabel(first, lines));
        if ( longest && row.GetText().length() > longest->length() )
            *longest = row.GetText();
        first += lines;
        m_list->InsertItem(row);
    }
}

// Room for every setting and a value beside it: the window may be made that small, no smaller.
void MainFrame::FitSheetToLabels()
{
    int labels = 0;
    for ( auto it = m_grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it )
        labels = std::max(labels, m_grid->GetTextExtent((*it)->GetLabel()).x);
    m_grid->SetMinSize(wxSize(2 * (labels + FromDIP(24)), 7 * m_grid->GetRowHeight()));
}

// Grown, the sheet scrolls back to its top without moving its editor's controls: the editor stood
// on the setting above its own, and what was typed there, meant for that one, replaced its own.
void MainFrame::KeepEditorOnItsRow()
{
    const wxPGProperty* selected = m_grid->GetSelection();
    if ( !selected )
        return;
    const int height = m_grid->GetRowHeight();
    const int top = ShownRow(m_grid, selected).y;
    for ( wxWindow* control : { m_grid->GetEditorControl(), m_grid->GetEditorControlSecondary() } )
    {
        if ( !control || height <= 0 )
            continue;
        // Moved by whole rows, so that it stays where in its row the sheet put it: a little above
        // the row's top, or below it.
        const wxPoint at = control->GetPosition();
        const int off = at.y - top + height / 2;
        const int rows = off >= 0 ? off / height : -((height - 1 - off) / height);
        if ( rows != 0 )
            control->Move(at.x, at.y - rows * height);
    }
}

// The sheet keeps the selected setting's editor when the focus goes elsewhere. A text then looks
// like its cell, but CLIP kept its choice's arrow, as if it were still being edited: its editor goes
// with the focus, and the sheet draws the value in its cell.
void MainFrame::CloseChoiceOutsideSheet()
{
    auto* choice = dynamic_cast<wxComboCtrl*>(m_grid->GetEditorControl());
    const wxPGProperty* selected = m_grid->GetSelection();
    if ( !choice || choice->IsPopupShown() || !selected || !IsSetting(selected->GetName(), SettingKind::Flag) )
        return;
    // With no focus at all, another program's window is active: the choice stays as it was left.
    wxWindow* focus = FindFocus();
    if ( !focus || focus == m_grid || m_grid->IsDescendant(focus) )
        return;
    // A choice picked and not yet confirmed is taken, as Tab out of the sheet takes it.
    if ( !m_grid->CommitChangesFromEditor() )
        return;
    // The sheet's own way to let go of its editors, which it keeps to itself.
    struct Sheet : wxPropertyGrid
    {
        static void CloseEditors(wxPropertyGrid* grid) { (grid->*(&Sheet::FreeEditors))(); }
    };
    Sheet::CloseEditors(m_grid);
    // Not RefreshProperty: for the selected setting, that makes its editor anew.
    m_grid->RefreshRect(ShownRow(m_grid, selected));
}

// Moved to a screen of another scale, the window's fonts and pictures are drawn anew at its size:
// what was measured in the old one is measured again.
void MainFrame::OnDpiChanged(wxDPIChangedEvent& event)
{
    event.Skip();
    CallAfter([this] {
        wxString longest;
        for ( long row = 0; row < m_list->GetItemCount(); ++row )
            if ( m_list->GetItemText(row).length() > longest.length() )
                longest = m_list->GetItemText(row);
        FitSheetToLabels();
        m_refusal->SetMinSize(wxSize(-1, 2 * m_refusal->GetCharHeight() + FromDIP(2)));
        m_list->SetMinSize(wxDefaultSize);
        FitListToLabels(longest);
        m_list->AdjustColumnWidth();
        GrowToFit();
    });
}

// The list is as wide as its widest label, so that none is cut. Digits are equally wide in the
// usual fonts, so the longest label is the widest; measuring it alone keeps an edit cheap.
void MainFrame::FitListToLabels(const wxString& longest)
{
    const int textMargins = FromDIP(16); // the list's own space around a row's text
    const int needed = m_list->GetTextExtent(longest).x + textMargins +
                       wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list) + FromDIP(6);
    const wxSize least = FromDIP(kListMinSize);
    const wxSize size(std::max(least.x, needed), least.y);
    if ( size == m_list->GetMinSize() )
        return;
    m_list->SetMinSize(size);
    // Before the window is first shown, its size is set once, when everything is in it: every
    // resize on the way costs a layout of all its controls, which under Wine is what start-up
    // spent most of its time over the bare toolkit on.
    if ( IsShown() )
        GrowToFit();
}

// Makes the window at least as large as its contents need, and never smaller than it is.
void MainFrame::GrowToFit()
{
    FitMinSize();
    const wxSize fit = GetMinSize();
    const wxSize now = GetSize();
    if ( now.x < fit.x || now.y < fit.y )
        SetSize(wxSize(std::max(now.x, fit.x), std::max(now.y, fit.y)));
    Layout();
}

// The smallest the window may be made is what its controls need now: less once the bar has gone.
void MainFrame::FitMinSize()
{
    SetMinSize(wxDefaultSize);
    SetMinSize(GetSizer()->ComputeFittingWindowSize(this));
    if ( IsShown() )
        Layout();
}

// Wide enough for the sheet's values, and tall enough for a good part of a long list, as far as
// the screen allows.
wxSize MainFrame::StartingSize() const
{
    const wxSize least = GetMinSize();
    const int rows = std::clamp(m_list->GetItemCount(), 12, 30);
    wxSize size(std::max(least.x, FromDIP(650)), least.y + (rows * m_list->RowHeight() - m_list->GetMinSize().y));
    const wxRect screen = wxDisplay(this).GetClientArea();
    // The window manager's frame takes its share of the screen too.
    const wxSize room(screen.width * 9 / 10, screen.height * 9 / 10);
    size.x = std::max(least.x, std::min(size.x, room.x));
    size.y = std::max(least.y, std::min(size.y, room.y));
    return size;
}
