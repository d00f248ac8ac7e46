#include "mainframe.h"

#include "access.h"
#include "configfile.h"
#include "codepage.h"
#include "grouplistctrl.h"
#include "history.h"
#include "icons.h"
#include "ids.h"
#include "numbersproperty.h"
#include "sheetrules.h"

#include <wx/bmpbuttn.h>
#include <wx/display.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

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

// The list is never narrower than this, nor lower; it grows with its labels and the window.
constexpr int kListMinWidth = 160;
constexpr int kListMinHeight = 100;

// A refused value beeps and keeps the editor open; no message box, no marked cell.
constexpr int kValidationFailure = wxPG_VFB_STAY_IN_PROPERTY | wxPG_VFB_BEEP;

// The key that does what a button does, as the keyboard's labels name it.
wxString KeyName(wxWindowID id)
{
    if ( id == ID_ADD )
        return _("Einfg, Strg+N");
    if ( id == ID_DELETE )
        return _("Entf");
    if ( id == ID_UP )
        return _("Alt+Pfeil nach oben");
    return _("Alt+Pfeil nach unten");
}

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
    row->Add(button, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, 4);
    return button;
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
                            KeyName(ID_ADD));
    m_deleteButton = AddButton(panel, buttonRow, ID_DELETE, ButtonIcon::Delete, _(L"Eintrag löschen"),
                               KeyName(ID_DELETE));
    m_upButton = AddButton(panel, buttonRow, ID_UP, ButtonIcon::Up, _("Nach oben"), KeyName(ID_UP));
    m_downButton = AddButton(panel, buttonRow, ID_DOWN, ButtonIcon::Down, _("Nach unten"), KeyName(ID_DOWN));

    auto* leftColumn = new wxBoxSizer(wxVERTICAL);
    leftColumn->Add(buttonRow, 0, wxEXPAND | wxLEFT, 10);

    m_list = new GroupListCtrl(panel, ID_LIST, wxDefaultPosition, wxDefaultSize,
                               wxLC_REPORT | wxLC_NO_HEADER | wxLC_SINGLE_SEL | wxSUNKEN_BORDER,
                               wxDefaultValidator, "listCtrl");
    m_list->SetMinSize(wxSize(kListMinWidth, kListMinHeight));
    m_list->Bind(wxEVT_CONTEXT_MENU, &MainFrame::OnListContextMenu, this);
    leftColumn->Add(m_list, 1, wxEXPAND, 0);

    auto* mainRow = new wxBoxSizer(wxHORIZONTAL);
    mainRow->Add(leftColumn, 0, wxEXPAND, 0);

    auto* sheetPanel = new wxPanel(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                   wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    m_grid = new wxPropertyGrid(sheetPanel, ID_GRID, wxDefaultPosition, wxDefaultSize,
                                wxPG_SPLITTER_AUTO_CENTER | wxPG_HIDE_MARGIN, "wxPropertyGrid");
    m_grid->SetValidationFailureBehavior(kValidationFailure);

    // The toolkit made its words for the boolean choice before any catalog was loaded; now they
    // can follow the language, from the toolkit's own catalog.
    wxPropertyGrid::SetBoolChoices(wxGetTranslation("True"), wxGetTranslation("False"));

    m_grid->Append(new wxPropertyCategory(_("Einstellungen")));
    // Signed, so that a stored value outside the range (a negative one too) shows as it is.
    m_grid->Append(new wxIntProperty(_("Controller"), "ctrl", 0));
    m_grid->Append(new wxIntProperty(_("Leitungen"), "lines", 0));
    m_grid->Append(new wxBoolProperty(_("CLIP"), "clip", false));
    m_grid->Append(new wxStringProperty(_("Abgehende Rufnummer"), "outbound", wxString()));
    m_grid->Append(new NumbersProperty(_("Eingehende Rufnummern"), "inbound"));
    m_grid->SetPropertyValidator("ctrl", RangeValidator(kControllerRange));
    m_grid->SetPropertyValidator("lines", RangeValidator(kLinesRange));
    m_grid->SetPropertyValidator("inbound", NumbersValidator());
    // From the keyboard: Enter or F2 opens a property's editor (Tab leaves the sheet), Enter in it
    // confirms.
    m_grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_RETURN);
    m_grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_NUMPAD_ENTER);
    m_grid->AddActionTrigger(wxPG_ACTION_EDIT, WXK_F2);
    m_grid->SetPropertyAttribute("ctrl", wxPG_ATTR_MIN, kControllerRange.min);
    m_grid->SetPropertyAttribute("ctrl", wxPG_ATTR_MAX, kControllerRange.max);
    m_grid->SetPropertyAttribute("lines", wxPG_ATTR_MIN, kLinesRange.min);
    m_grid->SetPropertyAttribute("lines", wxPG_ATTR_MAX, kLinesRange.max);

    // Room for every setting and a value beside it: the window may be made that small, no smaller.
    {
        int labels = 0;
        for ( auto it = m_grid->GetIterator(wxPG_ITERATE_ALL); !it.AtEnd(); ++it )
            labels = std::max(labels, m_grid->GetTextExtent((*it)->GetLabel()).x);
        m_grid->SetMinSize(wxSize(2 * (labels + 24), 7 * m_grid->GetRowHeight()));
    }
    m_grid->Bind(wxEVT_PG_SELECTED, [this](wxPropertyGridEvent& event) {
        event.Skip();
        if ( event.GetProperty() && !event.GetProperty()->IsCategory() )
            m_lastSetting = event.GetProperty()->GetName();
        SettingChosen();
    });
    Bind(EVT_VALUE_REFUSED, &MainFrame::OnValueRefused, this);
    // However the focus comes into the sheet, it shows where it is: on a setting.
    m_grid->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        CallAfter([this] {
            if ( m_grid->IsShown() && (!m_grid->GetSelection() || m_grid->GetSelection()->IsCategory()) )
                m_grid->SelectProperty(m_lastSetting.empty() ? wxString("ctrl") : m_lastSetting, false);
        });
    });

    m_refusal = new wxStaticText(sheetPanel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxST_NO_AUTORESIZE, "refusal");
    // Room for two lines at all times: showing a reason moves nothing.
    m_refusal->SetMinSize(wxSize(-1, 2 * m_refusal->GetCharHeight() + 2));
    m_refusal->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        if ( !m_refusalText.empty() )
            CallAfter([this] {
                if ( !m_refusalText.empty() )
                {
                    // Wrapped anew from the sentence: its old line breaks would stay.
                    m_refusal->SetLabelText(m_refusalText);
                    m_refusal->Wrap(std::max(m_refusal->GetClientSize().x, 50));
                }
            });
    });
    auto* sheetSizer = new wxBoxSizer(wxVERTICAL);
    sheetSizer->Add(m_grid, 1, wxEXPAND, 0);
    sheetSizer->Add(m_refusal, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    sheetPanel->SetSizer(sheetSizer);

    mainRow->Add(sheetPanel, 1, wxEXPAND, 0);
    panel->SetSizer(mainRow);

    // Room above the controls for the bar that says why a close did not go ahead (`Notice`).
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND, 0);
    SetSizer(frameSizer);
    screenreader::ExposeList(m_list, _("Leitungsgruppen"));
    screenreader::ExposeSheet(m_grid, _("Einstellungen"), _(L"Der Wert wurde nicht übernommen."));

    int64_t first = 0;
    wxString longest;
    // Not drawn row by row: Windows' list view redraws itself for every row inserted.
    m_list->Freeze();
    for ( auto& group : LoadGroups(&m_seen) )
    {
        // Text and record in one insertion: every change to a row costs the list a measurement.
        wxListItem row;
        row.SetId(m_list->GetItemCount());
        row.SetText(GroupLabel(first, group->lines));
        if ( row.GetText().length() > longest.length() )
            longest = row.GetText();
        first += group->lines;
        row.SetData(group.release());
        m_list->InsertItem(row);
    }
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
    Show();
}

