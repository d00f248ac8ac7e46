#include "numberstext.h"

#include <iterator>

namespace
{

bool IsBlank(wxUniChar c)
{
    return c == ' ' || c == '\t';
}

} // namespace

bool SplitNumbers(const wxString& text, wxArrayString* numbers)
{
    wxArrayString found;
    wxString::const_iterator it = text.begin();
    const wxString::const_iterator end = text.end();
    for ( ;; )
    {
        // Between two numbers: blanks, with at most one comma among them. An empty number is
        // written "", so a comma with nothing on one side is more likely a slip than meant.
        bool separated = found.empty();
        bool comma = false;
        for ( ; it != end && (IsBlank(*it) || *it == ','); ++it )
        {
            if ( *it == ',' )
            {
                if ( comma || found.empty() )
                    return false;
                comma = true;
            }
            separated = true;
        }
        if ( it == end )
        {
            if ( comma )
                return false;
            break;
        }
        // "11"12 might be one number or two.
        if ( !separated )
            return false;

        wxString number;
        if ( *it == '"' )
        {
            for ( ++it;; ++it )
            {
                if ( it == end )
                    return false;
                if ( *it == '"' )
                {
                    ++it;
                    break;
                }
                // Only the two escapes that the toolkit writes; any other backslash is itself,
                // as a user who types "1\2" means it.
                if ( *it == '\\' )
                {
                    const wxString::const_iterator next = std::next(it);
                    if ( next != end && (*next == '"' || *next == '\\') )
                        it = next;
                }
                number += *it;
            }
        }
        else
        {
            for ( ; it != end && !IsBlank(*it) && *it != ','; ++it )
            {
                if ( *it == '"' )
                    return false;
                number += *it;
            }
        }
        found.Add(number);
    }
    *numbers = found;
    return true;
}

wxString JoinNumbers(const wxArrayString& numbers)
{
    wxString text;
    for ( const wxString& number : numbers )
    {
        wxString escaped(number);
        escaped.Replace("\\", "\\\\");
        escaped.Replace("\"", "\\\"");
        if ( !text.empty() )
            text += ' ';
        text += '"' + escaped + '"';
    }
    return text;
}

wxString QuotedNumber(const wxString& number)
{
    return JoinNumbers(wxArrayString(1, &number));
}
