#include "failure.h"

#include "configfile.h"

#include <wx/log.h>
#include <wx/translation.h>

using platform::Reason;
using platform::Step;

wxString SystemMessage(int code)
{
    wxString message = wxSysErrorMsgStr(code);
    message.Trim();
    if ( message.EndsWith(".") )
        message.RemoveLast();
    return message;
}

wxString SystemReason(int code)
{
    // TRANSLATORS: the system's reason: %d its error code, %s its message; pasted into the parentheses of
    // "die Datei „%s“ kann nicht geöffnet werden (%s)" and the like.
    return wxString::Format(_("Fehler %d: %s"), code, SystemMessage(code));
}

namespace
{

// What the platform names a file that is not a regular one, in the language of the messages.
wxString KindOfFile(const wxString& kind)
{
    static const struct { const char* named; const char* shown; } kinds[] = {
        // TRANSLATORS: what stands where a regular file was expected, pasted as the second %s of "„%s“ ist
        // %s; …".
        { "a named pipe", wxTRANSLATE("eine benannte Pipe") },
        // TRANSLATORS: what stands where a regular file was expected, pasted as the second %s of "„%s“ ist
        // %s; …".
        { "a character device", wxTRANSLATE("ein zeichenorientiertes Gerät") },
        // TRANSLATORS: what stands where a regular file was expected, pasted as the second %s of "„%s“ ist
        // %s; …".
        { "a block device", wxTRANSLATE("ein blockorientiertes Gerät") },
        // TRANSLATORS: what stands where a regular file was expected, pasted as the second %s of "„%s“ ist
        // %s; …".
        { "a socket", wxTRANSLATE("ein Socket") },
        // TRANSLATORS: what stands where a regular file was expected, pasted as the second %s of "„%s“ ist
        // %s; …".
        { "not a regular file", wxTRANSLATE("keine gewöhnliche Datei") },
    };
    for ( const auto& k : kinds )
        if ( kind == k.named )
            return wxGetTranslation(wxString::FromUTF8(k.shown));
    return kind;
}

wxString Name(const platform::SysError& err, size_t i)
{
    return wxString::FromUTF8(err.names[i]);
}

// Why a link is not followed, from the platform's parts; its own sentence for what it does not
// name.
wxString LinkNotFollowed(const platform::SysError& err)
{
    const size_t n = err.names.size();
    wxString why;
    switch ( err.reason )
    {
        case Reason::FolderOwner:
            if ( n != 3 )
                return wxString::FromUTF8(err.detail);
            // TRANSLATORS: why a link is not followed, pasted after "da" in "dem Verweis „%s“ wird nicht
            // gefolgt, da %s" (a clause, verb last); %s are a folder and a user name.
            why = wxString::Format(_(L"der Ordner „%s“ dem Benutzer „%s“ gehört"), Name(err, 1), Name(err, 2));
            break;
        case Reason::SharedEntryOwner:
            if ( n != 4 )
                return wxString::FromUTF8(err.detail);
            // TRANSLATORS: why a link is not followed, pasted after "da" in "dem Verweis „%s“ wird nicht
            // gefolgt, da %s" (a clause, verb last); %s are a file, a user name, and the shared folder that
            // holds it (as /tmp).
            why = wxString::Format(_(L"„%s“ dem Benutzer „%s“ im gemeinsamen Ordner „%s“ gehört"), Name(err, 1),
                                   Name(err, 2), Name(err, 3));
            break;
        case Reason::Everyone:
            if ( n != 2 )
                return wxString::FromUTF8(err.detail);
            // TRANSLATORS: why a link is not followed, pasted after "da" in "dem Verweis „%s“ wird nicht
            // gefolgt, da %s" (a clause, verb last); %s is the folder.
            why = wxString::Format(_(L"jeder in den Ordner „%s“ schreiben darf"), Name(err, 1));
            break;
        case Reason::Group:
            if ( n != 3 )
                return wxString::FromUTF8(err.detail);
            // TRANSLATORS: why a link is not followed, pasted after "da" in "dem Verweis „%s“ wird nicht
            // gefolgt, da %s" (a clause, verb last); %s are a group's name and the folder.
            why = wxString::Format(_(L"die Gruppe „%s“ in den Ordner „%s“ schreiben darf"), Name(err, 1), Name(err, 2));
            break;
        case Reason::None:
        case Reason::FolderInPlace:
        case Reason::BothKept:
        case Reason::LockNotRegular:
        case Reason::LockOwner:
        case Reason::LockMode:
        case Reason::LockAccess:
            return wxString::FromUTF8(err.detail);
    }
    // TRANSLATORS: why a file is not read or replaced, pasted after a colon into another message; „%s“ is the
    // link, the second %s one of the clauses "der Ordner „…“ dem Benutzer „…“ gehört" and the like.
    return wxString::Format(_(L"dem Verweis „%s“ wird nicht gefolgt, da %s"), Name(err, 0), why);
}

// What a replacement that failed left behind, from the platform's parts.
wxString ReplacementLeft(const platform::SysError& err)
{
    switch ( err.reason )
    {
        case Reason::FolderInPlace:
            // TRANSLATORS: what a replacement that failed left, pasted as the last %s of "die Datei „%s“ kann
            // nicht ersetzt werden (%s; %s)"; "ihrer" is the file.
            return _("ein Ordner steht an ihrer Stelle");
        case Reason::BothKept:
            if ( err.names.size() == 2 )
                // TRANSLATORS: what a replacement that failed left, pasted as the last %s of "die Datei „%s“
                // kann nicht ersetzt werden (%s; %s)"; %s are the names under which the old and the new file
                // are kept.
                return wxString::Format(_("die alte Datei ist %s, die neue %s"), Name(err, 0), Name(err, 1));
            break;
        case Reason::None:
        case Reason::FolderOwner:
        case Reason::SharedEntryOwner:
        case Reason::Everyone:
        case Reason::Group:
        case Reason::LockNotRegular:
        case Reason::LockOwner:
        case Reason::LockMode:
        case Reason::LockAccess:
            break;
    }
    return wxString::FromUTF8(err.detail);
}

} // namespace

