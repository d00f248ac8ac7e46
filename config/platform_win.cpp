// The Windows platform unit: where the file is, the lock, the rights.
#include "platform_win.h"

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>
#include <cwchar>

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

// Who may open the lock file: the system and the administrators alone, a protected list that no
// entry of the folder's joins.
constexpr wchar_t kLockAccess[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

// Far beyond what the file holds: Windows' locks are mandatory, and the holder's process id at its
// start stays readable to a writer that waits.
constexpr DWORD kLockOffset = DWORD(1) << 30;

static bool WellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    BYTE known[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof known;
    return CreateWellKnownSid(type, nullptr, known, &size) && EqualSid(sid, known);
}

// This process's own user: Wine, which keeps no access lists of files, names it for the file's Unix
// owner, and on Windows it is the administrator who runs the save.
static bool OwnUser(PSID sid)
{
    HANDLE token = nullptr;
    if ( !OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) )
        return false;
    alignas(TOKEN_USER) char buf[sizeof(TOKEN_USER) + SECURITY_MAX_SID_SIZE];
    DWORD size = 0;
    const bool same = GetTokenInformation(token, TokenUser, buf, sizeof buf, &size) &&
                      EqualSid(sid, reinterpret_cast<TOKEN_USER*>(buf)->User.Sid);
    CloseHandle(token);
    return same;
}

static bool Trusted(PSID sid)
{
    return WellKnown(sid, WinLocalSystemSid) || WellKnown(sid, WinBuiltinAdministratorsSid) || OwnUser(sid);
}

static std::string SidText(PSID sid)
{
    LPSTR text = nullptr;
    if ( !ConvertSidToStringSidA(sid, &text) )
        return "an unknown user";
    std::string s = text;
    LocalFree(text);
    return s;
}

// Why the opened lock file is no lock of ours alone, or empty when it is: an owner other than the
// system, the administrators or this user (who may change the list at will), a list that grants
// anything to anyone else, or none at all (everyone may open it).
static std::string OthersMayOpen(HANDLE h)
{
    PSECURITY_DESCRIPTOR sd = nullptr;
    PSID owner = nullptr;
    PACL dacl = nullptr;
    const DWORD code = GetSecurityInfo(h, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                       &owner, nullptr, &dacl, nullptr, &sd);
    if ( code != ERROR_SUCCESS )
        return "its access list cannot be read";
    std::string why;
    if ( owner && !Trusted(owner) )
        why = "it belongs to " + SidText(owner);
    else if ( !dacl )
        why = "it has no access list: everyone may open it";
    for ( DWORD i = 0; why.empty() && i < dacl->AceCount; ++i )
    {
        ACE_HEADER* ace = nullptr;
        if ( !GetAce(dacl, i, reinterpret_cast<void**>(&ace)) )
            why = "its access list cannot be read";
        else if ( ace->AceType == ACCESS_DENIED_ACE_TYPE || ace->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE )
            continue; // takes away, grants nothing
        else if ( ace->AceType != ACCESS_ALLOWED_ACE_TYPE && ace->AceType != ACCESS_ALLOWED_CALLBACK_ACE_TYPE )
            why = "its access list has an entry of another kind";
        else
        {
            auto* allowed = reinterpret_cast<ACCESS_ALLOWED_ACE*>(ace);
            PSID sid = &allowed->SidStart;
            if ( allowed->Mask != 0 && !Trusted(sid) )
                why = "its access list lets " + SidText(sid) + " open it";
        }
    }
    LocalFree(sd);
    return why;
}

// The process id that the holder wrote at the lock file's start, or 0.
static long HolderOf(HANDLE h)
{
    char buf[24];
    DWORD got = 0;
    OVERLAPPED at = {};
    if ( !ReadFile(h, buf, sizeof buf - 1, &got, &at) || got == 0 )
        return 0;
    long pid = 0;
    for ( DWORD i = 0; i < got; ++i )
    {
        if ( buf[i] < '0' || buf[i] > '9' || pid > 0x7fffffffL / 10 )
            return 0;
        pid = pid * 10 + (buf[i] - '0');
    }
    return pid;
}

// What a waiting writer reads in the log; failing, the lock is still ours.
static void WriteHolder(HANDLE h)
{
    char buf[24];
    const int n = wsprintfA(buf, "%lu", GetCurrentProcessId());
    DWORD written = 0;
    if ( SetFilePointer(h, 0, nullptr, FILE_BEGIN) == 0 && SetEndOfFile(h) && WriteFile(h, buf, DWORD(n), &written, nullptr) )
        FlushFileBuffers(h);
}

static LockStatus Refuse(SysError& err, const std::string& lockPath, const std::string& why,
                         Reason reason = Reason::LockAccess)
{
    SetLastError(0);
    Fail(err, Step::Lock, lockPath);
    err.detail = why;
    err.reason = reason;
    return LockStatus::Refused;
}

