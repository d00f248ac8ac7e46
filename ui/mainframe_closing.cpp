// Closing the window: saving, and what keeps it open when a close would lose something unseen.
#include "mainframe.h"

#include "access.h"
#include "configfile.h"
#include "failure.h"
#include "noticebar.h"
#include "platform.h"
#include "sheetrules.h"

#include <wx/intl.h>
#include <wx/propgrid/propgrid.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

void MainFrame::Changed()
{
    m_document.CountChange();
    DismissNoticeOnChange();
}

void MainFrame::DismissNoticeOnChange()
{
    if ( m_notice && m_notice->IsShown() )
        m_notice->Dismiss();
}

void MainFrame::CancelledInSheet()
{
    HideRefusal();
    if ( m_noticeIsRefusal && m_notice && m_notice->IsShown() )
        m_notice->Dismiss();
}

// The bar above the controls, hidden until a close cannot go ahead: then it says why, in the
// window, without a dialog.
NoticeBar* MainFrame::Notice()
{
    if ( !m_notice )
    {
        m_notice = new NoticeBar(this, [this] { GrowToFit(); });
        screenreader::ExposeNotice(m_notice, NoticeBar::HideLabel());
        GetSizer()->Insert(0, m_notice, 0, wxEXPAND, 0);
    }
    return m_notice;
}

void MainFrame::WarnAtClose(const wxString& message, int flags)
{
    m_noticeIsRefusal = false;
    Notice()->ShowMessage(message, flags);
    screenreader::NoticeShown(m_notice, message);
    GrowToFit(); // the window was sized without the bar: the whole message must be readable
}

void MainFrame::CannotSave(const wxString& why)
{
    m_document.SaveFailedAtStart();
    WarnAtClose(why);
}

namespace
{

// Where the save kept what the file held before it, as a sentence that follows one about the file.
wxString KeptSentence(const SaveResult& result)
{
    const wxString kept = WithControlsEscaped(wxString::FromUTF8(result.backup));
    if ( result.keptDamaged )
        // TRANSLATORS: follows a sentence about the configuration file; "ihr" is the file's; %s the name of
        // the copy that keeps its damaged content.
        return " " + wxString::Format(_(L"Ihr beschädigter ursprünglicher Inhalt wird als %s aufbewahrt."), kept);
    // TRANSLATORS: follows a sentence about the configuration file; "sie" is the file; %s the name of the
    // copy that keeps the other program's version.
    return " " + wxString::Format(_(L"Ein anderes Programm hatte sie seit dem Öffnen des Fensters geändert; dessen Fassung wird als %s aufbewahrt."),
                                  kept);
}

} // namespace

wxString MainFrame::DamagedMessage(const ReadOutcome& read, size_t groups, size_t size)
{
    // TRANSLATORS: %s is the file's path; the first %zu how many line groups were read, the second the
    // byte, counted from 0, where the damage starts, the third the file's size in bytes.
    return wxString::Format(wxPLURAL(L"Die Konfigurationsdatei %s ist beschädigt: %zu Leitungsgruppe wurde gelesen; der Rest der Datei, ab Byte %zu von %zu, ist beschädigt und wird nicht angezeigt.",
                                     L"Die Konfigurationsdatei %s ist beschädigt: %zu Leitungsgruppen wurden gelesen; der Rest der Datei, ab Byte %zu von %zu, ist beschädigt und wird nicht angezeigt.",
                                     groups),
                            WithControlsEscaped(ConfigFilePath()), groups, read.stop, size) +
           // TRANSLATORS: follows "Die Konfigurationsdatei %s ist beschädigt: …"; "ihr" and "sie" are the file.
           "\n" + _(L"Ihr ursprünglicher Inhalt wird beim ersten Speichern neben ihr aufbewahrt; unter welchem Namen, sagt dann diese Leiste.");
}

wxString MainFrame::KeptMessage(const SaveResult& result)
{
    // TRANSLATORS: %s is the file's path.
    return wxString::Format(_("Die Konfigurationsdatei %s wurde gespeichert."), WithControlsEscaped(ConfigFilePath())) +
           KeptSentence(result) + "\n" +
           // TRANSLATORS: follows "Die Konfigurationsdatei %s wurde gespeichert. …", which names the copy kept.
           _(L"Schließen Sie das Fenster erneut, um das Programm zu beenden.");
}

