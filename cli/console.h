#ifndef REVIDEVED_CLI_CONSOLE_H
#define REVIDEVED_CLI_CONSOLE_H

// What the tool needs of its system around the portable commands: console_posix.cpp and
// console_win.cpp.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace console
{

// The standard streams for the length of the run. std::cin reads standard input as bytes, and a
// read that fails (standard input closed, or a folder) makes it bad rather than end it, which would
// pass for an empty document; std::cout keeps why a write failed, which the stream itself forgets.
// Windows: std::cout and std::cerr take UTF-8 and show it through the console's wide-character
// function, or write it in the console's code page when redirected. On leaving, both are flushed
// and given back, and the log target is removed before them, so that nothing logs into streams
// that are gone.
class Streams
{
public:
    Streams();
    ~Streams();
    Streams(const Streams&) = delete;
    Streams& operator=(const Streams&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Why reading standard input or writing standard output failed, as the system says it; empty when
// it did not, or when nothing says why.
std::string InputFailure();
std::string OutputFailure();

// The arguments, in UTF-8 like every path inside. POSIX: main's own. Windows: from the wide
// command line, since main's own are in the ANSI code page.
std::vector<std::string> Arguments(int argc, char** argv);

// Opens a file for reading bytes, its name in UTF-8. Windows: through the wide name.
std::FILE* OpenForReading(const std::string& path);

// Whether an open file is a regular one, and then its size: only its size tells, before it is
// read, that it is too large. POSIX: fstat. Windows: _fstat64.
bool RegularFileSize(std::FILE* f, uint64_t& size);

// What a system error from the check whether a folder may be written to means.
enum class WriteRefusal { Missing, Denied, Other };
// POSIX: errno's codes. Windows: GetLastError's.
WriteRefusal ClassifyWriteRefusal(int code);
// How to get the right to replace the file: as root on POSIX, as administrator on Windows.
std::string HowToElevate(const char* tool);

// While one lives, a save is in progress: an interruption of the console (Ctrl-C, Ctrl-Break, the
// console closed) waits for it to end before the process ends, as a save cut off leaves its temporary
// file behind until the next one. Windows only: POSIX leaves its signals as they are.
class SaveInProgress
{
public:
    SaveInProgress();
    ~SaveInProgress();
    SaveInProgress(const SaveInProgress&) = delete;
    SaveInProgress& operator=(const SaveInProgress&) = delete;
};

// How many interruptions are waiting now for a save to end; for the tests.
int InterruptionsWaiting();

} // namespace console

#endif