LockStatus SaveLock::Acquire(const std::string& path, int waitMs, SysError& err)
{
    m_holder = 0;
    // Not the file itself: a handle on it would make ReplaceFileW fail, and a folder cannot be
    // locked. Not the ".lock" of earlier versions either, made with what the Windows folder grants:
    // any user could open that one and hold the lock.
    const std::string lockPath = path + ".savelock";
    PSECURITY_DESCRIPTOR sd = nullptr;
    if ( !ConvertStringSecurityDescriptorToSecurityDescriptorW(kLockAccess, SDDL_REVISION_1, &sd, nullptr) )
        return Fail(err, Step::Lock, lockPath), LockStatus::Unsupported;
    SECURITY_ATTRIBUTES security = { sizeof security, sd, FALSE };
    // A link in its place is not followed: it is opened itself, and refused.
    HANDLE h = CreateFileW(Wide(lockPath).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &security, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    const DWORD code = GetLastError();
    LocalFree(sd);
    if ( h == INVALID_HANDLE_VALUE )
    {
        // One that is there but not ours to write (read-only, or a list that leaves us out) is not ours alone.
        const DWORD there = GetFileAttributesW(Wide(lockPath).c_str());
        if ( code == ERROR_ACCESS_DENIED && there != INVALID_FILE_ATTRIBUTES && !(there & FILE_ATTRIBUTE_DIRECTORY) )
            return Refuse(err, lockPath, there & FILE_ATTRIBUTE_READONLY ? "it is read-only"
                                                                          : "this process may not open it for writing");
        // A folder that is missing or closed to us: the save cannot create its own file there either.
        SetLastError(code);
        if ( code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_ACCESS_DENIED ||
             code == ERROR_INVALID_NAME || code == ERROR_DIRECTORY )
            return Fail(err, Step::Lock, lockPath), LockStatus::Unreached;
        return Fail(err, Step::Lock, lockPath), LockStatus::Unsupported;
    }
    BY_HANDLE_FILE_INFORMATION info;
    std::string why;
    if ( !GetFileInformationByHandle(h, &info) )
        why = "it cannot be looked at";
    else if ( info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT )
        why = "it is a link";
    else if ( info.nNumberOfLinks != 1 )
        why = "it has other names too";
    else if ( info.dwFileAttributes & FILE_ATTRIBUTE_READONLY )
        why = "it is read-only"; // as Windows refuses writing it; Wine lets root open it all the same
    else
        why = OthersMayOpen(h);
    if ( !why.empty() )
    {
        CloseHandle(h); // as it is: never given another list, which its owner could change back
        const bool link = info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
        return Refuse(err, lockPath, why, link ? Reason::LockNotRegular : Reason::LockAccess);
    }

    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(waitMs > 0 ? waitMs : 0);
    for ( ;; )
    {
        OVERLAPPED at = {};
        at.Offset = kLockOffset;
        if ( LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) )
        {
            m_handle = reinterpret_cast<intptr_t>(h);
            m_file = path;
            WriteHolder(h);
            return LockStatus::Held;
        }
        const DWORD failed = GetLastError();
        if ( failed != ERROR_LOCK_VIOLATION && failed != ERROR_IO_PENDING )
        {
            Fail(err, Step::Lock, lockPath);
            CloseHandle(h);
            return LockStatus::Unsupported;
        }
        if ( GetTickCount64() >= deadline )
        {
            m_holder = HolderOf(h);
            SetLastError(ERROR_LOCK_VIOLATION);
            Fail(err, Step::Lock, lockPath);
            CloseHandle(h);
            return LockStatus::Busy;
        }
        // A save holds the lock for milliseconds: asking again often costs nothing.
        Sleep(10);
    }
}

static bool IsHex(const std::wstring& s, size_t from)
{
    if ( s.size() != from + kRandomDigits )
        return false;
    return std::all_of(s.begin() + from, s.end(), [](wchar_t c) { return (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f'); });
}

static bool StartsWith(const std::wstring& s, size_t at, const wchar_t* part)
{
    return s.compare(at, wcslen(part), part) == 0;
}

// Whether `ending`, what follows the configuration's name, is one of our temporary names: of the
// file (".tmp-revideved-", or ReplaceFileW's ".old-revideved-") or of a backup (".bak", ".bak.N").
static bool IsLeftoverEnding(const std::wstring& ending)
{
    for ( const wchar_t* ours : { kTemporaryEnding, kOldEnding } )
        if ( StartsWith(ending, 0, ours) )
            return IsHex(ending, wcslen(ours));
    if ( !StartsWith(ending, 0, L".bak") )
        return false;
    size_t at = 4;
    if ( at + 1 < ending.size() && ending[at] == L'.' && ending[at + 1] >= L'1' && ending[at + 1] <= L'9' )
    {
        at += 2;
        while ( at < ending.size() && ending[at] >= L'0' && ending[at] <= L'9' )
            ++at;
    }
    return StartsWith(ending, at, kTemporaryEnding) && IsHex(ending, at + wcslen(kTemporaryEnding));
}

size_t SaveLock::RemoveLeftovers()
{
    if ( m_handle == -1 )
        return 0;
    const std::wstring file = Wide(m_file);
    const size_t slash = file.find_last_of(L"\\/");
    const std::wstring dir = slash == std::wstring::npos ? std::wstring() : file.substr(0, slash + 1);
    const std::wstring name = file.substr(slash == std::wstring::npos ? 0 : slash + 1);
    if ( name.empty() || name.find_first_of(L"*?") != std::wstring::npos )
        return 0;

    // The pattern finds candidates (short names too); only the whole name, checked here, decides.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileExW((file + L"*").c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if ( search == INVALID_HANDLE_VALUE )
        return 0;
    size_t removed = 0;
    do
    {
        const std::wstring seen = found.cFileName;
        if ( (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
             seen.size() <= name.size() ||
             CompareStringOrdinal(seen.c_str(), int(name.size()), name.c_str(), int(name.size()), TRUE) != CSTR_EQUAL ||
             !IsLeftoverEnding(seen.substr(name.size())) )
            continue;
        const std::wstring leftover = dir + seen;
        if ( !DeleteFileW(leftover.c_str()) )
        {
            // A read-only one, as RemoveOldFile does.
            SetFileAttributesW(leftover.c_str(), FILE_ATTRIBUTE_NORMAL);
            if ( !DeleteFileW(leftover.c_str()) )
                continue;
        }
        ++removed;
    } while ( FindNextFileW(search, &found) );
    FindClose(search);
    return removed;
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
