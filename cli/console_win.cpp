// The tool's console on Windows: UTF-8 in and out, whatever the console's code page.
#include "console.h"
#include "failure.h"
#include "utf8stream.h"

#include <wx/log.h>
#include <wx/string.h>

#include <windows.h>
#include <shellapi.h>
#include <winerror.h>

#include <sys/stat.h>

#include <atomic>
#include <iostream>
#include <stdexcept>
#include <streambuf>

namespace
{

std::string Reason(DWORD code)
{
    return SystemMessage(int(code)).utf8_string();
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

// Set while no save is in progress.
HANDLE NoSave()
{
    static const HANDLE idle = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    return idle;
}

std::atomic<int> g_waiting{ 0 };

// On a thread of its own that the system starts for the event: it returns once no save is in
// progress, and the next handler, the system's, ends the process.
BOOL WINAPI WaitForTheSave(DWORD)
{
    ++g_waiting;
    WaitForSingleObject(NoSave(), INFINITE);
    --g_waiting;
    return FALSE;
}

// The process's own streams, while a Streams holds them: why they failed is asked by name.
const WindowsInput* g_in = nullptr;
const std::streambuf* g_out = nullptr;

} // namespace

namespace console
{

// What the tool writes is UTF-8; a file or a pipe gets it in the console's code page, with which
// cmd.exe shows it and Windows PowerShell decodes a program's output. The export is ASCII and passes
// either way unchanged.
struct Streams::Impl
{
    WindowsInput in;
    std::unique_ptr<std::streambuf> out = utf8stream::Open(STD_OUTPUT_HANDLE, utf8stream::Redirected::ConsoleCodePage);
    std::unique_ptr<std::streambuf> err = utf8stream::Open(STD_ERROR_HANDLE, utf8stream::Redirected::ConsoleCodePage);
};

Streams::Streams()
{
    m_impl.reset(new Impl);
    std::cin.rdbuf(&m_impl->in);
    std::cout.rdbuf(m_impl->out.get());
    std::cerr.rdbuf(m_impl->err.get());
    g_in = &m_impl->in;
    g_out = m_impl->out.get();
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
    const unsigned long code = g_out ? utf8stream::FailureCode(*g_out) : 0;
    return code != 0 ? Reason(DWORD(code)) : std::string();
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

bool RegularFileSize(std::FILE* f, uint64_t& size)
{
    struct _stat64 st;
    if ( _fstat64(_fileno(f), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG )
        return false;
    size = uint64_t(st.st_size);
    return true;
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

SaveInProgress::SaveInProgress()
{
    static const bool installed = SetConsoleCtrlHandler(WaitForTheSave, TRUE);
    (void)installed;
    ResetEvent(NoSave());
}

SaveInProgress::~SaveInProgress()
{
    SetEvent(NoSave());
}

int InterruptionsWaiting()
{
    return g_waiting;
}

} // namespace console