MainFrame::~MainFrame()
{
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
        delete GroupAt(row);
}

LineGroup* MainFrame::GroupAt(long row) const
{
    return reinterpret_cast<LineGroup*>(m_list->GetItemData(row));
}

// Setting the selected state raises the selection event before this returns, so the sheet and
// the buttons already show the row when the caller goes on.
//
// Focused too: the keys of Windows' list view move from its focused row, which is not the selected
// one by itself; after a move, Up and Down went from the row that had been focused before.
void MainFrame::SelectRow(long row)
{
    m_list->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                         wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
}

void MainFrame::SwapGroups(long a, long b)
{
    const wxUIntPtr data = m_list->GetItemData(a);
    m_list->SetItemPtrData(a, m_list->GetItemData(b));
    m_list->SetItemPtrData(b, data);
}

void MainFrame::ShowSheet(bool show)
{
    m_grid->Show(show);
    m_grid->GetParent()->Layout();
}

// No row: nothing for the sheet to show and nothing for Delete, Up and Down to act on.
void MainFrame::ShowEmptyList()
{
    wxWindow* focus = FindFocus();
    ShowSheet(false);
    m_deleteButton->Disable();
    m_upButton->Disable();
    m_downButton->Disable();
    KeepFocusUsable(focus);
}

void MainFrame::Relabel()
{
    int64_t first = 0;
    wxString longest;
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
    {
        const int32_t lines = GroupAt(row)->lines;
        // Setting a row's text makes the list measure it and redraw the row, even when nothing
        // changed: rewriting every label made each edit cost that for the whole list.
        const wxString label = GroupLabel(first, lines);
        if ( m_list->GetItemText(row) != label )
            m_list->SetItemText(row, label);
        if ( label.length() > longest.length() )
            longest = label;
        first += lines;
    }
    m_list->Thaw();
    FitListToLabels(longest);
    screenreader::ListChanged(m_list);
}

