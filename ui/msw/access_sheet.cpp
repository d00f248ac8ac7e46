// The property sheet to a screen reader on Windows, through MSAA: its settings as a list, and the
// editor it opens in a row named by its setting.
#include "access.h"

#include <wx/access.h>
#include <wx/propgrid/propgrid.h>
#include <wx/textctrl.h>

#include <vector>

namespace
{

// The sheet draws its rows itself, so Windows sees one blank window. This tells a screen reader
// its settings as a list: one item per setting (child ids 1, 2, … in the sheet's order), named by
// its label, with the value the sheet shows. Everything about the sheet as a whole that is not
// said here (its place, its parent, its visibility) comes from Windows' own object for it.
class SheetAccessible : public wxAccessible
{
public:
    SheetAccessible(wxPropertyGrid* grid, const wxString& name) : wxAccessible(grid), m_grid(grid), m_name(name)
    {
        for ( wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_PROPERTIES); !it.AtEnd(); ++it )
            m_settings.push_back(*it);
        m_spoken.resize(m_settings.size());
        for ( size_t i = 0; i < m_settings.size(); ++i )
            m_spoken[i] = Text(m_settings[i]);
    }

    wxAccStatus GetChildCount(int* count) override
    {
        *count = int(m_settings.size());
        return wxACC_OK;
    }

    // The settings are simple elements of this object, not objects of their own.
    wxAccStatus GetChild(int childId, wxAccessible** child) override
    {
        if ( childId == wxACC_SELF )
        {
            *child = this;
            return wxACC_OK;
        }
        if ( !Setting(childId) )
            return wxACC_INVALID_ARG;
        *child = nullptr;
        return wxACC_OK;
    }

    wxAccStatus GetName(int childId, wxString* name) override
    {
        if ( childId == wxACC_SELF )
        {
            *name = m_name;
            return wxACC_OK;
        }
        const wxPGProperty* setting = Setting(childId);
        if ( !setting )
            return wxACC_INVALID_ARG;
        *name = setting->GetLabel();
        return wxACC_OK;
    }

    wxAccStatus GetValue(int childId, wxString* value) override
    {
        if ( childId == wxACC_SELF )
            return wxACC_NOT_IMPLEMENTED;
        const wxPGProperty* setting = Setting(childId);
        if ( !setting )
            return wxACC_INVALID_ARG;
        *value = Text(setting);
        return wxACC_OK;
    }

    // The range of a number, which the sheet says only by refusing what lies outside it.
    wxAccStatus GetDescription(int childId, wxString* description) override
    {
        if ( childId == wxACC_SELF )
            return wxACC_NOT_IMPLEMENTED;
        const wxPGProperty* setting = Setting(childId);
        if ( !setting )
            return wxACC_INVALID_ARG;
        const wxVariant min = setting->GetAttribute(wxPG_ATTR_MIN);
        const wxVariant max = setting->GetAttribute(wxPG_ATTR_MAX);
        if ( min.IsNull() || max.IsNull() )
            description->clear();
        else
            *description = wxString::Format(L"%ld\u2013%ld", min.GetLong(), max.GetLong());
        return wxACC_OK;
    }

    wxAccStatus GetRole(int childId, wxAccRole* role) override
    {
        if ( childId == wxACC_SELF )
        {
            *role = wxROLE_SYSTEM_LIST;
            return wxACC_OK;
        }
        const wxPGProperty* setting = Setting(childId);
        if ( !setting )
            return wxACC_INVALID_ARG;
        *role = IsBool(setting) ? wxROLE_SYSTEM_CHECKBUTTON : wxROLE_SYSTEM_LISTITEM;
        return wxACC_OK;
    }

    wxAccStatus GetState(int childId, long* state) override
    {
        if ( childId == wxACC_SELF )
            return wxACC_NOT_IMPLEMENTED;
        const wxPGProperty* setting = Setting(childId);
        if ( !setting )
            return wxACC_INVALID_ARG;
        *state = wxACC_STATE_SYSTEM_FOCUSABLE | wxACC_STATE_SYSTEM_SELECTABLE;
        if ( !m_grid->IsShownOnScreen() )
            *state |= wxACC_STATE_SYSTEM_INVISIBLE;
        if ( m_grid->GetSelection() == setting )
        {
            *state |= wxACC_STATE_SYSTEM_SELECTED;
            if ( HasFocus() )
                *state |= wxACC_STATE_SYSTEM_FOCUSED;
        }
        if ( IsBool(setting) && setting->GetValue().GetBool() )
            *state |= wxACC_STATE_SYSTEM_CHECKED;
        return wxACC_OK;
    }

