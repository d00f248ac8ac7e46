#ifndef REVIDEVED_CONFIG_PLATFORM_H
#define REVIDEVED_CONFIG_PLATFORM_H

// What differs between Windows and POSIX: where the configuration lives and how a file is read and
// replaced. Plain system calls only, so that the Windows side builds without the toolkit. Paths are
// UTF-8.

#include <string>

namespace platform
{

// What failed, for the caller's log: the step ("open", "read", "create", "write", "flush", "close",
// "rename"), the system's error code (errno, or GetLastError on Windows) and the file concerned.
struct SysError
{
    std::string step;
    int code = 0;
    std::string path;
};

// The folder of the configuration file, without a trailing separator.
std::string ConfigDirectory();

// Puts a folder of the caller's own in place of the system one; the tests use it.
void SetConfigDirectory(const std::string& dir);

char PathSeparator();

enum class ReadStatus { Ok, Missing, Failed };

// Reads the whole file. A path that names no regular file is Missing.
ReadStatus ReadWholeFile(const std::string& path, std::string& data, SysError& err);

// Replaces the file's content atomically: a fresh temporary file in the same folder, flushed to disk,
// then renamed over the old one, so the path always holds either the old or the new file. A replaced
// file keeps its permissions (and, where the process may set them, its owner and group). On failure
// the old file is untouched and the temporary file is gone.
bool ReplaceFileContents(const std::string& path, const std::string& data, SysError& err);

// Whether this process may create and rename files in the folder.
bool DirectoryWritable(const std::string& dir);

} // namespace platform

#endif