wxString LockRefusal(const platform::SysError& err)
{
    switch ( err.reason )
    {
        case Reason::LockNotRegular:
            // TRANSLATORS: why a lock file is not used, pasted after "da" (a clause, verb last); "sie" is the
            // lock file.
            return _(L"sie keine gewöhnliche Datei ist");
        case Reason::LockOwner:
            if ( err.names.size() == 1 )
                // TRANSLATORS: why a lock file is not used, pasted after "da" (a clause, verb last); %s is a user's
                // number.
                return wxString::Format(_(L"sie dem Benutzer %s gehört"), Name(err, 0));
            break;
        case Reason::LockMode:
            if ( err.names.size() == 1 )
                // TRANSLATORS: why a lock file is not used, pasted after "da" (a clause, verb last); %s is its mode
                // in octal, as 0644.
                return wxString::Format(_(L"ihre Rechte %s anderen Benutzern erlauben, sie zu öffnen"), Name(err, 0));
            break;
        case Reason::LockAccess:
            if ( !err.detail.empty() )
                // TRANSLATORS: why a lock file is not used, pasted after "da" (a clause, verb last); (%s) is the
                // system's side of it in English, as "its access list lets S-1-1-0 open it".
                return wxString::Format(_(L"sie nicht allein den Administratoren offensteht (%s)"),
                                        wxString::FromUTF8(err.detail));
            // TRANSLATORS: why a lock file is not used, pasted after "da" (a clause, verb last).
            return _(L"sie nicht allein den Administratoren offensteht");
        case Reason::None:
        case Reason::FolderOwner:
        case Reason::SharedEntryOwner:
        case Reason::Everyone:
        case Reason::Group:
        case Reason::FolderInPlace:
        case Reason::BothKept:
            break;
    }
    return wxString::FromUTF8(err.detail);
}

