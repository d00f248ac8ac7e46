#ifndef REVIDEVED_UI_MAINFRAME_H
#define REVIDEVED_UI_MAINFRAME_H

#include "configfile.h"
#include "document.h"

#include <wx/frame.h>

#include <functional>

class GroupListCtrl;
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
// group's settings on the right. Its document reads the configuration when the window is built,
// and writes it when the window closes; row i of the list shows the document's record i.
class MainFrame : public wxFrame, private GroupsView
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

    const LineGroup* CurrentGroup() const;
    static void StoreValue(LineGroup* group, const wxString& property, const wxVariant& value);
    void StoreOpenValue();
    void FillList(wxString* longest);
    void SelectRow(long row);
    void MakeCurrent(long row);
    void ShowCurrent();
    void UndoOrRedo(bool redo);
    void SayDone(const wxString& done);
    bool UndoKey(const wxKeyEvent& event, bool inSheet);
    bool EditorTyped() const;
    void PutBackEditorText();
    void SettleEditor();
    // What the document's edits show, made and undone alike.
    void GroupsChanging() override;
    void GroupSet(long row, bool show) override;
    void GroupInserted(long row) override;
    void GroupRemoved(long row, long then) override;
    void GroupsSwapped(long from, long to) override;
    void GroupsReplaced(long current) override;
    static wxVariant ValueOf(const LineGroup& group, const wxString& property);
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
    void DismissNoticeOnChange();
    void WarnAtClose(const wxString& message, int flags = wxICON_ERROR);
    static wxString DamagedMessage(const ReadOutcome& read, size_t groups, size_t size);
    static wxString KeptMessage(const SaveResult& result);
    NoticeBar* Notice();
    wxString SaveFailureMessage(const SaveResult& result) const;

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

    std::function<void(bool saved)> m_onClosed;
    // A close that a value the sheet refused kept open remembers the document's change count, so
    // that closing again with nothing changed in between is taken as meant.
    long m_refusedValueAt = -1;
    // The bar says that a value was not taken, which Escape takes back.
    bool m_noticeIsRefusal = false;
    // A close is about to say in its bar why a value was not taken: the sheet's refusal says nothing.
    bool m_refusalInBar = false;

    // The groups, the file as read, the history and the save. An edit being made, undone or
    // redone makes selections that store nothing from the sheet.
    GroupsDocument m_document{ this };

    wxDECLARE_EVENT_TABLE();
};

#endif
