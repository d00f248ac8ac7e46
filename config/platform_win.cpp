#include "platform.h"

#include <windows.h>

namespace platform
{

static std::wstring Wide(const std::string& s)
{
    if ( s.empty() )
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

static std::string Utf8(const std::wstring& w)
{
    if ( w.empty() )
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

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

static bool Fail(SysError& err, const char* step, const std::string& path)
{
    err.step = step;
    err.code = int(GetLastError());
    err.path = path;
    err.detail.clear();
    return false;
}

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
        return Fail(err, "open", path), ReadStatus::Failed;
    }
    if ( attrs & FILE_ATTRIBUTE_DIRECTORY )
        return ReadStatus::Missing;

    HANDLE h = CreateFileW(wpath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if ( h == INVALID_HANDLE_VALUE )
        return Fail(err, "open", path), ReadStatus::Failed;

    LARGE_INTEGER size;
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
            Fail(err, "read", path);
            CloseHandle(h);
            data.clear();
            return ReadStatus::Failed;
        }
        if ( got == 0 )
            break;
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

static HANDLE CreateUniqueFile(const std::wstring& base, std::wstring& name)
{
    static unsigned counter = 0;
    for ( int attempt = 0; attempt < 100; ++attempt )
    {
        wchar_t suffix[40];
        wsprintfW(suffix, L".%08lx%04x.tmp", GetCurrentProcessId(), (GetTickCount() + ++counter) & 0xffff);
        name = base + suffix;
        HANDLE h = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if ( h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS )
            return h;
    }
    return INVALID_HANDLE_VALUE;
}

// ReplaceFileW keeps the security descriptor and attributes of the file it replaces, and a new file
// takes its folder's inherited ones, which in the Windows directory are the administrators'; so
// `model` and `lost` have nothing to do here.
bool ReplaceFileContents(const std::string& path, const std::string& data, const std::string&,
                         SysError& err, std::vector<SysError>&)
{
    const std::wstring target = Wide(path);
    std::wstring tmp;
    HANDLE h = CreateUniqueFile(target, tmp);
    if ( h == INVALID_HANDLE_VALUE )
        return Fail(err, "create", path);

    const char* failed = nullptr;
    const char* p = data.data();
    size_t left = data.size();
    while ( left > 0 && !failed )
    {
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : DWORD(left);
        DWORD written = 0;
        if ( !WriteFile(h, p, chunk, &written, nullptr) || written == 0 )
            failed = "write";
        p += written;
        left -= written;
    }
    if ( !failed && !FlushFileBuffers(h) )
        failed = "flush";
    if ( failed )
    {
        Fail(err, failed, path);
        CloseHandle(h);
        DeleteFileW(tmp.c_str());
        return false;
    }
    if ( !CloseHandle(h) )
    {
        Fail(err, "close", path);
        DeleteFileW(tmp.c_str());
        return false;
    }

    // ReplaceFileW keeps the old file's security descriptor and attributes; a first save just moves.
    const DWORD attrs = GetFileAttributesW(target.c_str());
    const bool replaced = attrs != INVALID_FILE_ATTRIBUTES
        ? ReplaceFileW(target.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
        : MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
    if ( !replaced )
    {
        Fail(err, "rename", path);
        DeleteFileW(tmp.c_str());
        return false;
    }
    return true;
}

bool DirectoryWritable(const std::string& dir)
{
    std::wstring probe;
    HANDLE h = CreateUniqueFile(Wide(dir) + L"\\revideved", probe);
    if ( h == INVALID_HANDLE_VALUE )
        return false;
    CloseHandle(h);
    DeleteFileW(probe.c_str());
    return true;
}

} // namespace platform