wxString DescribeFailure(const platform::SysError& err, const wxString& named)
{
    const wxString file = wxString::FromUTF8(err.path);
    const wxString detail = wxString::FromUTF8(err.detail);
    // A message that has named the file already says "it" here, rather than its path again.
    const bool same = !named.empty() && file == named;
    switch ( err.step )
    {
        case Step::Link:
            return LinkNotFollowed(err);
        case Step::Type:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "sie" is
                // the file, %s what it is instead, as "eine benannte Pipe".
                return wxString::Format(_(L"sie ist %s; nur eine gewöhnliche Datei wird gelesen oder ersetzt"),
                                        KindOfFile(detail));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // the second %s what it is instead, as "eine benannte Pipe".
            return wxString::Format(_(L"„%s“ ist %s; nur eine gewöhnliche Datei wird gelesen oder ersetzt"), file,
                                    KindOfFile(detail));
        case Step::Open:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "sie" is
                // the file, (%s) the system's reason, as "Fehler 13: Permission denied".
                return wxString::Format(_(L"sie kann nicht geöffnet werden (%s)"), SystemReason(err.code));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // (%s) the system's reason, as "Fehler 13: Permission denied".
            return wxString::Format(_(L"die Datei „%s“ kann nicht geöffnet werden (%s)"), file, SystemReason(err.code));
        case Step::Read:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "ihr" is
                // the file, (%s) the system's reason, as "Fehler 13: Permission denied".
                return wxString::Format(_("aus ihr kann nicht gelesen werden (%s)"), SystemReason(err.code));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // (%s) the system's reason, as "Fehler 13: Permission denied".
            return wxString::Format(_(L"aus der Datei „%s“ kann nicht gelesen werden (%s)"), file, SystemReason(err.code));
        case Step::Create:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "ihr" is
                // the file, (%s) the system's reason, as "Fehler 13: Permission denied".
                return wxString::Format(_("neben ihr kann keine neue Datei angelegt werden (%s)"), SystemReason(err.code));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // (%s) the system's reason, as "Fehler 13: Permission denied".
            return wxString::Format(_(L"neben „%s“ kann keine neue Datei angelegt werden (%s)"), file, SystemReason(err.code));
        case Step::Write:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "ihr" is
                // the file, (%s) the system's reason, as "Fehler 13: Permission denied".
                return wxString::Format(_("in die neue Datei neben ihr kann nicht geschrieben werden (%s)"),
                                        SystemReason(err.code));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // (%s) the system's reason, as "Fehler 13: Permission denied".
            return wxString::Format(_(L"in die neue Datei neben „%s“ kann nicht geschrieben werden (%s)"), file,
                                    SystemReason(err.code));
        case Step::Flush:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "ihr" is
                // the file, (%s) the system's reason, as "Fehler 13: Permission denied".
                return wxString::Format(_(L"die neue Datei neben ihr kann nicht auf den Datenträger geschrieben werden (%s)"),
                                        SystemReason(err.code));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // (%s) the system's reason, as "Fehler 13: Permission denied".
            return wxString::Format(_(L"die neue Datei neben „%s“ kann nicht auf den Datenträger geschrieben werden (%s)"),
                                    file, SystemReason(err.code));
        case Step::Close:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "ihr" is
                // the file, (%s) the system's reason, as "Fehler 13: Permission denied".
                return wxString::Format(_("die neue Datei neben ihr kann nicht geschlossen werden (%s)"),
                                        SystemReason(err.code));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // (%s) the system's reason, as "Fehler 13: Permission denied".
            return wxString::Format(_(L"die neue Datei neben „%s“ kann nicht geschlossen werden (%s)"), file,
                                    SystemReason(err.code));
        case Step::FlushFolder:
            if ( same )
                // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "sie" is
                // the file, (%s) the system's reason, as "Fehler 5: Input/output error".
                return wxString::Format(_(L"sie wurde geschrieben, aber ihr Ordner kann nicht auf den Datenträger geschrieben werden (%s)"),
                                        SystemReason(err.code));
            // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path,
            // (%s) the system's reason, as "Fehler 5: Input/output error".
            return wxString::Format(_(L"„%s“ wurde geschrieben, aber sein Ordner kann nicht auf den Datenträger geschrieben werden (%s)"),
                                    file, SystemReason(err.code));
        case Step::None:
        case Step::Rename:
        case Step::Owner:
        case Step::Attribute:
        case Step::Attributes:
        case Step::Security:
        case Step::Lock:
            break;
    }
    if ( detail.empty() )
    {
        if ( same )
            // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "sie" is the
            // file, (%s) the system's reason, as "Fehler 13: Permission denied".
            return wxString::Format(_("sie kann nicht ersetzt werden (%s)"), SystemReason(err.code));
        // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path, (%s)
        // the system's reason, as "Fehler 13: Permission denied".
        return wxString::Format(_(L"die Datei „%s“ kann nicht ersetzt werden (%s)"), file, SystemReason(err.code));
    }
    if ( same )
        // TRANSLATORS: why a file failed, pasted after a colon into a message that has named it; "sie" is the
        // file, (%s the system's reason; %s what was left, as "ein Ordner steht an ihrer Stelle").
        return wxString::Format(_("sie kann nicht ersetzt werden (%s; %s)"), SystemReason(err.code), ReplacementLeft(err));
    // TRANSLATORS: why a file failed, pasted after a colon into another message; „%s“ is its path, (%s the
    // system's reason; %s what was left, as "ein Ordner steht an ihrer Stelle").
    return wxString::Format(_(L"die Datei „%s“ kann nicht ersetzt werden (%s; %s)"), file, SystemReason(err.code),
                            ReplacementLeft(err));
}

