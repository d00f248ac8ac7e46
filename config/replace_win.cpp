// The Windows platform unit: replacing the file, keeping its security and attributes.
#include "platform_win.h"

#include <ntsecapi.h>

#include <algorithm>
#include <vector>

namespace platform
{

std::wstring RandomName(const std::wstring& base, const wchar_t* ending)
{
    // Should the system's source fail, a counter, the process and the time still differ from call to call.
    static unsigned counter = 0;
    ULONG digits = 0;
    if ( !RtlGenRandom(&digits, sizeof digits) )
        digits = (GetCurrentProcessId() << 16) ^ GetTickCount() ^ (++counter * 0x9E3779B9u);
    wchar_t suffix[kRandomDigits + 1];
    wsprintfW(suffix, L"%08lx", digits);
    return base + ending + suffix;
}

HANDLE CreateUniqueFile(const std::wstring& base, std::wstring& name, DWORD access, SECURITY_ATTRIBUTES* security)
{
    for ( int attempt = 0; attempt < 100; ++attempt )
    {
        name = RandomName(base, kTemporaryEnding);
        HANDLE h = CreateFileW(name.c_str(), access, 0, security, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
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
    std::wstring name;
    for ( int attempt = 0; attempt < 100; ++attempt )
    {
        name = RandomName(base, ending);
        if ( !Exists(name) && GetLastError() == ERROR_FILE_NOT_FOUND )
            break;
    }
    return name;
}

// The old file once the new one is in place, or a new one that stays out; a read-only one is made
// deletable first.
static void RemoveOldFile(const std::wstring& path)
{
    if ( !DeleteFileW(path.c_str()) )
    {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
}

static void Lose(std::vector<SysError>& lost, Step step, int code, const std::string& path)
{
    SysError e;
    e.step = step;
    e.code = code;
    e.path = path;
    lost.push_back(e);
}

// What a file keeps of its attributes when it is replaced, and what a new one takes from its model.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                  FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attributes `now` with the kept ones of `old` in place: false when it has them already.
static bool WithKeptAttributes(DWORD now, DWORD old, DWORD& wanted)
{
    if ( (now & kKeptAttributes) == (old & kKeptAttributes) )
        return false;
    wanted = (now & ~kKeptAttributes) | (old & kKeptAttributes);
    if ( (wanted & ~FILE_ATTRIBUTE_NORMAL) != 0 )
        wanted &= ~FILE_ATTRIBUTE_NORMAL;
    else
        wanted = FILE_ATTRIBUTE_NORMAL; // none at all is written as this one; zero would change nothing
    return true;
}

// Not every ReplaceFileW carries these over (Wine's does not); a read-only file stays read-only, as
// its mode stays on POSIX systems.
static void KeepAttributes(const std::wstring& target, const std::string& path, DWORD old,
                           std::vector<SysError>& lost)
{
    const DWORD now = GetFileAttributesW(target.c_str());
    DWORD wanted = 0;
    if ( old == INVALID_FILE_ATTRIBUTES || now == INVALID_FILE_ATTRIBUTES || !WithKeptAttributes(now, old, wanted) )
        return;
    if ( !SetFileAttributesW(target.c_str(), wanted) )
        Lose(lost, Step::Attributes, int(GetLastError()), path);
}

// The file's access list, as a self-relative descriptor; empty when it cannot be read.
static std::vector<char> AccessList(const std::wstring& path)
{
    DWORD size = 0;
    GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &size);
    std::vector<char> sd(size);
    if ( size == 0 || !GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, sd.data(), size, &size) )
        sd.clear();
    return sd;
}

// Windows' ReplaceFileW gives the new file the access list of the one it replaces, and then this
// changes nothing; Wine's leaves it the temporary file's, which there is what the folder grants.
static void KeepAccessList(const std::wstring& target, const std::string& path, const std::vector<char>& old,
                           std::vector<SysError>& lost)
{
    if ( old.empty() || AccessList(target) == old )
        return;
    if ( !SetFileSecurityW(target.c_str(), DACL_SECURITY_INFORMATION, const_cast<char*>(old.data())) )
        Lose(lost, Step::Security, int(GetLastError()), path);
}

// A model's attributes and security descriptor, as a new file takes them.
struct Model
{
    bool present = false;
    DWORD attributes = 0;
    std::vector<char> security; // self-relative; empty when it could not be read
    SECURITY_INFORMATION parts = 0;
    DWORD error = 0; // why it could not be read
};

static Model ReadModel(const std::wstring& path)
{
    Model m;
    m.attributes = GetFileAttributesW(path.c_str());
    if ( m.attributes == INVALID_FILE_ATTRIBUTES || (m.attributes & FILE_ATTRIBUTE_DIRECTORY) )
        return Model(); // a new file's defaults
    m.present = true;

    // The audit list only where this process may read it, which takes the privilege to manage
    // auditing; without it the rest is still taken.
    const SECURITY_INFORMATION tries[] = {
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION,
        OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
    };
    for ( const SECURITY_INFORMATION parts : tries )
    {
        DWORD size = 0;
        GetFileSecurityW(path.c_str(), parts, nullptr, 0, &size);
        if ( size == 0 || GetLastError() != ERROR_INSUFFICIENT_BUFFER )
        {
            m.error = GetLastError();
            continue;
        }
        m.security.assign(size, '\0');
        if ( GetFileSecurityW(path.c_str(), parts, m.security.data(), size, &size) )
        {
            m.parts = parts;
            break;
        }
        m.error = GetLastError();
        m.security.clear();
    }

    // A model without an audit list needs no right to write one.
    BOOL present = FALSE, defaulted = FALSE;
    PACL sacl = nullptr;
    if ( (m.parts & SACL_SECURITY_INFORMATION) &&
         (!GetSecurityDescriptorSacl(m.security.data(), &present, &sacl, &defaulted) || !present) )
        m.parts &= ~SACL_SECURITY_INFORMATION;
    return m;
}

// Through the handle that created the file, which keeps every right it was opened with whatever the
// new descriptor grants.
static void TakeSecurity(HANDLE h, const Model& m, const std::string& path, std::vector<SysError>& lost)
{
    if ( m.security.empty() )
        return Lose(lost, Step::Security, int(m.error), path);
    PSECURITY_DESCRIPTOR sd = const_cast<char*>(m.security.data());
    if ( !SetKernelObjectSecurity(h, m.parts & (DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION), sd) )
        Lose(lost, Step::Security, int(GetLastError()), path);
    // Giving a file to another owner takes the restore privilege; without it the group may still go.
    if ( !SetKernelObjectSecurity(h, OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION, sd) )
    {
        Lose(lost, Step::Owner, int(GetLastError()), path);
        SetKernelObjectSecurity(h, GROUP_SECURITY_INFORMATION, sd);
    }
}

static void TakeAttributes(HANDLE h, DWORD model, const std::string& path, std::vector<SysError>& lost)
{
    FILE_BASIC_INFO info;
    if ( !GetFileInformationByHandleEx(h, FileBasicInfo, &info, sizeof info) )
        return Lose(lost, Step::Attributes, int(GetLastError()), path);
    DWORD wanted = 0;
    if ( !WithKeptAttributes(info.FileAttributes, model, wanted) )
        return;
    info = FILE_BASIC_INFO(); // zero times are left as they are
    info.FileAttributes = wanted;
    if ( !SetFileInformationByHandle(h, FileBasicInfo, &info, sizeof info) )
        Lose(lost, Step::Attributes, int(GetLastError()), path);
}

static bool RenameByHandle(HANDLE h, const std::wstring& to)
{
    std::vector<char> buf(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buf.data());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = DWORD(to.size() * sizeof(wchar_t));
    std::copy(to.c_str(), to.c_str() + to.size() + 1, info->FileName);
    return SetFileInformationByHandle(h, FileRenameInfo, info, DWORD(buf.size()));
}

// The step that failed, or Step::None.
static Step WriteAll(HANDLE h, const std::string& data)
{
    const char* p = data.data();
    size_t left = data.size();
    while ( left > 0 )
    {
        const DWORD chunk = left > 0x40000000 ? 0x40000000 : DWORD(left);
        DWORD written = 0;
        if ( !WriteFile(h, p, chunk, &written, nullptr) || written == 0 )
            return Step::Write;
        p += written;
        left -= written;
    }
    return FlushFileBuffers(h) ? Step::None : Step::Flush;
}

// A file that is not there yet. It takes its model's security descriptor before it has its name, so
// that its content is never readable with what the folder grants (a .bak of a restricted
// configuration would otherwise be as open as C:\Windows), and the one handle that created it renames
// it: that handle may still rename or delete it when the new descriptor grants this process nothing.
static bool CreateWithContents(const std::wstring& target, const std::string& path, const std::string& data,
                               const std::string& model, SysError& err, std::vector<SysError>& lost)
{
    const Model m = ReadModel(Wide(model));
    DWORD access = GENERIC_WRITE | FILE_READ_ATTRIBUTES | DELETE;
    if ( m.present )
        access |= WRITE_DAC | WRITE_OWNER;
    if ( m.parts & SACL_SECURITY_INFORMATION )
        access |= ACCESS_SYSTEM_SECURITY;
    std::wstring tmp;
    HANDLE h = CreateUniqueFile(target, tmp, access);
    if ( h == INVALID_HANDLE_VALUE )
        return Fail(err, Step::Create, path);

    std::vector<SysError> taken;
    Step failed = WriteAll(h, data);
    if ( failed == Step::None && m.present )
        TakeSecurity(h, m, path, taken);
    if ( failed == Step::None && !RenameByHandle(h, target) )
        failed = Step::Rename;
    if ( failed != Step::None )
    {
        Fail(err, failed, path);
        FILE_DISPOSITION_INFO gone = { TRUE };
        SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
        CloseHandle(h);
        return false;
    }
    // After the rename: a read-only file could not be deleted through the handle if it failed.
    if ( m.present )
        TakeAttributes(h, m.attributes, path, taken);
    FlushFileBuffers(h); // the new name, as MOVEFILE_WRITE_THROUGH would
    CloseHandle(h);
    lost.insert(lost.end(), taken.begin(), taken.end());
    return true;
}

// The model's descriptor as a new file is created with: its access list, and with `owner` its owner
// and group too. Not its audit list: creating with one takes a privilege, and ReplaceFileW keeps the
// old file's. It points into `m`.
static bool CreationDescriptor(const Model& m, bool owner, SECURITY_DESCRIPTOR& sd)
{
    PSECURITY_DESCRIPTOR from = const_cast<char*>(m.security.data());
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    if ( m.security.empty() || !GetSecurityDescriptorDacl(from, &present, &dacl, &defaulted) || !present ||
         !InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION) ||
         !SetSecurityDescriptorDacl(&sd, TRUE, dacl, FALSE) )
        return false;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    if ( GetSecurityDescriptorControl(from, &control, &revision) )
        SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, control & SE_DACL_PROTECTED);
    if ( owner )
    {
        PSID sid = nullptr;
        if ( !GetSecurityDescriptorOwner(from, &sid, &defaulted) || !sid || !SetSecurityDescriptorOwner(&sd, sid, FALSE) ||
             !GetSecurityDescriptorGroup(from, &sid, &defaulted) || !sid || !SetSecurityDescriptorGroup(&sd, sid, FALSE) )
            return false;
    }
    return true;
}

