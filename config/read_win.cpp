// The Windows platform unit: reading the file.
#include "platform_win.h"

namespace platform
{

// Reads the file in 64 KB pieces until its end and leaves content in `data` only with Ok; each
// other status leaves it empty, and only Failed fills `err`.
ReadStatus ReadWholeFile(const std::string& path, std::string& data, SysError& err)
{
    data.clear();
    const std::wstring wpath = Wide(path);
    const DWORD attrs = GetFileAttributesW(wpath.c_str());
    if ( attrs == INVALID_FILE_ATTRIBUTES )
    {
        // Only a file that is not there is missing; no access, or a broken disk, is a failure.
        const DWORD code = GetLastError();
        if ( code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND )
            return ReadStatus::Missing;
        return Fail(err, Step::Open, path), ReadStatus::Failed;
    }
    if ( attrs & FILE_ATTRIBUTE_DIRECTORY )
        return ReadStatus::Folder;

    // Sharing only reads keeps writers out until the handle closes, so the pieces belong to one
    // state of the file; a writer already there makes the open fail.
    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if ( h == INVALID_HANDLE_VALUE )
        return Fail(err, Step::Open, path), ReadStatus::Failed;

    LARGE_INTEGER size;
    // If the size cannot be had, the limit in the loop still holds.
    if ( GetFileSizeEx(h, &size) && uint64_t(size.QuadPart) > kMaxFileBytes )
    {
        CloseHandle(h);
        return ReadStatus::TooLarge;
    }
    char buf[65536];
    for ( ;; )
    {
        DWORD got = 0;
        if ( !ReadFile(h, buf, sizeof buf, &got, nullptr) )
        {
            // Before CloseHandle, which could change the last error that Fail records.
            Fail(err, Step::Read, path);
            CloseHandle(h);
            data.clear();
            return ReadStatus::Failed;
        }
        if ( got == 0 )
            break;
        // Checked before appending: exactly kMaxFileBytes still passes, one byte more does not.
        if ( data.size() + got > kMaxFileBytes )
        {
            CloseHandle(h);
            data.clear();
            return ReadStatus::TooLarge;
        }
        data.append(buf, got);
    }
    CloseHandle(h);
    return ReadStatus::Ok;
}

} // namespace platform