// The list is as wide as its widest label, so that none is cut. Digits are equally wide in the
// usual fonts, so the longest label is the widest; measuring it alone keeps an edit cheap.
void MainFrame::FitListToLabels(const wxString& longest)
{
    constexpr int kTextMargins = 16; // the list's own space around a row's text
    const int needed = m_list->GetTextExtent(longest).x + kTextMargins +
                       wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_list) + 6;
    const int width = std::max(kListMinWidth, needed);
    if ( width == m_list->GetMinSize().x )
        return;
    m_list->SetMinSize(wxSize(width, kListMinHeight));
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
    wxSize size(std::max(least.x, FromDIP(650)), least.y + (rows * m_list->RowHeight() - kListMinHeight));
    const wxRect screen = wxDisplay(this).GetClientArea();
    // The window manager's frame takes its share of the screen too.
    const wxSize room(screen.width * 9 / 10, screen.height * 9 / 10);
    size.x = std::max(least.x, std::min(size.x, room.x));
    size.y = std::max(least.y, std::min(size.y, room.y));
    return size;
}

// The row becomes the current one, also when it is selected already: its group may have changed.
void MainFrame::MakeCurrent(long row)
{
    if ( !m_list->GetItemState(row, wxLIST_STATE_SELECTED) )
    {
        SelectRow(row);
        return;
    }
    m_list->SetItemState(row, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
    m_list->EnsureVisible(row);
    m_current = int(row);
    ShowCurrent();
}

void MainFrame::OnItemSelected(wxListEvent& event)
{
    // Runs while m_current still names the previous row, so a value still open in the sheet lands
    // in the group it was typed for. A refused value is dropped and the selection goes on. An edit
    // that selects a row has dealt with the editor before.
    if ( !m_applying )
        m_grid->CommitChangesFromEditor();

    m_current = int(event.GetIndex());
    ShowCurrent();
}

// The buttons and the sheet follow the current row.
void MainFrame::ShowCurrent()
{
    HideRefusal();
    const int count = m_list->GetItemCount();
    wxWindow* focus = FindFocus();
    m_upButton->Enable(m_current != 0);
    m_downButton->Enable(m_current < count - 1);
    m_deleteButton->Enable(count >= 1);
    KeepFocusUsable(focus);
    screenreader::RowSelected(m_list, m_current);

    const LineGroup* group = GroupAt(m_current);
    m_grid->SetPropertyValue("ctrl", long(group->ctrl));
    m_grid->SetPropertyValue("lines", long(group->lines));
    m_grid->SetPropertyValue("clip", group->clip);
    m_grid->SetPropertyValue("outbound", group->outbound);
    m_grid->SetPropertyValue("inbound", group->inbound);
    screenreader::SheetChanged(m_grid);
}

// Clicking below the rows, or Ctrl+Space, takes the highlight off every row; the current row is
// what the sheet shows and the buttons act on, so it gets the highlight back. Deferred, because
// selecting another row takes the highlight off the old one first, which is no reason to.
void MainFrame::OnItemDeselected(wxListEvent&)
{
    CallAfter([this] {
        if ( m_list->GetSelectedItemCount() == 0 && m_current >= 0 && m_current < m_list->GetItemCount() )
            SelectRow(m_current);
    });
}

void MainFrame::OnPropertyChanging(wxPropertyGridEvent& event)
{
    // What the sheet shows must be exactly what the group holds and the file will hold.
    if ( !SheetValueFits(event.GetPropertyName(), event.GetValue()) )
    {
        event.Veto();
        event.SetValidationFailureBehavior(kValidationFailure);
        ShowRefusal(RefusedValueSentence(*event.GetProperty(), event.GetValue()), m_grid);
    }
}

// A check of the open editor refused its text.
void MainFrame::OnValueRefused(wxCommandEvent& event)
{
    const wxPGProperty* property = m_grid->GetSelection();
    const auto* editor = dynamic_cast<const wxTextCtrl*>(m_grid->GetEditorControl());
    auto* where = dynamic_cast<wxWindow*>(event.GetEventObject());
    if ( property && editor )
        ShowRefusal(RefusedValueSentence(*property, editor->GetValue()), where);
    else
        screenreader::ValueRefused(where);
}

// In words at once, as the beep says it in sound: without a dialog, and where the focus stays.
void MainFrame::ShowRefusal(const wxString& sentence, wxWindow* where)
{
    m_refusedSetting = m_grid->GetSelection() ? m_grid->GetSelection()->GetName() : wxString();
    m_refusalText = sentence;
    m_refusal->SetLabelText(sentence);
    m_refusal->Wrap(std::max(m_refusal->GetClientSize().x, 50));
    if ( where )
        screenreader::ValueRefused(where, sentence);
}

// Selected from the program, the sheet says nothing: whoever selects tells this.
void MainFrame::SettingChosen()
{
    if ( !m_grid->GetSelection() || m_grid->GetSelection()->GetName() != m_refusedSetting )
        HideRefusal();
}

void MainFrame::HideRefusal()
{
    m_refusedSetting.clear();
    m_refusalText.clear();
    if ( !m_refusal->GetLabel().empty() )
        m_refusal->SetLabel(wxString());
}

void MainFrame::OnPropertyChanged(wxPropertyGridEvent& event)
{
    HideRefusal();
    const LineGroup* group = CurrentGroup();
    const wxString property = event.GetPropertyName();
    if ( group && ValueOf(*group, property) != event.GetValue() )
    {
        // TRANSLATORS: the name of an edit, to undo or redo; %s is a setting's label.
        Submit(GroupsEdit::Value(this, m_current, property, ValueOf(*group, property), event.GetValue(),
                                 wxString::Format(_(L"„%s“ ändern"), event.GetProperty()->GetLabel())));
    }
    else
        Changed();
    screenreader::SheetChanged(m_grid);
}

wxVariant MainFrame::ValueOf(const LineGroup& group, const wxString& property)
{
    if ( property == "ctrl" )
        return wxVariant(long(group.ctrl));
    if ( property == "lines" )
        return wxVariant(long(group.lines));
    if ( property == "clip" )
        return wxVariant(group.clip);
    if ( property == "outbound" )
        return wxVariant(group.outbound);
    return wxVariant(group.inbound);
}

LineGroup* MainFrame::CurrentGroup() const
{
    return m_current >= 0 && m_current < m_list->GetItemCount() ? GroupAt(m_current) : nullptr;
}

void MainFrame::StoreValue(LineGroup* group, const wxString& property, const wxVariant& value)
{
    if ( property == "ctrl" )
        group->ctrl = int32_t(value.GetLong());
    else if ( property == "lines" )
        group->lines = int32_t(value.GetLong());
    else if ( property == "clip" )
        group->clip = value.GetBool();
    else if ( property == "outbound" )
        group->outbound = value.GetString();
    else if ( property == "inbound" )
        group->inbound = value.GetArrayString();
}

// Every command first stores a value still being typed, as its own edit: an undo takes that back
// first. A refused one is dropped, as a selection drops it.
void MainFrame::OnAdd(wxCommandEvent&)
{
    m_grid->CommitChangesFromEditor();
    if ( Submit(GroupsEdit::Insert(this, m_list->GetItemCount(), LineGroup(), _(L"Eintrag hinzufügen"))) )
        SayCurrentGroup();
}

void MainFrame::OnDelete(wxCommandEvent&)
{
    if ( !CurrentGroup() )
        return;
    m_grid->CommitChangesFromEditor();
    if ( Submit(GroupsEdit::Remove(this, m_current, *CurrentGroup(), _(L"Eintrag löschen"))) )
        SayCurrentGroup();
}

void MainFrame::OnUp(wxCommandEvent&)
{
    if ( m_current < 1 || m_current >= m_list->GetItemCount() )
        return;
    m_grid->CommitChangesFromEditor();
    if ( Submit(GroupsEdit::Move(this, m_current, m_current - 1, _("Nach oben"))) )
        SayCurrentGroup();
}

void MainFrame::OnDown(wxCommandEvent&)
{
    if ( m_current < 0 || m_current >= m_list->GetItemCount() - 1 )
        return;
    m_grid->CommitChangesFromEditor();
    if ( Submit(GroupsEdit::Move(this, m_current, m_current + 1, _("Nach unten"))) )
        SayCurrentGroup();
}

bool MainFrame::Submit(GroupsEdit* edit)
{
    if ( m_applying )
    {
        delete edit;
        return false;
    }
    m_applying = true;
    const bool done = m_history.Submit(edit);
    m_applying = false;
    return done;
}

// What the edits do, made and undone alike. Each makes the row it concerns current, so that the
// sheet shows what changed; a value set in the sheet itself is shown there already.
void MainFrame::SetGroupValue(long row, const wxString& property, const wxVariant& value, bool show)
{
    Changed();
    m_list->Freeze();
    StoreValue(GroupAt(row), property, value);
    if ( show )
        MakeCurrent(row);
    Relabel();
}

void MainFrame::InsertGroup(long row, const LineGroup& group)
{
    Changed();
    m_list->Freeze();
    row = m_list->InsertItem(row, wxString());
    m_list->SetItemPtrData(row, reinterpret_cast<wxUIntPtr>(new LineGroup(group)));
    screenreader::RowsReplaced(m_list, row);
    SelectRow(row);
    Relabel();
    if ( m_list->GetItemCount() == 1 )
        ShowSheet(true);
}

// Row `then` becomes current, or else the group that takes the row's place, or else the one above.
void MainFrame::RemoveGroup(long row, long then)
{
    Changed();
    m_list->Freeze();
    LineGroup* group = GroupAt(row);
    m_list->DeleteItem(row);
    delete group;
    screenreader::RowsReplaced(m_list, row);

    const int count = m_list->GetItemCount();
    m_current = -1;
    if ( count > 0 )
        MakeCurrent(then >= 0 && then < count ? then : std::min(row, long(count - 1)));
    Relabel();

    if ( count == 0 )
        ShowEmptyList();
}

void MainFrame::MoveGroup(long from, long to)
{
    Changed();
    m_list->Freeze();
    SwapGroups(from, to);
    screenreader::RowsReplaced(m_list, std::min(from, to));
    MakeCurrent(to);
    Relabel();
}

void MainFrame::ReplaceGroups(const std::vector<LineGroup>& groups, long current)
{
    Changed();
    m_list->Freeze();
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
        delete GroupAt(row);
    m_list->DeleteAllItems();
    screenreader::RowsReplaced(m_list, 0);
    m_current = -1;
    int64_t first = 0;
    for ( const LineGroup& group : groups )
    {
        wxListItem row;
        row.SetId(m_list->GetItemCount());
        row.SetText(GroupLabel(first, group.lines));
        first += group.lines;
        row.SetData(new LineGroup(group));
        m_list->InsertItem(row);
    }
    const long count = m_list->GetItemCount();
    if ( count > 0 )
    {
        ShowSheet(true);
        MakeCurrent(std::clamp(current, 0L, count - 1));
    }
    Relabel();
    if ( count == 0 )
        ShowEmptyList();
}

std::vector<LineGroup> MainFrame::HeldGroups() const
{
    std::vector<LineGroup> groups;
    groups.reserve(size_t(m_list->GetItemCount()));
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
        groups.push_back(*GroupAt(row));
    return groups;
}

// Read again from the bytes read at the start, rather than kept as a copy that most sessions
// never need: of a damaged file, the groups before the damage, as the window showed them.
std::vector<LineGroup> MainFrame::OpenedGroups() const
{
    GroupList read;
    ParseGroups(reinterpret_cast<const unsigned char*>(m_seen.bytes.data()), m_seen.bytes.size(), &read);
    std::vector<LineGroup> groups;
    groups.reserve(read.size());
    for ( const auto& group : read )
        groups.push_back(*group);
    return groups;
}

bool MainFrame::DiffersFromOpened() const
{
    const std::vector<LineGroup> opened = OpenedGroups();
    if ( long(opened.size()) != m_list->GetItemCount() )
        return true;
    for ( long row = 0; row < m_list->GetItemCount(); ++row )
    {
        const LineGroup& a = opened[size_t(row)];
        const LineGroup* b = GroupAt(row);
        if ( a.ctrl != b->ctrl || a.lines != b->lines || a.clip != b->clip || a.outbound != b->outbound ||
             a.inbound != b->inbound )
            return true;
    }
    return false;
}

void MainFrame::OnDuplicate(wxCommandEvent&)
{
    if ( !CurrentGroup() )
    {
        wxBell();
        return;
    }
    m_grid->CommitChangesFromEditor();
    if ( Submit(GroupsEdit::Insert(this, m_current + 1, *CurrentGroup(), _("Duplizieren"))) )
        SayCurrentGroup();
}

void MainFrame::OnDiscard(wxCommandEvent&)
{
    SettleEditor();
    if ( !DiffersFromOpened() )
    {
        wxBell();
        return;
    }
    if ( Submit(GroupsEdit::Replace(this, HeldGroups(), m_current, OpenedGroups(), m_current,
                                    _(L"Alle Änderungen verwerfen"))) )
        SayCurrentGroup();
}

// With the focus in the list, a reader hears the current row as it changes; from a button or the
// sheet, it is told.
void MainFrame::SayCurrentGroup()
{
    wxWindow* focus = FindFocus();
    if ( focus && (focus == m_list || m_list->IsDescendant(focus)) )
        return;
    screenreader::Say(m_list, CurrentGroup() ? wxString::Format(_("Aktuelle Gruppe: %s."), m_list->GetItemText(m_current))
                                             : wxString(_("Die Liste ist leer.")));
}

void MainFrame::OnUndo(wxCommandEvent&)
{
    UndoOrRedo(false);
}

void MainFrame::OnRedo(wxCommandEvent&)
{
    UndoOrRedo(true);
}

// A value still being typed is stored first if the sheet takes it, as its own edit, which the undo
// then takes back; one it refuses is put back.
void MainFrame::UndoOrRedo(bool redo)
{
    SettleEditor();
    wxCommand* edit = redo ? m_history.NextCommand() : m_history.GetCurrentCommand();
    if ( !edit )
    {
        wxBell();
        return;
    }
    const wxString name = edit->GetName();
    m_applying = true;
    if ( redo )
        m_history.Redo();
    else
        m_history.Undo();
    m_applying = false;
    const wxString done = redo ? wxString::Format(_("Wiederholt: %s."), name)
                               : wxString::Format(_(L"Rückgängig gemacht: %s."), name);
    const LineGroup* group = CurrentGroup();
    screenreader::Say(m_list, done + " " +
                                  (group ? wxString::Format(_("Aktuelle Gruppe: %s."), m_list->GetItemText(m_current))
                                         : wxString(_("Die Liste ist leer."))));
}

// Text typed in the sheet's editor that differs from the value it opened with.
bool MainFrame::EditorTyped() const
{
    const auto* editor = dynamic_cast<const wxTextCtrl*>(m_grid->GetEditorControl());
    const wxPGProperty* property = m_grid->GetSelection();
    return editor && property && editor->GetValue() != property->GetDisplayedString();
}

// The editor's own undo: its text as it opened, which neither GTK's entry nor the toolkit has.
void MainFrame::PutBackEditorText()
{
    HideRefusal();
    m_grid->RefreshEditor();
    m_grid->EditorsValueWasNotModified();
}

void MainFrame::SettleEditor()
{
    if ( !EditorTyped() )
        return;
    const wxPGProperty* property = m_grid->GetSelection();
    const auto* editor = dynamic_cast<const wxTextCtrl*>(m_grid->GetEditorControl());
    if ( SheetTextRefusal(*property, editor->GetValue()).why != Refusal::None || !m_grid->CommitChangesFromEditor() )
        PutBackEditorText();
}
