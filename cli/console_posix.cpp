// The tool's console on POSIX systems: the streams and arguments as they come.
#include "console.h"

#include <cerrno>
#include <cstdio>

namespace console
{

struct Streams::Impl
{
};

Streams::Streams() = default;

Streams::~Streams() = default;

std::vector<std::string> Arguments(int argc, char** argv)
{
    return std::vector<std::string>(argv, argv + argc);
}

std::FILE* OpenForReading(const std::string& path)
{
    return std::fopen(path.c_str(), "rb");
}

WriteRefusal ClassifyWriteRefusal(int code)
{
    if ( code == ENOENT || code == ENOTDIR )
        return WriteRefusal::Missing;
    if ( code == EACCES || code == EPERM )
        return WriteRefusal::Denied;
    return WriteRefusal::Other;
}

std::string HowToElevate(const char* tool)
{
    return std::string("run the command as root (sudo ") + tool + " import ...)";
}

} // namespace console
