// The property sheet to a screen reader on GTK: its category and settings as items, each with its
// value, which a reader can also change.
#include "access.h"
#include "atk_items.h"

#include <wx/odcombo.h>
#include <wx/propgrid/propgrid.h>
#include <wx/utils.h>

#include <cmath>
#include <vector>

namespace screenreader
{

using namespace atk;

namespace
{

// --- the sheet ------------------------------------------------------------------------------------
class SheetItems : public Items
{
public:
    SheetItems(wxPropertyGrid* grid, GtkWidget* widget, const wxString& name, const wxString& refusal)
        : Items(widget, name, ATK_ROLE_PANEL), m_grid(grid), m_refusal(refusal)
    {
        // The category too: it is a row of its own, which the keyboard passes on the way.
        for ( wxPropertyGridIterator it = grid->GetIterator(wxPG_ITERATE_PROPERTIES | wxPG_ITERATE_CATEGORIES);
              !it.AtEnd(); ++it )
            m_properties.push_back(*it);
    }

    int Count() const override { return int(m_properties.size()); }
    wxString Label(int i) const override { return m_properties[size_t(i)]->GetLabel(); }
    wxString Value(int i) const override
    {
        const wxPGProperty* property = m_properties[size_t(i)];
        return property->IsCategory() ? wxString() : property->GetValueAsString();
    }

    int Current() const override
    {
        for ( size_t i = 0; i < m_properties.size(); ++i )
            if ( m_properties[i] == m_grid->GetSelection() )
                return int(i);
        return -1;
    }

    Kind KindOf(int i) const override
    {
        if ( m_properties[size_t(i)]->IsCategory() )
            return Kind::Heading;
        const wxString type = m_properties[size_t(i)]->GetValueType();
        if ( type == "long" )
            return Kind::Number;
        if ( type == "bool" )
            return Kind::Check;
        return Kind::Text;
    }

    void Select(int i) override
    {
        // Selecting from outside raises no event of the sheet's: tell the reader here.
        m_grid->SelectProperty(m_properties[size_t(i)], true);
        AnnounceCurrent(false);
    }

    bool ScreenRect(int i, wxRect* rect) const override
    {
        *rect = m_grid->GetPropertyRect(m_properties[size_t(i)], m_properties[size_t(i)]);
        int x, y;
        m_grid->CalcScrolledPosition(rect->x, rect->y, &x, &y);
        rect->SetPosition(m_grid->ClientToScreen(wxPoint(x, y)));
        return true;
    }

    double Number(int i) const override
    {
        const wxVariant value = m_properties[size_t(i)]->GetValue();
        return value.IsNull() ? 0 : double(value.GetLong());
    }

    bool Range(int i, double* min, double* max) const override
    {
        const wxVariant low = m_properties[size_t(i)]->GetAttribute(wxPG_ATTR_MIN);
        const wxVariant high = m_properties[size_t(i)]->GetAttribute(wxPG_ATTR_MAX);
        if ( low.IsNull() || high.IsNull() )
            return false;
        *min = double(low.GetLong());
        *max = double(high.GetLong());
        return true;
    }

    bool Checked(int i) const override
    {
        const wxVariant value = m_properties[size_t(i)]->GetValue();
        return !value.IsNull() && value.GetBool();
    }

    // Through the sheet's own checks and change events, as a value typed into its editor.
    bool SetNumber(int i, double number) override
    {
        // Out of its range it is refused as a typed one is, before the sheet sees it.
        double min, max;
        if ( !std::isfinite(number) || (Range(i, &min, &max) && (number < min || number > max)) )
        {
            wxBell();
            Refused(i);
            return false;
        }
        return Change(i, wxVariant(long(std::lround(number))));
    }

    bool SetText(int i, const wxString& text) override
    {
        wxPGProperty* property = m_properties[size_t(i)];
        if ( text == property->GetValueAsString() )
            return true;
        wxVariant value = property->GetValue();
        return property->StringToValue(value, text, wxPG_FULL_VALUE) && Change(i, value);
    }

    bool Toggle(int i) override { return Change(i, wxVariant(!Checked(i))); }

    // An editor open on the setting would otherwise still show, and then store, the old value.
    bool Change(int i, const wxVariant& value)
    {
        if ( !m_grid->ChangePropertyValue(m_properties[size_t(i)], value) )
            return false;
        if ( m_grid->GetSelection() == m_properties[size_t(i)] )
            m_grid->RefreshEditor();
        return true;
    }

