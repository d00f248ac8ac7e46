/*
 * Both functions walk a number character by character through EncodeCharAt, moving on by the units
 * it took. EncodeNumber always produces bytes, and reports in its result what was replaced or cut;
 * CheckNumberForFile writes nothing and refuses such a number instead.
 */
#include "codepage.h"
#include "codepage_platform.h"

// One character is one wchar_t, or a UTF-16 pair on Windows.
EncodeResult EncodeNumber(const wxString& number, size_t maxBytes, std::string& out)
{
    EncodeResult result;
    const wchar_t* units = number.wc_str();
    const size_t len = number.length();
    size_t used = 0;
    char buf[16];
    for ( size_t i = 0, taken = 0; i < len; i += taken )
    {
        size_t n = EncodeCharAt(units, len, i, taken, buf, sizeof buf);
        if ( n == 0 )
        {
            buf[0] = '?';
            n = 1;
            result.substituted = true;
        }
        // Tested before appending, so no character is split: with maxBytes 3 and 2 bytes used, a
        // two-byte character ends the loop. Only this call's bytes count, not what `out` held
        // before.
        if ( used + n > maxBytes )
        {
            result.truncated = true;
            break;
        }
        out.append(buf, n);
        used += n;
    }
    return result;
}

NumberMisfit CheckNumberForFile(const wxString& number, wxString* character)
{
    const wchar_t* units = number.wc_str();
    const size_t len = number.length();
    // A character takes a byte at least, and so does each half of a UTF-16 pair.
    if ( len > kMaxNumberBytes )
        return NumberMisfit::TooLong;
    char buf[16];
    size_t bytes = 0;
    for ( size_t i = 0, taken = 0; i < len; i += taken )
    {
        const size_t n = EncodeCharAt(units, len, i, taken, buf, sizeof buf);
        // Ends at the first such character, even when the bytes before it already exceed the
        // limit; `character` is set in this case alone.
        if ( n == 0 )
        {
            if ( character )
                *character = wxString(units + i, taken);
            return NumberMisfit::NotStorable;
        }
        bytes += n;
    }
    return bytes > kMaxNumberBytes ? NumberMisfit::TooLong : NumberMisfit::None;
}

bool NumberFitsFileAsTyped(const wxString& number)
{
    return CheckNumberForFile(number) == NumberMisfit::None;
}