void LogLost(const std::vector<platform::SysError>& lost)
{
    for ( const platform::SysError& e : lost )
    {
        const wxString file = wxString::FromUTF8(e.path);
        switch ( e.step )
        {
            case Step::Owner:
                // TRANSLATORS: a replacement that went ahead all the same; „%s“ is the file's path, %d and %s
                // the system's error code and message.
                wxLogWarning(_(L"die Datei „%s“ konnte ihren Eigentümer und ihre Gruppe nicht behalten (Fehler %d: %s)"),
                             file, e.code, SystemMessage(e.code));
                break;
            case Step::Attributes:
                // TRANSLATORS: a replacement that went ahead all the same; „%s“ is the file's path, %d and %s
                // the system's error code and message.
                wxLogWarning(_(L"die Datei „%s“ konnte ihre Attribute (schreibgeschützt, versteckt, System, Archiv) nicht behalten (Fehler %d: %s)"),
                             file, e.code, SystemMessage(e.code));
                break;
            case Step::Security:
                // TRANSLATORS: a replacement that went ahead all the same; „%s“ is the file's path, %d and %s
                // the system's error code and message.
                wxLogWarning(_(L"die Datei „%s“ wurde mit den Sicherheitseinstellungen ihres Ordners statt ihrer eigenen gespeichert (Fehler %d: %s)"),
                             file, e.code, SystemMessage(e.code));
                break;
            // Only the three above and an extended attribute are ever lost.
            case Step::Attribute:
            case Step::None:
            case Step::Open:
            case Step::Read:
            case Step::Create:
            case Step::Write:
            case Step::Flush:
            case Step::Close:
            case Step::Rename:
            case Step::FlushFolder:
            case Step::Lock:
            case Step::Link:
            case Step::Type:
                // TRANSLATORS: a replacement that went ahead all the same; the first „%s“ is the file's path,
                // the second the attribute's name (as "user.comment"), %d and %s the system's error code and
                // message.
                wxLogWarning(_(L"die Datei „%s“ konnte ihr erweitertes Attribut „%s“ nicht behalten (Fehler %d: %s)"),
                             file, wxString::FromUTF8(e.detail), e.code, SystemMessage(e.code));
                break;
        }
    }
}
