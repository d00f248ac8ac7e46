/*
 * Gives the tests a throwaway configuration folder, byte-exact file access, hex conversion, child
 * processes and log capture. ConfigDir and LogCapture each swap process-wide state in the
 * constructor and put a value back in the destructor, so their scope decides how long a test is
 * isolated. The child-process helpers exist only off Windows and belong together: BecomeNobody may
 * end the process, so it runs inside a body given to InChild.
 */
#include "support.h"

#include "platform.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#ifdef _WIN32
const char kNoConfigDir[] = "C:\\nonexistent\\revideved-tests";
#else
// A const at namespace scope would be private to this file; the extern declaration in support.h is
// what lets the test mains link to it.
const char kNoConfigDir[] = "/nonexistent/revideved-tests";
#endif

// Each whitespace-separated token becomes one byte, so "07 B4" gives two; a token that doesn't
// start as a hex number makes stoul throw.
std::string Bytes(const char* hex)
{
    std::string out;
    std::istringstream in(hex);
    std::string byte;
    while ( in >> byte )
        out.push_back(static_cast<char>(std::stoul(byte, nullptr, 16)));
    return out;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would index before the digits: 0xB4 gives 11 and 4, hence
    // "B4".
    for ( unsigned char c : bytes )
    {
        if ( !out.empty() )
            out.push_back(' ');
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if ( !in )
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if ( !out )
        throw std::runtime_error("cannot write " + path);
}

bool FileExists(const std::string& path)
{
    return std::filesystem::exists(path);
}

std::string ConfigDir::file() const
{
    return m_path + platform::PathSeparator() + "ostrelfsp.conf";
}

std::vector<std::string> ListDirectory(const std::string& dir)
{
    std::vector<std::string> names;
    // The iteration order is unspecified, so callers can't rely on the order of the names.
    for ( const auto& entry : std::filesystem::directory_iterator(dir) )
        names.push_back(entry.path().filename().string());
    return names;
}

#ifndef _WIN32
int InChild(const std::function<void()>& body)
{
    // Empties the stdio buffers first, or the child would inherit pending output and could print
    // it a second time.
    fflush(nullptr);
    const pid_t pid = fork();
    if ( pid == 0 )
    {
        body();
        // Skips the exit handlers and static destructors copied from the parent. A body that
        // returns gives status 0, so it must exit with another code to report failure.
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
}

void BecomeNobody()
{
    // The group goes first, since after setuid the process may no longer change it.
    if ( geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0) )
        _exit(99);
}
#endif

ConfigDir::ConfigDir()
{
#ifdef _WIN32
    // No mkdtemp: a random name, taken only if no folder has it yet.
    static std::mt19937_64 random{ std::random_device{}() };
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for ( int attempt = 0; m_path.empty(); ++attempt )
    {
        if ( attempt == 100 )
            throw std::runtime_error("no temporary folder could be made");
        const std::filesystem::path candidate = temp / ("revideved-test-" + std::to_string(random()));
        std::error_code ec;
        // An existing folder yields false, which leaves m_path empty and draws another name.
        if ( std::filesystem::create_directory(candidate, ec) )
            m_path = candidate.string();
    }
#else
    std::string templ = (std::filesystem::temp_directory_path() / "revideved-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so it needs a writable buffer.
    if ( !mkdtemp(&templ[0]) )
        throw std::runtime_error("mkdtemp failed");
    m_path = templ;
#endif
    platform::SetConfigDirectory(m_path);
}

ConfigDir::~ConfigDir()
{
    platform::SetConfigDirectory(kNoConfigDir);
    std::error_code ec;
    // A test may have taken away the owner's rights, without which the contents couldn't be
    // removed. The error code keeps the destructor from throwing.
    std::filesystem::permissions(m_path, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(m_path, ec);
}

LogCapture::LogCapture()
    : m_previous(wxLog::SetActiveTarget(this))
{
}

LogCapture::~LogCapture()
{
    // Captures must end in reverse order of their creation, or a destroyed target could become
    // active again.
    wxLog::SetActiveTarget(m_previous);
}

std::string LogCapture::joined() const
{
    std::string all;
    for ( const wxString& m : messages )
        all += m.utf8_string() + "\n";
    return all;
}

void LogCapture::DoLogRecord(wxLogLevel, const wxString& msg, const wxLogRecordInfo&)
{
    messages.push_back(msg);
}

std::vector<std::string> ListSaved(const ConfigDir& dir)
{
    std::vector<std::string> names;
    for ( const std::string& name : ListDirectory(dir.path()) )
        if ( name != "ostrelfsp.conf.savelock" )
            names.push_back(name);
    return names;
}
