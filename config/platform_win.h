#ifndef REVIDEVED_CONFIG_PLATFORM_WIN_H
#define REVIDEVED_CONFIG_PLATFORM_WIN_H

// What the Windows platform unit's files share: platform_win.cpp, read_win.cpp, replace_win.cpp.

#include "platform.h"

#include <windows.h>

#include <string>

namespace platform
{

inline std::wstring Wide(const std::string& s)
{
    if ( s.empty() )
        return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), nullptr, 0);
    std::wstring w(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), int(s.size()), &w[0], n);
    return w;
}

inline std::string Utf8(const std::wstring& w)
{
    if ( w.empty() )
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), &s[0], n, nullptr, nullptr);
    return s;
}

inline bool Fail(SysError& err, Step step, const std::string& path)
{
    err.step = step;
    err.code = int(GetLastError());
    err.path = path;
    err.detail.clear();
    err.reason = Reason::None;
    err.names.clear();
    return false;
}

// The endings of our own temporary names, each followed by eight hex digits: a name nobody else
// gives a file, so that one found while the lock is held is known to be a killed save's.
constexpr wchar_t kTemporaryEnding[] = L".tmp-revideved-";
constexpr wchar_t kOldEnding[] = L".old-revideved-"; // the old file, for the moment ReplaceFileW moves it
constexpr size_t kRandomDigits = 8;

// `base`, `ending` and eight hex digits from the system's random source.
std::wstring RandomName(const std::wstring& base, const wchar_t* ending);

// Creates a new file of a name not taken yet, `base` and a temporary ending; `name` is its name. With
// `security`, the file has that descriptor from its first moment.
HANDLE CreateUniqueFile(const std::wstring& base, std::wstring& name, DWORD access = GENERIC_WRITE,
                        SECURITY_ATTRIBUTES* security = nullptr);

} // namespace platform

#endif