    wxAccStatus GetFocus(int* childId, wxAccessible** child) override
    {
        *child = nullptr;
        *childId = HasFocus() ? Index(m_grid->GetSelection()) : wxACC_SELF;
        if ( HasFocus() && *childId == wxACC_SELF )
            *child = this;
        return wxACC_OK;
    }

    wxAccStatus GetSelections(wxVariant* selections) override
    {
        const int selected = Index(m_grid->GetSelection());
        if ( selected == wxACC_SELF )
            selections->MakeNull();
        else
            *selections = long(selected);
        return wxACC_OK;
    }

    wxAccStatus Select(int childId, wxAccSelectionFlags flags) override
    {
        wxPGProperty* setting = Setting(childId);
        if ( !setting )
            return wxACC_NOT_IMPLEMENTED;
        if ( flags & wxACC_SEL_TAKEFOCUS )
            m_grid->SetFocus();
        // Selected this way, the sheet sends no event of its own.
        if ( (flags & (wxACC_SEL_TAKESELECTION | wxACC_SEL_TAKEFOCUS)) && m_grid->SelectProperty(setting, false) )
            SelectionChanged();
        return wxACC_OK;
    }

    // In screen coordinates, as Windows wants them.
    wxAccStatus GetLocation(wxRect& rect, int childId) override
    {
        if ( childId == wxACC_SELF )
            return wxACC_NOT_IMPLEMENTED;
        wxPGProperty* setting = Setting(childId);
        if ( !setting )
            return wxACC_INVALID_ARG;
        rect = m_grid->GetPropertyRect(setting, setting);
        rect.SetPosition(m_grid->ClientToScreen(m_grid->CalcScrolledPosition(rect.GetPosition())));
        return wxACC_OK;
    }

    wxAccStatus HitTest(const wxPoint& pt, int* childId, wxAccessible** child) override
    {
        *child = nullptr;
        for ( int id = 1; id <= int(m_settings.size()); ++id )
        {
            wxRect rect;
            GetLocation(rect, id);
            if ( rect.Contains(pt) )
            {
                *childId = id;
                return wxACC_OK;
            }
        }
        if ( !m_grid->GetScreenRect().Contains(pt) )
            return wxACC_FALSE;
        *childId = wxACC_SELF;
        return wxACC_OK;
    }

    wxAccStatus Navigate(wxNavDir dir, int fromId, int* toId, wxAccessible** toObject) override
    {
        const int count = int(m_settings.size());
        int to = 0;
        if ( fromId == wxACC_SELF )
        {
            if ( dir == wxNAVDIR_FIRSTCHILD )
                to = 1;
            else if ( dir == wxNAVDIR_LASTCHILD )
                to = count;
            else
                return wxACC_NOT_IMPLEMENTED; // among the window's other controls: Windows knows
        }
        else if ( dir == wxNAVDIR_NEXT || dir == wxNAVDIR_DOWN )
            to = fromId + 1;
        else if ( dir == wxNAVDIR_PREVIOUS || dir == wxNAVDIR_UP )
            to = fromId - 1;
        if ( to < 1 || to > count )
            return wxACC_FALSE;
        *toId = to;
        *toObject = nullptr;
        return wxACC_OK;
    }

    // Tells a screen reader that the sheet moved to another setting.
    void SelectionChanged()
    {
        const int selected = Index(m_grid->GetSelection());
        if ( selected == wxACC_SELF )
            return;
        if ( HasFocus() )
            NotifyEvent(wxACC_EVENT_OBJECT_FOCUS, m_grid, wxOBJID_CLIENT, selected);
        NotifyEvent(wxACC_EVENT_OBJECT_SELECTION, m_grid, wxOBJID_CLIENT, selected);
    }

