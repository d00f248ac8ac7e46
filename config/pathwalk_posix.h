#ifndef REVIDEVED_CONFIG_PATHWALK_POSIX_H
#define REVIDEVED_CONFIG_PATHWALK_POSIX_H

// The walk that decides whether a path may be followed, shared by the reading, the replacing and
// the lock in platform_posix.cpp.

#include "platform.h"

#include <cerrno>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{

inline bool Fail(SysError& err, Step step, const std::string& path, int code = errno,
                 const std::string& detail = std::string())
{
    err.step = step;
    err.code = code;
    err.path = path;
    err.detail = detail;
    err.reason = Reason::None;
    err.names.clear();
    return false;
}

inline std::string Join(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Who else can replace `name` in the folder (and so point the path elsewhere); none when nobody
// can. `entry` is the name's status, or null when there is no such name yet. In a shared folder
// with the sticky bit, such as /tmp, only an entry's owner and the folder's may replace it.
struct Exposure
{
    std::string text; // empty when nobody else can
    Reason reason = Reason::None;
    std::vector<std::string> names;
};

struct Walk
{
    int dirFd = -1;        // the folder that holds the final name, opened as a path
    std::string dirPath;   // that folder, with every link on the way resolved
    std::string name;      // the final name in it
    bool exists = false;
    struct stat st {};     // the final name's status, when it exists (a link only when not followed)
    std::string link;      // the first link followed, if any
    std::string exposed;   // the first place on the way that someone else can change, if any
    Exposure exposure;     // the same in parts

    Walk() = default;
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    ~Walk()
    {
        if ( dirFd >= 0 )
            close(dirFd);
    }

    std::string file() const { return Join(dirPath, name); }

    void Note(const Exposure& why)
    {
        if ( exposed.empty() )
        {
            exposed = why.text;
            exposure = why;
        }
    }
};

enum class WalkEnd { Ok, NoFolder, Failed };

// Walks to the path one name at a time, holding each folder open, and notes the first link
// followed and the first place on the way that someone else can change. Without `followLast`, a
// link at the final name is that name itself, as it stands, and is not followed.
WalkEnd WalkTo(const std::string& path, Walk& w, SysError& err, bool followLast = true);

// A link that someone else can redirect is not followed: what it reaches is nobody's to trust.
bool RefuseExposedLink(const Walk& w, const std::string& path, SysError& err);

} // namespace platform

#endif
