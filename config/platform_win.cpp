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

static ReplaceFileFunction& ReplaceFileHook()
{
    static ReplaceFileFunction f = nullptr;
    return f;
}

void SetReplaceFileForTest(ReplaceFileFunction f)
{
    ReplaceFileHook() = f;
}

static BOOL Replace(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup)
{
    if ( ReplaceFileHook() )
        return ReplaceFileHook()(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    return ReplaceFileW(replaced, replacement, backup, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
}

static bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A name beside `base` that no file has yet; nothing is created.
static std::wstring UnusedName(const std::wstring& base, const wchar_t* ending)
{
    static unsigned counter = 0;
    std::wstring name;
    for ( int attempt = 0; attempt < 100; ++attempt )
    {
        wchar_t suffix[40];
        wsprintfW(suffix, L".%08lx%04x%s", GetCurrentProcessId(), (GetTickCount() + ++counter) & 0xffff, ending);
        name = base + suffix;
        if ( !Exists(name) && GetLastError() == ERROR_FILE_NOT_FOUND )
            break;
    }
    return name;
}

// The old file, once the new one is in place; a read-only one is made deletable first.
static void RemoveOldFile(const std::wstring& path)
{
    if ( !DeleteFileW(path.c_str()) )
    {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
}

// Not every ReplaceFileW carries these over (Wine's does not); a read-only file stays read-only, as
// its mode stays on POSIX systems.
static void KeepAttributes(const std::wstring& target, const std::string& path, DWORD old,
                           std::vector<SysError>& lost)
{
    const DWORD kept = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(target.c_str());
    if ( old == INVALID_FILE_ATTRIBUTES || now == INVALID_FILE_ATTRIBUTES || (now & kept) == (old & kept) )
        return;
    DWORD wanted = (now & ~kept) | (old & kept);
    if ( (wanted & ~FILE_ATTRIBUTE_NORMAL) != 0 )
        wanted &= ~FILE_ATTRIBUTE_NORMAL;
    if ( !SetFileAttributesW(target.c_str(), wanted) )
    {
        SysError e;
        e.step = "attributes";
        e.code = int(GetLastError());
        e.path = path;
        lost.push_back(e);
    }
}

// ReplaceFileW keeps the security descriptor and attributes of the file it replaces, and a new file
// takes its folder's inherited ones, which in the Windows directory are the administrators'; so
// `model` has nothing to do here.
bool ReplaceFileContents(const std::string& path, const std::string& data, const std::string&,
                         SysError& err, std::vector<SysError>& lost)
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

    if ( !Exists(target) )
    {
        // A first save just moves.
        if ( MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) )
            return true;
        Fail(err, "rename", path);
        DeleteFileW(tmp.c_str());
        return false;
    }

    // With a backup name, ReplaceFileW never deletes the old file before the new one has its name:
    // without one, a failure to move the new file (ERROR_UNABLE_TO_MOVE_REPLACEMENT) leaves no file
    // at the path at all. Whatever fails, each file is then under a name known here.
    const std::wstring old = UnusedName(target, L".old");
    const DWORD oldAttributes = GetFileAttributesW(target.c_str());
    if ( Replace(target.c_str(), tmp.c_str(), old.c_str()) )
    {
        RemoveOldFile(old);
        KeepAttributes(target, path, oldAttributes, lost);
        return true;
    }
    Fail(err, "rename", path);

    if ( Exists(target) )
    {
        if ( !Exists(tmp) )
        {
            // The new file took the name after all.
            RemoveOldFile(old);
            KeepAttributes(target, path, oldAttributes, lost);
            return true;
        }
        // The old file is still in place (ERROR_UNABLE_TO_REMOVE_REPLACED, a sharing violation,
        // no access...).
        DeleteFileW(tmp.c_str());
        return false;
    }

    // The old file left its name and the new one could not take it
    // (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): the old one goes back.
    if ( Exists(old) && MoveFileExW(old.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) )
    {
        DeleteFileW(tmp.c_str());
        return false;
    }
    // Failing that, the new one goes in, with the folder's security rather than the old file's.
    if ( MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) )
    {
        RemoveOldFile(old);
        SysError security;
        security.step = "security";
        security.code = err.code;
        security.path = path;
        lost.push_back(security);
        return true;
    }
    // Neither file can take the name: both stay where they are, and the log says where.
    err.detail = "the old file is " + Utf8(old) + ", the new one " + Utf8(tmp);
    return false;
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
