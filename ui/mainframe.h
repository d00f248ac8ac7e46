#ifndef REVIDEVED_UI_MAINFRAME_H
#define REVIDEVED_UI_MAINFRAME_H

#include "configfile.h"

#include <wx/frame.h>

#include <functional>

class GroupListCtrl;
class NoticeBar;
class wxBitmapButton;
class wxListEvent;
class wxPropertyGrid;
class wxPropertyGridEvent;
struct LineGroup;

// The editor's only window: the buttons and the list of line groups on the left, the selected
// group's settings on the right. Reads the configuration when built, writes it when closed.
class MainFrame : public wxFrame
{
public:
    // `onEditsLost` is called when the window ends without having saved what it holds: a close
    // repeated after a failed save, or a close that cannot be refused and whose save failed.
    explicit MainFrame(std::function<void()> onEditsLost = {});
    ~MainFrame() override;

    // Renumbers every row and ends the list's freeze that the caller began.
    void Relabel();

private:
    void OnClose(wxCloseEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnPropertyChanging(wxPropertyGridEvent& event);
    void OnPropertyChanged(wxPropertyGridEvent& event);

    LineGroup* GroupAt(long row) const;
    void SelectRow(long row);
    void SwapGroups(long a, long b);
    void ShowSheet(bool show);
    void ShowEmptyList();
    void FitListToLabels(const wxString& longest);
    void GrowToFit();
    void MoveFocus(wxWindow* from, bool forward);
    void KeepFocusUsable(wxWindow* focus);
    void Changed();
    void WarnAtClose(const wxString& message);
    wxString SaveFailureMessage(const SaveResult& result) const;

    wxBitmapButton* m_deleteButton;
    wxBitmapButton* m_addButton;
    wxBitmapButton* m_upButton;
    wxBitmapButton* m_downButton;
    GroupListCtrl* m_list;
    wxPropertyGrid* m_grid;
    NoticeBar* m_notice;
    int m_current = -1;

    StoredFile m_seen;
    std::function<void()> m_onEditsLost;
    // Every change the user makes counts up; a close that was refused remembers the count, so
    // that closing again with nothing changed in between is taken as meant.
    long m_changes = 0;
    long m_refusedValueAt = -1;
    long m_saveFailedAt = -1;

    wxDECLARE_EVENT_TABLE();
};

#endif
