#ifndef REVIDEVED_APP_UTF8STREAM_H
#define REVIDEVED_APP_UTF8STREAM_H

// Windows: standard output and standard error for text in UTF-8, shown right however the console's
// code page is set (utf8stream_win.cpp). Both programs write through it: the editor its log, the
// tool everything it says.

#include <memory>
#include <streambuf>

namespace utf8stream
{

// What a stream that is not a console receives.
enum class Redirected
{
    // The console's code page, with which cmd.exe shows a program's output and Windows
    // PowerShell decodes it; UTF-8 when there is no console at all. For a console program.
    ConsoleCodePage,
    // UTF-8 as it is. A program with windows has no console code page of its own to follow.
    Utf8,
};

// A stream buffer that takes UTF-8 for the standard handle `which` (STD_OUTPUT_HANDLE,
// STD_ERROR_HANDLE): a console shows it through its wide-character function, anything else gets
// it as `redirected` says. A character cut at the end of what is written waits for its rest;
// what is pending is written at each sync and when the buffer is destroyed.
std::unique_ptr<std::streambuf> Open(unsigned long which, Redirected redirected);

// The system's error code (GetLastError's) of the first write through `buf`, which Open made, that
// failed; 0 while none has. The stream forgets it, and a full disk must be said as one.
unsigned long FailureCode(const std::streambuf& buf);

} // namespace utf8stream

#endif