// The temporary file of a replacement, with the old file's security descriptor from its first moment:
// made with what the folder grants, the new content would be readable to users where the old one
// was not, until ReplaceFileW gives it the old file's, and for good should the save die before.
// Another owner takes the restore privilege: without it the system's default owner it is.
static HANDLE CreateReplacement(const std::wstring& target, std::wstring& tmp)
{
    const DWORD access = GENERIC_WRITE | DELETE;
    const Model m = ReadModel(target);
    if ( m.security.empty() )
        return CreateUniqueFile(target, tmp, access); // nothing to give it: ReplaceFileW's alone
    HANDLE h = INVALID_HANDLE_VALUE;
    bool tried = false;
    for ( const bool owner : { true, false } )
    {
        SECURITY_DESCRIPTOR sd;
        if ( !CreationDescriptor(m, owner, sd) )
            continue;
        tried = true;
        SECURITY_ATTRIBUTES sa = { sizeof sa, &sd, FALSE };
        h = CreateUniqueFile(target, tmp, access, &sa);
        if ( h != INVALID_HANDLE_VALUE )
            break;
    }
    // Never the folder's rights instead once the old file's are known: the save fails, the old file stays.
    return tried ? h : CreateUniqueFile(target, tmp, access);
}

// ReplaceFileW keeps the security descriptor and attributes of the file it replaces; only a new file
// takes them from `model`.
bool ReplaceFileContents(const std::string& path, const std::string& data, const std::string& model,
                         SysError& err, std::vector<SysError>& lost)
{
    const std::wstring target = Wide(path);
    // A folder in the file's place stays where it is: replacing it would move all it holds aside.
    const DWORD present = GetFileAttributesW(target.c_str());
    if ( present != INVALID_FILE_ATTRIBUTES && (present & FILE_ATTRIBUTE_DIRECTORY) )
    {
        SetLastError(ERROR_ACCESS_DENIED);
        Fail(err, Step::Rename, path);
        err.detail = "a folder is in its place";
        err.reason = Reason::FolderInPlace;
        return false;
    }
    if ( !Exists(target) )
        return CreateWithContents(target, path, data, model, err, lost);

    std::wstring tmp;
    HANDLE h = CreateReplacement(target, tmp);
    if ( h == INVALID_HANDLE_VALUE )
        return Fail(err, Step::Create, path);
    if ( const Step failed = WriteAll(h, data); failed != Step::None )
    {
        Fail(err, failed, path);
        // Through the handle: the old file's access list may grant this process no deleting by name.
        FILE_DISPOSITION_INFO gone = { TRUE };
        SetFileInformationByHandle(h, FileDispositionInfo, &gone, sizeof gone);
        CloseHandle(h);
        return false;
    }
    if ( !CloseHandle(h) )
    {
        Fail(err, Step::Close, path);
        RemoveOldFile(tmp);
        return false;
    }

    // With a backup name, ReplaceFileW never deletes the old file before the new one has its name:
    // without one, a failure to move the new file (ERROR_UNABLE_TO_MOVE_REPLACEMENT) leaves no file
    // at the path at all. Whatever fails, each file is then under a name known here.
    const std::wstring old = UnusedName(target, kOldEnding);
    const DWORD oldAttributes = GetFileAttributesW(target.c_str());
    const std::vector<char> oldAccess = AccessList(target);
    if ( Replace(target.c_str(), tmp.c_str(), old.c_str()) )
    {
        RemoveOldFile(old);
        KeepAccessList(target, path, oldAccess, lost);
        KeepAttributes(target, path, oldAttributes, lost);
        return true;
    }
    Fail(err, Step::Rename, path);

    if ( Exists(target) )
    {
        if ( !Exists(tmp) )
        {
            // The new file took the name after all.
            RemoveOldFile(old);
            KeepAccessList(target, path, oldAccess, lost);
            KeepAttributes(target, path, oldAttributes, lost);
            return true;
        }
        // The old file is still in place (ERROR_UNABLE_TO_REMOVE_REPLACED, a sharing violation,
        // no access...). The new one took its access list, and under Wine with it a read-only
        // file's missing write bits.
        RemoveOldFile(tmp);
        return false;
    }

    // The old file left its name and the new one could not take it
    // (ERROR_UNABLE_TO_MOVE_REPLACEMENT_2): the old one goes back.
    if ( Exists(old) && MoveFileExW(old.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) )
    {
        RemoveOldFile(tmp);
        return false;
    }
    // Failing that, the new one goes in, with the folder's security rather than the old file's.
    if ( MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) )
    {
        RemoveOldFile(old);
        Lose(lost, Step::Security, err.code, path);
        return true;
    }
    // Neither file can take the name: both stay where they are, and the log says where.
    err.detail = "the old file is " + Utf8(old) + ", the new one " + Utf8(tmp);
    err.reason = Reason::BothKept;
    err.names = { Utf8(old), Utf8(tmp) };
    return false;
}

bool CreateFileContents(const std::string& path, const std::string& data, const std::string& model,
                        SysError& err, std::vector<SysError>& lost)
{
    const std::wstring target = Wide(path);
    if ( Exists(target) )
    {
        SetLastError(ERROR_FILE_EXISTS);
        return Fail(err, Step::Create, path);
    }
    // Its name is taken by a rename that never replaces: one made meanwhile stays as it is.
    return CreateWithContents(target, path, data, model, err, lost);
}

} // namespace platform
