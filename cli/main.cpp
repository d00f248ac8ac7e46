// revideved-cli: the configuration file without a window, for servers reached over SSH and for
// scripts.
#include "cli.h"
#include "language.h"

#include <wx/filename.h>
#include <wx/init.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <iostream>

// Where the installed tool finds the catalogs, from its own folder: they are the editor's, in its
// private folder. A tool run where it was built has them beside it.
#ifndef REVIDEVED_CLI_TO_CATALOGS
#define REVIDEVED_CLI_TO_CATALOGS "."
#endif

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <streambuf>
#include <string>
#include <vector>
#endif

namespace
{

// The library's own messages (a damaged file kept as .bak, a save that failed), one line each,
// named as the tool's own like everything else it says.
class CliLog : public wxLog
{
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        // The toolkit's notes for its developers (a system call that failed, which it copes with)
        // are not for the tool's users, nor for the scripts that read its lines.
        if ( level > wxLOG_Info )
            return;
        std::cerr << "revideved-cli: ";
        if ( level == wxLOG_Warning )
            std::cerr << _("Warnung: ").utf8_string();
        std::cerr << msg.utf8_string() << "\n";
    }
};

// The editor's language: the system's where a folder named after it stands beside the tool or in
// the installation's catalog folder, English otherwise. The library's messages come in it.
void UseLanguage(wxLocale& locale)
{
    const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath(wxPATH_GET_VOLUME);
    wxFileName installed = wxFileName::DirName(exeDir + wxFileName::GetPathSeparator() + REVIDEVED_CLI_TO_CATALOGS);
    installed.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    const wxString installedDir = installed.GetPath(wxPATH_GET_VOLUME);

    const wxLanguageInfo* system = wxLocale::GetLanguageInfo(wxLANGUAGE_DEFAULT);
    const bool systemLanguage = ChooseLanguage(system, exeDir) == wxLANGUAGE_DEFAULT ||
                                ChooseLanguage(system, installedDir) == wxLANGUAGE_DEFAULT;
    wxLocale::AddCatalogLookupPathPrefix(exeDir);
    wxLocale::AddCatalogLookupPathPrefix(installedDir);
    const wxLanguage language = systemLanguage ? wxLANGUAGE_DEFAULT : wxLANGUAGE_ENGLISH;
    {
        // A system whose own locale is not installed (a language forwarded over SSH) is common
        // for a tool: the messages still come from the catalog, and a line about it on every run
        // would only be in the way of scripts.
        wxLogNull quiet;
        locale.Init(language, 0); // loads no catalog of its own
    }
    locale.AddCatalog("revideved", wxLANGUAGE_GERMAN, "CP1252");
}

#ifdef _WIN32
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

// The arguments as the user gave them, in UTF-8 like every path inside: main's own are in the ANSI
// code page, which need not hold them.
std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    int argc = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &argc);
    for ( int i = 0; wide && i < argc; ++i )
        args.push_back(wxString(wide[i]).utf8_string());
    LocalFree(wide);
    return args;
}
#endif

} // namespace

int main(int argc, char** argv)
{
    wxInitializer wx;
    if ( !wx.IsOk() )
        return kExitFile;
#ifdef _WIN32
    // A document is read as bytes: a text-mode standard input ends at a byte 0x1A and drops each
    // carriage return, which UTF-16 holds anywhere.
    _setmode(_fileno(stdin), _O_BINARY);
    WindowsOutput out(STD_OUTPUT_HANDLE), err(STD_ERROR_HANDLE);
    std::cout.rdbuf(&out);
    std::cerr.rdbuf(&err);
    delete wxLog::SetActiveTarget(new CliLog);
    wxLocale locale;
    UseLanguage(locale);
    const std::vector<std::string> args = Arguments();
    std::vector<const char*> pointers;
    for ( const std::string& a : args )
        pointers.push_back(a.c_str());
    const int status = RunCli(int(pointers.size()), pointers.data(), std::cin, std::cout, std::cerr);
    std::cout.flush();
    std::cerr.flush();
    delete wxLog::SetActiveTarget(nullptr);
    std::cout.rdbuf(nullptr);
    std::cerr.rdbuf(nullptr);
    (void)argc;
    (void)argv;
    return status;
#else
    delete wxLog::SetActiveTarget(new CliLog);
    wxLocale locale;
    UseLanguage(locale);
    return RunCli(argc, argv, std::cin, std::cout, std::cerr);
#endif
}
