// The tool's console on Windows: UTF-8 in and out, whatever the console's code page.
#include "console.h"
#include "utf8stream.h"

#include <wx/log.h>
#include <wx/string.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>
#include <winerror.h>

#include <iostream>

namespace console
{

// What the tool writes is UTF-8; a file or a pipe gets it in the console's code page, with which
// cmd.exe shows it and Windows PowerShell decodes a program's output. The export is ASCII and passes
// either way unchanged.
struct Streams::Impl
{
    std::unique_ptr<std::streambuf> out = utf8stream::Open(STD_OUTPUT_HANDLE, utf8stream::Redirected::ConsoleCodePage);
    std::unique_ptr<std::streambuf> err = utf8stream::Open(STD_ERROR_HANDLE, utf8stream::Redirected::ConsoleCodePage);
};

Streams::Streams()
{
    // A document is read as bytes: a text-mode standard input ends at a byte 0x1A and drops each
    // carriage return, which UTF-16 holds anywhere.
    _setmode(_fileno(stdin), _O_BINARY);
    m_impl.reset(new Impl);
    std::cout.rdbuf(m_impl->out.get());
    std::cerr.rdbuf(m_impl->err.get());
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