wxString MainFrame::SaveFailureMessage(const SaveResult& result) const
{
    wxString why;
    switch ( result.problem )
    {
        case SaveProblem::None:
            break;
        case SaveProblem::Unreadable:
            // TRANSLATORS: why the save failed, pasted as the second %s of "Die Konfigurationsdatei %s konnte
            // nicht gespeichert werden: %s."; "ihr" and "sie" are the file.
            why = _("ihr jetziger Inhalt kann nicht gelesen werden");
            break;
        case SaveProblem::UnreadableAtStart:
            // TRANSLATORS: why the save failed, pasted as the second %s of "Die Konfigurationsdatei %s konnte
            // nicht gespeichert werden: %s."; "ihr" and "sie" are the file.
            why = _(L"sie konnte beim Öffnen des Fensters nicht gelesen werden, und was sie enthält, wurde nie angezeigt");
            break;
        case SaveProblem::TooLarge:
            // TRANSLATORS: why the save failed, pasted as the second %s of "Die Konfigurationsdatei %s konnte
            // nicht gespeichert werden: %s."; "ihr" and "sie" are the file.
            why = _(L"sie ist viel größer als jede Konfiguration");
            break;
        case SaveProblem::TooLargeToWrite:
            // TRANSLATORS: why the save failed, pasted as the second %s of "Die Konfigurationsdatei %s konnte
            // nicht gespeichert werden: %s."; %d is the most a configuration may have, in MiB.
            why = wxString::Format(_(L"die Leitungsgruppen ergäben eine Datei von mehr als %d MiB, die nicht mehr gelesen werden könnte"),
                                   int(platform::kMaxFileBytes >> 20));
            break;
        case SaveProblem::Busy:
            // TRANSLATORS: why the save failed, pasted as the second %s of "Die Konfigurationsdatei %s konnte
            // nicht gespeichert werden: %s."; "ihr" and "sie" are the file.
            why = _("ein anderes Programm speichert sie gerade");
            if ( result.holder > 0 )
                // TRANSLATORS: follows "ein anderes Programm speichert sie gerade"; %ld is that program's process
                // number; "ihre" is the file's.
                why += wxString::Format(_(L" (Prozess %ld hält ihre Sperre)"), result.holder);
            break;
        case SaveProblem::Backup:
            // TRANSLATORS: why the save failed, pasted as the second %s of "Die Konfigurationsdatei %s konnte
            // nicht gespeichert werden: %s."; "ihr" and "sie" are the file.
            why = _("ihr jetziger Inhalt konnte nicht zuerst neben ihr aufbewahrt werden");
            break;
        case SaveProblem::Write:
            break;
        case SaveProblem::NotDurable:
            // TRANSLATORS: %s is the file's path, (%s) the system's reason, as "Fehler 5: Input/output error".
            return wxString::Format(_(L"Die Konfigurationsdatei %s wurde ersetzt, aber ihr Ordner konnte nicht auf den Datenträger geschrieben werden (%s): nach einem Absturz könnte wieder die alte Fassung dastehen."),
                                    ConfigFilePath(), SystemReason(result.code)) +
                   // TRANSLATORS: follows "Die Konfigurationsdatei %s wurde ersetzt, aber ihr Ordner …".
                   "\n" + _(L"Schließen Sie das Fenster erneut, um noch einmal zu speichern; ohne weitere Änderung endet das Programm dann auch, wenn es wieder misslingt.");
    }
    if ( result.code != 0 )
    {
        const wxString system = SystemMessage(result.code);
        why = why.empty() ? system : why + " (" + system + ")";
    }
    // TRANSLATORS: %s is the file's path; the second %s why, one of the clauses such as "ein anderes Programm
    // speichert sie gerade", perhaps followed by the system's reason in parentheses.
    return wxString::Format(_("Die Konfigurationsdatei %s konnte nicht gespeichert werden: %s."),
                            ConfigFilePath(), why) +
           "\n" + _(L"Ihre Änderungen sind noch da. Schließen Sie das Fenster erneut, um es noch einmal zu versuchen; ohne weitere Änderung endet das Programm dann ohne zu speichern.");
}

