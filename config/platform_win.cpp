// The Windows platform unit: where the file is, the lock, the rights.
#include "platform_win.h"

#include <algorithm>

namespace platform
{

static std::string& ConfigDirectoryOverride()
{
    static std::string dir;
    return dir;
}

std::string ConfigDirectory()
{
    if ( !ConfigDirectoryOverride().empty() )
        return ConfigDirectoryOverride();

    // The system Windows directory, not the per-user one that terminal servers hand out.
    wchar_t buf[512];
    const UINT n = GetSystemWindowsDirectoryW(buf, 512);
    if ( n == 0 || n >= 512 )
        return std::string();
    std::wstring dir(buf, n);
    if ( !dir.empty() && dir.back() == L'\\' )
        dir.pop_back(); // a drive's root comes with its backslash
    return Utf8(dir);
}

void SetConfigDirectory(const std::string& dir)
{
    ConfigDirectoryOverride() = dir;
}

char PathSeparator()
{
    return '\\';
}

bool IsExistsError(int code)
{
    return code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
}

SaveLock::~SaveLock()
{
    if ( m_handle != -1 )
        CloseHandle(reinterpret_cast<HANDLE>(m_handle)); // and the lock goes with the handle
}

LockStatus SaveLock::Acquire(const std::string& path, int waitMs, SysError& err)
{
    // Not the file itself: a handle on it would make ReplaceFileW fail, and a folder cannot be
    // locked. Read access is enough to lock, and keeps a read-only lock file usable.
    const std::string lockPath = path + ".lock";
    HANDLE h = CreateFileW(Wide(lockPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if ( h == INVALID_HANDLE_VALUE )
    {
        // A folder that is missing or closed to us: the save cannot create its own file there either.
        const DWORD code = GetLastError();
        if ( code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_ACCESS_DENIED ||
             code == ERROR_INVALID_NAME || code == ERROR_DIRECTORY )
            return Fail(err, Step::Lock, lockPath), LockStatus::Unreached;
        return Fail(err, Step::Lock, lockPath), LockStatus::Unsupported;
    }
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(waitMs > 0 ? waitMs : 0);
    for ( ;; )
    {
        OVERLAPPED at = {};
        if ( LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) )
        {
            m_handle = reinterpret_cast<intptr_t>(h);
            return LockStatus::Held;
        }
        const DWORD code = GetLastError();
        if ( code != ERROR_LOCK_VIOLATION && code != ERROR_IO_PENDING )
        {
            Fail(err, Step::Lock, lockPath);
            CloseHandle(h);
            return LockStatus::Unsupported;
        }
        if ( GetTickCount64() >= deadline )
        {
            SetLastError(ERROR_LOCK_VIOLATION);
            Fail(err, Step::Lock, lockPath);
            CloseHandle(h);
            return LockStatus::Busy;
        }
        // A save holds the lock for milliseconds: asking again often costs nothing.
        Sleep(10);
    }
}

size_t RemoveLeftovers(const std::string&)
{
    return 0;
}

bool DirectoryWritable(const std::string& dir, int* code)
{
    std::wstring probe;
    HANDLE h = CreateUniqueFile(Wide(dir) + L"\\revideved", probe);
    if ( code )
        *code = h == INVALID_HANDLE_VALUE ? int(GetLastError()) : 0;
    if ( h == INVALID_HANDLE_VALUE )
        return false;
    CloseHandle(h);
    DeleteFileW(probe.c_str());
    return true;
}

bool IsAdministrator()
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof sid;
    BOOL member = FALSE;
    return CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &size) &&
           CheckTokenMembership(nullptr, sid, &member) && member;
}

} // namespace platform
