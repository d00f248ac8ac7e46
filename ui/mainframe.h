#ifndef REVIDEVED_UI_MAINFRAME_H
#define REVIDEVED_UI_MAINFRAME_H

#include "configfile.h"

#include <wx/frame.h>

#include <functional>

class GroupListCtrl;
class NoticeBar;
class wxBitmapButton;
class wxContextMenuEvent;
class wxListEvent;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxVariant;
struct LineGroup;

// The editor's only window: the buttons and the list of line groups on the left, the selected
// group's settings on the right. Reads the configuration when built, writes it when closed.
class MainFrame : public wxFrame
{
public:
    // `onClosed` is called when a close goes ahead, with whether the window saved what it holds
    // (not, when a close repeated after a failed save gives up, or when a close that cannot be
    // refused finds its save failed). From then on the window is done with.
    explicit MainFrame(std::function<void(bool saved)> onClosed = {});
    ~MainFrame() override;

    // Renumbers every row and ends the list's freeze that the caller began.
    void Relabel();

    // Saves what the window holds, as a close does, for an end that no close precedes: the
    // program's display is gone. Sends nothing to the display. With `withOpenValue`, a value still
    // being typed in the sheet is stored first, if the sheet would take it; without, the groups
    // are written as they stand. Returns whether the file now holds them.
    bool SaveWithoutClosing(bool withOpenValue);

private:
    void OnClose(wxCloseEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnListActivated(wxListEvent& event);
    void OnListContextMenu(wxContextMenuEvent& event);
    void ShowListMenu(const wxPoint& where);
    void OnCharHook(wxKeyEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnPropertyChanging(wxPropertyGridEvent& event);
    void OnPropertyChanged(wxPropertyGridEvent& event);

    LineGroup* GroupAt(long row) const;
    LineGroup* CurrentGroup() const;
    static void StoreValue(LineGroup* group, const wxString& property, const wxVariant& value);
    void StoreOpenValue();
    void SelectRow(long row);
    void SwapGroups(long a, long b);
    void ShowSheet(bool show);
    void ShowEmptyList();
    void FitListToLabels(const wxString& longest);
    void GrowToFit();
    void FitMinSize();
    wxSize StartingSize() const;
    void MoveFocus(wxWindow* from, bool forward);
    void EnterSheet(const wxString& setting);
    bool KeyInEditor(wxKeyEvent& event);
    void KeepFocusUsable(wxWindow* focus);
    void Changed();
    void WarnAtClose(const wxString& message);
    NoticeBar* Notice();
    wxString SaveFailureMessage(const SaveResult& result) const;
    SaveResult SaveRows(int lockWaitMs);

    wxBitmapButton* m_deleteButton;
    wxBitmapButton* m_addButton;
    wxBitmapButton* m_upButton;
    wxBitmapButton* m_downButton;
    GroupListCtrl* m_list;
    wxPropertyGrid* m_grid;
    // Made with the first message: most sessions never need it, and it is not free to make.
    NoticeBar* m_notice = nullptr;
    int m_current = -1;
    // The setting the sheet had selected last, which the keyboard comes back to.
    wxString m_lastSetting;

    StoredFile m_seen;
    std::function<void(bool saved)> m_onClosed;
    // Every change the user makes counts up; a close that was refused remembers the count, so
    // that closing again with nothing changed in between is taken as meant.
    long m_changes = 0;
    long m_refusedValueAt = -1;
    long m_saveFailedAt = -1;

    wxDECLARE_EVENT_TABLE();
};

#endif
