// The tool's console on Windows: UTF-8 in and out, whatever the console's code page.
#include "console.h"

#include <wx/log.h>
#include <wx/string.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#include <winerror.h>

#include <iostream>
#include <streambuf>

namespace
{

// What the tool writes is UTF-8. A console shows it as it is only through its wide-character
// function; a file or a pipe gets it in the console's code page, with which cmd.exe shows it and
// Windows PowerShell decodes a program's output. The export is ASCII and passes either way unchanged.
class WindowsOutput : public std::streambuf
{
public:
    explicit WindowsOutput(DWORD which) : m_handle(GetStdHandle(which))
    {
        DWORD mode = 0;
        m_console = m_handle != INVALID_HANDLE_VALUE && GetConsoleMode(m_handle, &mode);
        m_codePage = GetConsoleOutputCP();
        if ( m_codePage == 0 )
            m_codePage = CP_UTF8; // no console at all: nobody decodes with another
    }
    ~WindowsOutput() override { sync(); }

protected:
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
};

} // namespace

namespace console
{

struct Streams::Impl
{
    WindowsOutput out{STD_OUTPUT_HANDLE};
    WindowsOutput err{STD_ERROR_HANDLE};
};

Streams::Streams()
{
    // A document is read as bytes: a text-mode standard input ends at a byte 0x1A and drops each
    // carriage return, which UTF-16 holds anywhere.
    _setmode(_fileno(stdin), _O_BINARY);
    m_impl.reset(new Impl);
    std::cout.rdbuf(&m_impl->out);
    std::cerr.rdbuf(&m_impl->err);
}

Streams::~Streams()
{
    std::cout.flush();
    std::cerr.flush();
    delete wxLog::SetActiveTarget(nullptr);
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
}

// The arguments as the user gave them: main's own are in the ANSI code page, which need not hold them.
std::vector<std::string> Arguments(int, char**)
{
    std::vector<std::string> args;
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    for ( int i = 0; wide && i < argc; ++i )
        args.push_back(wxString(wide[i]).utf8_string());
    LocalFree(wide);
    return args;
}

std::FILE* OpenForReading(const std::string& path)
{
    // The C library's fopen takes the ANSI code page's names, which need not hold the path.
    return _wfopen(wxString::FromUTF8(path).wc_str(), L"rb");
}

WriteRefusal ClassifyWriteRefusal(int code)
{
    if ( code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_DIRECTORY ||
         code == ERROR_INVALID_NAME )
        return WriteRefusal::Missing;
    if ( code == ERROR_ACCESS_DENIED || code == ERROR_PRIVILEGE_NOT_HELD )
        return WriteRefusal::Denied;
    return WriteRefusal::Other;
}

std::string HowToElevate(const char*)
{
    return "run the command as administrator (in an elevated PowerShell or Command Prompt)";
}

} // namespace console
