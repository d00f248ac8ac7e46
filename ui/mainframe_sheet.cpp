// The current row and the sheet beside it: what the sheet shows, what it takes, and why it refused.
#include "mainframe.h"

#include "access.h"
#include "grouplistctrl.h"
#include "settings.h"
#include "sheetrules.h"

#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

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
        const int32_t lines = m_document.At(row)->lines;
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
    const bool refused = !m_document.Applying() && !m_grid->CommitChangesFromEditor();
    const wxString sentence = m_refusalText;

    m_current = int(event.GetIndex());
    ShowCurrent();
    // Dropped, the value is not dropped without a word: the line keeps the refusal's, which the
    // screen reader has heard already.
    if ( refused && !sentence.empty() )
        ShowRefusal(sentence, nullptr);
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

    const LineGroup* group = m_document.At(m_current);
    for ( const Setting& s : kSettings )
        m_grid->SetPropertyValue(s.name, ValueOf(*group, s.name));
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
    if ( m_refusalInBar )
        return;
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
        LineGroup changed = *group;
        StoreValue(&changed, property, event.GetValue());
        // TRANSLATORS: the name of an edit, to undo or redo; %s is a setting's label.
        m_document.Submit(GroupsEdit::Value(&m_document, m_current, *group, changed,
                                            wxString::Format(_(L"„%s“ ändern"), event.GetProperty()->GetLabel())));
    }
    else
        Changed();
    screenreader::SheetChanged(m_grid);
}

wxVariant MainFrame::ValueOf(const LineGroup& group, const wxString& property)
{
    const Setting* s = FindSetting(property);
    if ( !s )
        return wxVariant(group.inbound);
    switch ( s->kind )
    {
        case SettingKind::Count: return wxVariant(long(group.*s->count));
        case SettingKind::Flag: return wxVariant(group.*s->flag);
        case SettingKind::Number: return wxVariant(group.*s->number);
        case SettingKind::Numbers: break;
    }
    return wxVariant(group.*s->numbers);
}

const LineGroup* MainFrame::CurrentGroup() const
{
    return m_current < m_list->GetItemCount() ? m_document.At(m_current) : nullptr;
}

void MainFrame::StoreValue(LineGroup* group, const wxString& property, const wxVariant& value)
{
    const Setting* s = FindSetting(property);
    if ( !s )
        return;
    switch ( s->kind )
    {
        case SettingKind::Count: group->*s->count = int32_t(value.GetLong()); break;
        case SettingKind::Flag: group->*s->flag = value.GetBool(); break;
        case SettingKind::Number: group->*s->number = value.GetString(); break;
        case SettingKind::Numbers: group->*s->numbers = value.GetArrayString(); break;
    }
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
