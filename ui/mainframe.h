#ifndef REVIDEVED_UI_MAINFRAME_H
#define REVIDEVED_UI_MAINFRAME_H

#include <wx/frame.h>

class GroupListCtrl;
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
    MainFrame();
    ~MainFrame() override;

    // Renumbers every row and ends the list's freeze that the caller began.
    void Relabel();

private:
    void OnClose(wxCloseEvent& event);
    void OnItemSelected(wxListEvent& event);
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

    wxBitmapButton* m_deleteButton;
    wxBitmapButton* m_addButton;
    wxBitmapButton* m_upButton;
    wxBitmapButton* m_downButton;
    GroupListCtrl* m_list;
    wxPropertyGrid* m_grid;
    int m_current = -1;

    wxDECLARE_EVENT_TABLE();
};

#endif