    // Tells a screen reader which values read differently now: after an edit, and after the sheet
    // took another group's values, which it does without an event of its own.
    void ValuesChanged()
    {
        for ( size_t i = 0; i < m_settings.size(); ++i )
        {
            const wxString text = Text(m_settings[i]);
            if ( text == m_spoken[i] )
                continue;
            m_spoken[i] = text;
            NotifyEvent(wxACC_EVENT_OBJECT_VALUECHANGE, m_grid, wxOBJID_CLIENT, int(i) + 1);
            if ( IsBool(m_settings[i]) )
                NotifyEvent(wxACC_EVENT_OBJECT_STATECHANGE, m_grid, wxOBJID_CLIENT, int(i) + 1);
        }
    }

private:
    wxPGProperty* Setting(int childId) const
    {
        return childId >= 1 && childId <= int(m_settings.size()) ? m_settings[childId - 1] : nullptr;
    }

    int Index(const wxPGProperty* setting) const
    {
        for ( size_t i = 0; i < m_settings.size(); ++i )
            if ( m_settings[i] == setting )
                return int(i) + 1;
        return wxACC_SELF;
    }

    // The sheet itself or the editor it opened in a row.
    bool HasFocus() const
    {
        for ( const wxWindow* focus = wxWindow::FindFocus(); focus; focus = focus->GetParent() )
            if ( focus == m_grid )
                return true;
        return false;
    }

    static bool IsBool(const wxPGProperty* setting) { return setting->GetValueType() == "bool"; }

    // What the sheet's row shows: "Wahr" or "Falsch" in the language of its words for CLIP, the
    // incoming numbers in their quoted text form.
    static wxString Text(const wxPGProperty* setting) { return setting->GetDisplayedString(); }

    wxPropertyGrid* m_grid;
    wxString m_name;
    std::vector<wxPGProperty*> m_settings;
    std::vector<wxString> m_spoken;
};

// The editor that the sheet opens in a row, a window of its own that takes the focus: named by the
// row's setting, which its own label does not say. What it holds comes from Windows' object for
// it (the text being typed, in a text field), or else is the setting's value.
class EditorAccessible : public wxAccessible
{
public:
    EditorAccessible(wxWindow* editor, wxPropertyGrid* grid) : wxAccessible(editor), m_grid(grid) {}

    wxAccStatus GetName(int childId, wxString* name) override
    {
        const wxPGProperty* setting = m_grid->GetSelection();
        if ( childId != wxACC_SELF || !setting )
            return wxACC_NOT_IMPLEMENTED;
        *name = setting->GetLabel();
        return wxACC_OK;
    }

    wxAccStatus GetValue(int childId, wxString* value) override
    {
        const wxPGProperty* setting = m_grid->GetSelection();
        if ( childId != wxACC_SELF || !setting || GetWindow()->IsKindOf(wxCLASSINFO(wxTextCtrl)) )
            return wxACC_NOT_IMPLEMENTED;
        *value = setting->GetDisplayedString();
        return wxACC_OK;
    }

private:
    wxPropertyGrid* m_grid;
};

} // namespace

namespace screenreader
{

void ExposeSheet(wxPropertyGrid* grid, const wxString& name, const wxString&)
{
    // The window owns it, as it owns the sheet.
    auto* sheet = new SheetAccessible(grid, name);
    grid->SetAccessible(sheet);
    // Skipped on, so that the window's own handlers of these events still run; the values are read
    // once they have, when the sheet shows what they set.
    grid->Bind(wxEVT_PG_SELECTED, [sheet](wxPropertyGridEvent& event) {
        event.Skip();
        sheet->SelectionChanged();
    });
    grid->Bind(wxEVT_PG_CHANGED, [sheet, grid](wxPropertyGridEvent& event) {
        event.Skip();
        grid->CallAfter([sheet] { sheet->ValuesChanged(); });
    });
    // The sheet makes a new editor for every edit; each gets its name when it takes the focus.
    grid->Bind(wxEVT_CHILD_FOCUS, [grid](wxChildFocusEvent& event) {
        event.Skip();
        wxWindow* editor = event.GetWindow();
        if ( editor && editor != grid && !editor->GetAccessible() )
            editor->SetAccessible(new EditorAccessible(editor, grid));
    });
}

// The values the sheet shows now are those of another row, or an edit: each that changed is told.
void SheetChanged(wxPropertyGrid* grid)
{
    if ( auto* sheet = dynamic_cast<SheetAccessible*>(grid->GetAccessible()) )
        grid->CallAfter([sheet] { sheet->ValuesChanged(); });
}

} // namespace screenreader
