// Standard output and standard error on Windows, for text in UTF-8.
#include "utf8stream.h"

#include <windows.h>

#include <string>

namespace
{

// A console shows UTF-8 as it is only through its wide-character function, whatever its code page.
class WindowsOutput : public std::streambuf
{
public:
    WindowsOutput(DWORD which, utf8stream::Redirected redirected) : m_handle(GetStdHandle(which))
    {
        DWORD mode = 0;
        // GetConsoleMode succeeds only on a console's handle, so a file or pipe leaves m_console
        // false and gets bytes instead of wide characters.
        m_console = m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr && GetConsoleMode(m_handle, &mode);
        m_codePage = redirected == utf8stream::Redirected::Utf8 ? CP_UTF8 : GetConsoleOutputCP();
        if ( m_codePage == 0 )
            m_codePage = CP_UTF8; // no console at all: nobody decodes with another
    }
    ~WindowsOutput() override { sync(); }
    DWORD failure() const { return m_failure; }

protected:
    // The buffer sets up no put area, so single characters arrive here and strings in xsputn. Both
    // only collect in m_pending until 64 KiB are reached or the stream is flushed.
    int_type overflow(int_type c) override
    {
        if ( c != traits_type::eof() )
        {
            m_pending += traits_type::to_char_type(c);
            if ( m_pending.size() >= 65536 && sync() != 0 )
                return traits_type::eof();
        }
        return traits_type::not_eof(c);
    }

    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        m_pending.append(s, size_t(n));
        if ( m_pending.size() >= 65536 && sync() != 0 )
            return 0;
        return n;
    }

    int sync() override
    {
        // A character cut at the buffer's end waits for the rest of it.
        size_t whole = m_pending.size();
        // Steps back over continuation bytes to the last lead byte. With E2 82 at the end, E2 is
        // found at back = 1 and needs 3 bytes where 2 are there, so `whole` shrinks by 2 and both
        // stay pending. Three continuation bytes in a row end the search and nothing is held back.
        for ( size_t back = 0; back < 3 && back < whole; ++back )
        {
            const unsigned char b = static_cast<unsigned char>(m_pending[whole - 1 - back]);
            if ( (b & 0xC0) == 0x80 )
                continue;
            const size_t need = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if ( need > back + 1 )
                whole -= back + 1;
            break;
        }
        const bool ok = Write(m_pending.data(), whole);
        // 0 means that no write has failed, so a write that fell short without an error code is
        // recorded as a write fault. Later failures do not replace the first.
        if ( !ok && m_failure == 0 )
            m_failure = GetLastError() != 0 ? GetLastError() : DWORD(ERROR_WRITE_FAULT);
        // Dropped after a failed write too: part of it may already be out, and a retry would
        // repeat that part.
        m_pending.erase(0, whole);
        return ok ? 0 : -1;
    }

private:
    bool Write(const char* data, size_t size)
    {
        if ( size == 0 )
            return true;
        bool ascii = true;
        for ( size_t i = 0; i < size && ascii; ++i )
            ascii = static_cast<unsigned char>(data[i]) < 0x80;
        // ASCII needs no conversion, and neither does UTF-8 for a destination that takes UTF-8.
        // All else goes through UTF-16.
        if ( ascii || (!m_console && m_codePage == CP_UTF8) )
            return WriteBytes(data, size);
        const int n = MultiByteToWideChar(CP_UTF8, 0, data, int(size), nullptr, 0);
        std::wstring wide(size_t(n), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, data, int(size), &wide[0], n);
        if ( m_console )
        {
            DWORD written = 0;
            return WriteConsoleW(m_handle, wide.data(), DWORD(wide.size()), &written, nullptr) &&
                   written == wide.size();
        }
        const int m = WideCharToMultiByte(m_codePage, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
        std::string bytes(size_t(m), '\0');
        WideCharToMultiByte(m_codePage, 0, wide.data(), n, &bytes[0], m, nullptr, nullptr);
        return WriteBytes(bytes.data(), bytes.size());
    }

    bool WriteBytes(const char* data, size_t size)
    {
        // WriteFile may take less than it is offered, so the loop goes on from where it stopped.
        // The cap on each piece keeps the size within a DWORD. A call that succeeds but writes
        // nothing counts as failed, or the loop would never end.
        while ( size > 0 )
        {
            DWORD written = 0;
            if ( !WriteFile(m_handle, data, DWORD(size > 0x10000000 ? 0x10000000 : size), &written, nullptr) ||
                 written == 0 )
                return false;
            data += written;
            size -= written;
        }
        return true;
    }

    HANDLE m_handle;
    bool m_console = false;
    UINT m_codePage = CP_UTF8;
    std::string m_pending;
    DWORD m_failure = 0; // the first failed write's error
};

} // namespace

namespace utf8stream
{

std::unique_ptr<std::streambuf> Open(unsigned long which, Redirected redirected)
{
    return std::make_unique<WindowsOutput>(DWORD(which), redirected);
}

unsigned long FailureCode(const std::streambuf& buf)
{
    // A buffer of another class gives a null pointer here, and so 0.
    const auto* output = dynamic_cast<const WindowsOutput*>(&buf);
    return output ? output->failure() : 0;
}

} // namespace utf8stream
