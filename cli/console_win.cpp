// The tool's console on Windows: UTF-8 in and out, whatever the console's code page.
#include "console.h"

#include <wx/log.h>
#include <wx/string.h>

#include <windows.h>
#include <shellapi.h>
#include <winerror.h>

#include <iostream>
#include <stdexcept>
#include <streambuf>

namespace
{

std::string Reason(DWORD code)
{
    // Windows ends its messages with a full stop, where the tool's line goes on.
    std::string reason = wxSysErrorMsgStr(code).utf8_string();
    while ( !reason.empty() && (reason.back() == '.' || reason.back() == ' ' || reason.back() == '\r' || reason.back() == '\n') )
        reason.pop_back();
    return reason;
}

// Standard input as bytes: a text-mode one ends at a byte 0x1A and drops each carriage return,
// which UTF-16 holds anywhere; and the C library's ends at a failed read as at the end, which
// would pass for an empty document.
class WindowsInput : public std::streambuf
{
public:
    const std::string& failure() const { return m_failure; }

protected:
    int_type underflow() override
    {
        const HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
        if ( h == nullptr || h == INVALID_HANDLE_VALUE )
            Fail("it is closed");
        DWORD n = 0;
        if ( !ReadFile(h, m_buf, sizeof m_buf, &n, nullptr) )
        {
            // A pipe whose writer is done, as its end.
            const DWORD code = GetLastError();
            if ( code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF )
                return traits_type::eof();
            Fail(Reason(code));
        }
        if ( n == 0 )
            return traits_type::eof();
        setg(m_buf, m_buf, m_buf + n);
        return traits_type::to_int_type(m_buf[0]);
    }

private:
    [[noreturn]] void Fail(const std::string& why)
    {
        // The stream that reads it turns bad.
        m_failure = why;
        throw std::runtime_error(m_failure);
    }

    char m_buf[65536];
    std::string m_failure;
};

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
    const std::string& failure() const { return m_failure; }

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
        // After a failure nothing more is written: the reason is the first one's.
        const bool ok = m_failure.empty() && Write(m_pending.data(), whole);
        if ( !ok && m_failure.empty() )
            m_failure = Reason(GetLastError());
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
    std::string m_failure;
};

// The process's own streams, while a Streams holds them: why they failed is asked by name.
const WindowsInput* g_in = nullptr;
const WindowsOutput* g_out = nullptr;

} // namespace

namespace console
{

struct Streams::Impl
{
    WindowsInput in;
    WindowsOutput out{STD_OUTPUT_HANDLE};
    WindowsOutput err{STD_ERROR_HANDLE};
};


Streams::Streams()
{
    m_impl.reset(new Impl);
    std::cin.rdbuf(&m_impl->in);
    std::cout.rdbuf(&m_impl->out);
    std::cerr.rdbuf(&m_impl->err);
    g_in = &m_impl->in;
    g_out = &m_impl->out;
}

Streams::~Streams()
{
    std::cout.flush();
    std::cerr.flush();
    delete wxLog::SetActiveTarget(nullptr);
    std::cin.rdbuf(nullptr);
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    g_in = nullptr;
    g_out = nullptr;
}

std::string InputFailure()
{
    return g_in ? g_in->failure() : std::string();
}

std::string OutputFailure()
{
    return g_out ? g_out->failure() : std::string();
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