    // An open editor is GTK's own entry, or the toolkit's drop-down, which GTK calls a panel: it
    // gets its setting's name, and the drop-down its value, said again whenever Up or Down picks
    // another.
    void NameEditor()
    {
        wxPGProperty* property = m_grid->GetSelection();
        if ( !property )
            return;
        if ( wxWindow* editor = m_grid->GetEditorControl() )
        {
            AtkObject* object = gtk_widget_get_accessible(editor->GetHandle());
            atk_object_set_name(object, property->GetLabel().utf8_str());
            auto* choice = dynamic_cast<wxOwnerDrawnComboBox*>(editor);
            atk_object_set_description(object, choice ? choice->GetValue().utf8_str() : "");
            if ( choice )
            {
                atk_object_set_role(object, ATK_ROLE_COMBO_BOX);
                // Named again at every focus change: bound once.
                choice->Unbind(wxEVT_COMBOBOX, &SheetItems::OnChoicePicked, this);
                choice->Bind(wxEVT_COMBOBOX, &SheetItems::OnChoicePicked, this);
            }
        }
        if ( wxWindow* button = m_grid->GetEditorControlSecondary() )
            atk_object_set_name(gtk_widget_get_accessible(button->GetHandle()),
                                (property->GetLabel() + wxString::FromUTF8(" …")).utf8_str());
    }

    void OnChoicePicked(wxCommandEvent& event)
    {
        event.Skip();
        auto* choice = dynamic_cast<wxOwnerDrawnComboBox*>(event.GetEventObject());
        if ( !choice || !Alive() )
            return;
        AtkObject* object = gtk_widget_get_accessible(choice->GetHandle());
        atk_object_set_description(object, choice->GetValue().utf8_str());
        Announce(object, choice->GetValue());
    }

    // `i` is the setting refused, or -1 for the one whose editor is open; `reason` says why, and
    // names the setting.
    void Refused(int i = -1, const wxString& reason = wxString())
    {
        const bool inEditor = i < 0;
        if ( inEditor )
            i = Current();
        const wxString text = !reason.empty() ? reason : Valid(i) ? Label(i) + ": " + m_refusal : m_refusal;
        AtkObject* target = Valid(i) ? m_items[size_t(i)] : m_container;
        wxWindow* editor = m_grid->GetEditorControl();
        if ( inEditor && editor )
        {
            target = gtk_widget_get_accessible(editor->GetHandle());
            atk_object_set_description(target, text.utf8_str());
        }
        Announce(target, text);
    }

private:
    wxPropertyGrid* m_grid;
    wxString m_refusal;
    std::vector<wxPGProperty*> m_properties;
};

SheetItems* FindSheet(wxPropertyGrid* grid) { return static_cast<SheetItems*>(Find(grid)); }

} // namespace

void ExposeSheet(wxPropertyGrid* grid, const wxString& name, const wxString& refusal)
{
    auto* items = new SheetItems(grid, grid->GetConnectWidget(), name, refusal);
    Attach(grid, grid->GetConnectWidget(), items);
    grid->Bind(wxEVT_PG_SELECTED, [grid](wxPropertyGridEvent& event) {
        event.Skip();
        if ( SheetItems* sheet = FindSheet(grid) )
        {
            sheet->NameEditor();
            sheet->AnnounceCurrent(false);
        }
    });
    // Before GTK reports the editor's focus, which it does when idle.
    grid->Bind(wxEVT_CHILD_FOCUS, [grid](wxChildFocusEvent& event) {
        event.Skip();
        if ( SheetItems* sheet = FindSheet(grid) )
            sheet->NameEditor();
    });
}

void SheetChanged(wxPropertyGrid* grid)
{
    if ( SheetItems* sheet = FindSheet(grid) )
        sheet->Sync();
}

void ValueRefused(wxWindow* where)
{
    ValueRefused(where, wxString());
}

void ValueRefused(wxWindow* where, const wxString& reason)
{
    for ( ; where; where = where->GetParent() )
        if ( auto* grid = dynamic_cast<wxPropertyGrid*>(where) )
        {
            if ( SheetItems* sheet = FindSheet(grid) )
                sheet->Refused(-1, reason);
            return;
        }
}

} // namespace screenreader
