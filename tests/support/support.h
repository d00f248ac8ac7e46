#ifndef REVIDEVED_TESTS_SUPPORT_H
#define REVIDEVED_TESTS_SUPPORT_H

// Helpers shared by the tests: a folder of the test's own in place of the system one, files as
// bytes, and the toolkit's log captured.

#include <wx/log.h>

#include <functional>
#include <string>
#include <vector>

// Hex text ("07 00 00 00 ...") as bytes.
std::string Bytes(const char* hex);
std::string Hex(const std::string& bytes);

inline bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

// How often `part` stands in `text`, none overlapping.
inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for ( size_t at = text.find(part); !part.empty() && at != std::string::npos; at = text.find(part, at + part.size()) )
        ++n;
    return n;
}

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
std::vector<std::string> ListDirectory(const std::string& dir);

#ifndef _WIN32
// Runs `body` in a child process, so that limits and identities it takes stay there; returns its
// wait status.
int InChild(const std::function<void()>& body);

// Gives up root (which may write anywhere) so that permissions mean something; in a child only.
void BecomeNobody();
#endif

// Where the tests' configuration folder points when no ConfigDir lives: nowhere, so that nothing
// can reach the real system file.
extern const char kNoConfigDir[];

// A fresh folder under the temporary directory, made the configuration folder while it lives.
class ConfigDir
{
public:
    ConfigDir();
    ~ConfigDir();
    ConfigDir(const ConfigDir&) = delete;
    ConfigDir& operator=(const ConfigDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file() const;
    std::string backup() const { return file() + ".bak"; }

private:
    std::string m_path;
};

// What the folder holds, but the lock file that a save makes beside the file and leaves.
std::vector<std::string> ListSaved(const ConfigDir& dir);

// Collects what is logged while it lives, and passes nothing on.
class LogCapture : public wxLog
{
public:
    LogCapture();
    ~LogCapture() override;

    std::vector<wxString> messages;
    std::string joined() const;

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    wxLog* m_previous;
};

#endif