void MainFrame::OnClose(wxCloseEvent& event)
{
    // A close that may be refused is, once, when it would lose something unseen; a second one with
    // nothing changed in between goes ahead. One that may not (the session ends) always does.
    const bool mayStay = event.CanVeto();

    // A value still being typed belongs to its group. One that the sheet refuses keeps the window
    // open on it, with the sheet's beep and the reason; closing again drops it. A close that cannot
    // wait drops it at once, and says so where the window's messages go.
    const wxPGProperty* property = m_grid->GetSelection();
    const auto* editor = dynamic_cast<const wxTextCtrl*>(m_grid->GetEditorControl());
    const wxString text = editor ? editor->GetValue() : wxString();
    const bool typed = editor && property && m_grid->IsEditorsValueModified();
    // The bar says why once: not the line below the sheet as well, nor the screen reader twice.
    m_refusalInBar = mayStay && m_refusedValueAt != m_document.Changes();
    const bool committed = m_grid->CommitChangesFromEditor();
    m_refusalInBar = false;
    // Text that its property cannot read at all (a list of numbers with a quote left open) the
    // toolkit takes for no change, and would drop without a word.
    if ( !committed || (typed && SheetTextRefusal(*property, text).why != Refusal::None) )
    {
        if ( mayStay && m_refusedValueAt != m_document.Changes() )
        {
            m_refusedValueAt = m_document.Changes();
            if ( committed )
                wxBell(); // as the sheet does for what it refuses itself
            HideRefusal();
            const wxString refused = property ? RefusedValueSentence(*property, text) : wxString();
            WarnAtClose(refused + "\n" +
                        // TRANSLATORS: follows "Der eingegebene Wert für „%s“ wurde nicht übernommen…"; "ihn"
                        // is that value.
                        _(L"Berichtigen Sie ihn, oder schließen Sie das Fenster erneut, um ihn zu verwerfen."));
            m_noticeIsRefusal = true;
            event.Veto();
            return;
        }
        if ( !mayStay && property )
            LogDiscardedValue(*property, text);
    }

    const SaveResult saved = m_document.Save(!mayStay);
    if ( !saved.ok() )
    {
        if ( mayStay && m_document.FirstFailureSinceChange() )
        {
            WarnAtClose(SaveFailureMessage(saved));
            event.Veto();
            return;
        }
        // The save has said in its one line which file was not saved and why: that line is the
        // last word, and the exit status says that the window closed without saving.
    }
    else if ( mayStay && !saved.backup.empty() )
    {
        // Kept under a name of its own, another program's version or the damaged original would
        // be named on standard error alone: the window says it, and the next close ends it.
        WarnAtClose(KeptMessage(saved), wxICON_WARNING);
        event.Veto();
        return;
    }
    if ( m_onClosed )
        m_onClosed(saved.ok());
    Destroy();
}

bool MainFrame::SaveWithoutClosing(bool withOpenValue)
{
    if ( withOpenValue )
        StoreOpenValue();
    return m_document.Save(true).ok();
}

// As at a close, a value still being typed belongs to its group, and one that the sheet refuses is
// left out, with a line that says so. Not through the sheet, whose way of storing it redraws, moves
// the focus and beeps: with the display gone, such a call may wait for the server's answer for
// ever. The editor's text and the records are all in memory, and the log writes to standard error.
void MainFrame::StoreOpenValue()
{
    wxPGProperty* property = m_grid->GetSelection();
    const auto* editor = dynamic_cast<const wxTextCtrl*>(m_grid->GetEditorControl());
    const LineGroup* group = CurrentGroup();
    if ( !property || !editor || !group || !m_grid->IsEditorsValueModified() )
        return;
    const wxString text = editor->GetValue();
    wxVariant value = property->GetValue();
    if ( property->StringToValue(value, text, wxPG_EDITABLE_VALUE) && SheetValueFits(property->GetName(), value) )
    {
        LineGroup stored = *group;
        StoreValue(&stored, property->GetName(), value);
        m_document.StoreAtEnd(m_current, stored);
    }
    else
        LogDiscardedValue(*property, text);
}
