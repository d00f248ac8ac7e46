#ifndef REVIDEVED_UI_MAINFRAME_H
#define REVIDEVED_UI_MAINFRAME_H

#include "configfile.h"
#include "history.h"

#include <wx/frame.h>

#include <functional>
#include <optional>

class GroupListCtrl;
class GroupsEdit;
class NoticeBar;
class wxBitmapButton;
class wxContextMenuEvent;
class wxDPIChangedEvent;
class wxListEvent;
class wxMenu;
class wxPropertyGrid;
class wxPropertyGridEvent;
class wxStaticText;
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

    // The start found that the file cannot be replaced, for the reason `why` says: the bar says
    // it from the start, and the window closes as after a save that failed (a close with nothing
    // changed since gives up unless its save succeeds after all).
    void CannotSave(const wxString& why);

    // The list's menu as it opens now: its commands with their keys, each enabled when it can act.
    // Chosen, a command comes back to the window as a menu event of its id.
    wxMenu* MakeListMenu() const;

private:
    // The history's edits change the rows through the window, as its commands do.
    friend class GroupsEdit;

    void OnClose(wxCloseEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnListKeyDown(wxListEvent& event);
    void OnListChar(wxKeyEvent& event);
    void TypeInList(wxUniChar c);
    long FindGroup(const wxString& typed, long from) const;
    void OnListActivated(wxListEvent& event);
    void OnListContextMenu(wxContextMenuEvent& event);
    void ShowListMenu(const wxPoint& where);
    void OnCharHook(wxKeyEvent& event);
    void OnAdd(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnDelete(wxCommandEvent& event);
    void OnDuplicate(wxCommandEvent& event);
    void OnDiscard(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnPropertyChanging(wxPropertyGridEvent& event);
    void OnPropertyChanged(wxPropertyGridEvent& event);
    void OnValueRefused(wxCommandEvent& event);
    void ShowRefusal(const wxString& sentence, wxWindow* where);
    void HideRefusal();
    void SettingChosen();
    void CancelledInSheet();

    LineGroup* GroupAt(long row) const;
    LineGroup* CurrentGroup() const;
    static void StoreValue(LineGroup* group, const wxString& property, const wxVariant& value);
    void StoreOpenValue();
    void SelectRow(long row);
    void MakeCurrent(long row);
    void ShowCurrent();
    bool Submit(GroupsEdit* edit);
    void UndoOrRedo(bool redo);
    void SayDone(const wxString& done);
    bool UndoKey(const wxKeyEvent& event, bool inSheet);
    bool EditorTyped() const;
    void PutBackEditorText();
    void SettleEditor();
    void SetGroupValue(long row, const wxString& property, const wxVariant& value, bool show);
    void InsertGroup(long row, const LineGroup& group);
    void RemoveGroup(long row, long then = -1);
    void MoveGroup(long from, long to);
    void ReplaceGroups(const std::vector<LineGroup>& groups, long current);
    std::vector<LineGroup> HeldGroups() const;
    std::vector<LineGroup> OpenedGroups() const;
    bool DiffersFromOpened() const;
    static wxVariant ValueOf(const LineGroup& group, const wxString& property);
    void SwapGroups(long a, long b);
    void ShowSheet(bool show);
    void ShowEmptyList();
    void FitListToLabels(const wxString& longest);
    void FitSheetToLabels();
    void KeepEditorOnItsRow();
    void CloseChoiceOutsideSheet();
    void OnDpiChanged(wxDPIChangedEvent& event);
    void GrowToFit();
    void FitMinSize();
    wxSize StartingSize() const;
    void MoveFocus(wxWindow* from, bool forward);
    void EnterSheet(const wxString& setting);
    bool KeyInEditor(wxKeyEvent& event);
    bool ToggleCheck();
    void ShowStoredValue();
    bool TypeIntoSheet(const wxKeyEvent& event);
    void KeepFocusUsable(wxWindow* focus);
    void Changed();
    void WarnAtClose(const wxString& message, int flags = wxICON_ERROR);
    static wxString DamagedMessage(const ReadOutcome& read, size_t groups, size_t size);
    static wxString KeptMessage(const SaveResult& result);
    NoticeBar* Notice();
    wxString SaveFailureMessage(const SaveResult& result) const;
    SaveResult SaveRows(int lockWaitMs);

    wxBitmapButton* m_deleteButton;
    wxBitmapButton* m_addButton;
    wxBitmapButton* m_upButton;
    wxBitmapButton* m_downButton;
    GroupListCtrl* m_list;
    wxPropertyGrid* m_grid;
    // Below the sheet, where nothing moves when it shows: why the value just entered was refused.
    wxStaticText* m_refusal;
    wxString m_refusedSetting, m_refusalText;
    // Made with the first message: most sessions never need it, and it is not free to make.
    NoticeBar* m_notice = nullptr;
    int m_current = -1;
    // The setting the sheet had selected last, which the keyboard comes back to.
    wxString m_lastSetting;
    // What has been typed in the list to find a group, and when its last character came.
    wxString m_typedInList;
    int64_t m_typedInListAt = 0;

    // What the file held when the window read it, which Discard goes back to; and from the first
    // save on, what the file holds as far as the window knows, which its next save must find.
    StoredFile m_seen;
    std::optional<StoredFile> m_saved;
    std::function<void(bool saved)> m_onClosed;
    // Every change the user makes counts up; a close that was refused remembers the count, so
    // that closing again with nothing changed in between is taken as meant.
    long m_changes = 0;
    long m_refusedValueAt = -1;
    long m_saveFailedAt = -1;
    // The bar says that a value was not taken, which Escape takes back.
    bool m_noticeIsRefusal = false;
    // A close is about to say in its bar why a value was not taken: the sheet's refusal says nothing.
    bool m_refusalInBar = false;

    // From the file as opened; its edits hold copies of the groups they concern.
    EditHistory m_history;
    // An edit is being made, undone or redone: nothing else is submitted meanwhile, and a
    // selection that it makes stores nothing from the sheet.
    bool m_applying = false;

    wxDECLARE_EVENT_TABLE();
};

#endif
