// What a screen reader gets from the editor's window through MSAA, from another process as Narrator
// and NVDA ask: every child window of the window titled "Ostrel Fax Provider", one JSON line each,
// with its accessible object's name, value, role, state and description, and those of its simple
// elements. With --select N the element N of the object whose role is a list is selected first,
// as a screen reader's "move to" does. With --watch it says instead, one JSON line each, the focus,
// selection and value changes that the program announces, with the name and value of the element
// announced, until the window is gone; a line "ready" says that it listens. Each window's line has
// its text, its place on the screen, and the window that has the keyboard focus in its thread. With --title T it asks
// the window titled T instead, a dialog of the program.
// Usage: msaa_client [--select N | --watch | --title T]
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{

std::string Utf8(const wchar_t* text, int length = -1)
{
    if ( !text )
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(size, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), size, nullptr, nullptr);
    if ( length < 0 && !out.empty() )
        out.pop_back(); // the terminating NUL
    return out;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for ( unsigned char c : text )
    {
        if ( c == '"' || c == '\\' )
            out += '\\', out += char(c);
        else if ( c < 0x20 )
        {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        }
        else
            out += char(c);
    }
    return out + "\"";
}

std::string Hex(HRESULT hr)
{
    char text[16];
    std::snprintf(text, sizeof text, "\"0x%08lx\"", static_cast<unsigned long>(hr));
    return text;
}

VARIANT Child(long id)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

// A text property: its value, null where the object has none, or the failure's code.
template <typename Getter>
std::string Text(Getter get)
{
    BSTR text = nullptr;
    const HRESULT hr = get(&text);
    if ( hr == S_FALSE || (hr == S_OK && !text) )
        return "null";
    if ( FAILED(hr) )
        return "{\"error\":" + Hex(hr) + "}";
    const std::string out = Quoted(Utf8(text, int(SysStringLen(text))));
    SysFreeString(text);
    return out;
}

std::string Number(IAccessible* acc, long id, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT, VARIANT*))
{
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = (acc->*get)(Child(id), &out);
    if ( FAILED(hr) )
        return "{\"error\":" + Hex(hr) + "}";
    std::string text = out.vt == VT_I4 ? std::to_string(out.lVal) : "null";
    VariantClear(&out);
    return text;
}

// The focus or the selection: a child id, "self", or null for none.
std::string Which(IAccessible* acc, HRESULT (STDMETHODCALLTYPE IAccessible::*get)(VARIANT*))
{
    VARIANT out;
    VariantInit(&out);
    const HRESULT hr = (acc->*get)(&out);
    if ( FAILED(hr) )
        return "{\"error\":" + Hex(hr) + "}";
    std::string text = "null";
    if ( out.vt == VT_I4 )
        text = out.lVal == CHILDID_SELF ? "\"self\"" : std::to_string(out.lVal);
    else if ( out.vt == VT_DISPATCH )
        text = "\"object\"";
    VariantClear(&out);
    return text;
}

std::string Properties(IAccessible* acc, long id)
{
    const VARIANT child = Child(id);
    std::string out = "\"name\":" + Text([&](BSTR* t) { return acc->get_accName(child, t); });
    out += ",\"value\":" + Text([&](BSTR* t) { return acc->get_accValue(child, t); });
    out += ",\"description\":" + Text([&](BSTR* t) { return acc->get_accDescription(child, t); });
    out += ",\"role\":" + Number(acc, id, &IAccessible::get_accRole);
    out += ",\"state\":" + Number(acc, id, &IAccessible::get_accState);
    return out;
}

// An element's place on the screen, and what the object says lies at its middle.
std::string Place(IAccessible* acc, long id)
{
    long x = 0, y = 0, width = 0, height = 0;
    HRESULT hr = acc->accLocation(&x, &y, &width, &height, Child(id));
    if ( FAILED(hr) )
        return ",\"location\":{\"error\":" + Hex(hr) + "}";
    std::string out = ",\"location\":[" + std::to_string(x) + "," + std::to_string(y) + "," +
                      std::to_string(width) + "," + std::to_string(height) + "]";
    VARIANT hit;
    VariantInit(&hit);
    hr = acc->accHitTest(x + width / 2, y + height / 2, &hit);
    out += ",\"hit\":";
    if ( FAILED(hr) )
        out += "{\"error\":" + Hex(hr) + "}";
    else
        out += hit.vt == VT_I4 ? std::to_string(hit.lVal) : "null";
    VariantClear(&hit);
    return out;
}

std::string Next(IAccessible* acc, long id, long direction)
{
    VARIANT to;
    VariantInit(&to);
    const HRESULT hr = acc->accNavigate(direction, Child(id), &to);
    std::string out = "null";
    if ( FAILED(hr) )
        out = "{\"error\":" + Hex(hr) + "}";
    else if ( to.vt == VT_I4 )
        out = std::to_string(to.lVal);
    VariantClear(&to);
    return out;
}

std::string Elements(IAccessible* acc, long count)
{
    std::string out;
    for ( long id = 1; id <= count; ++id )
    {
        IDispatch* object = nullptr;
        const HRESULT hr = acc->get_accChild(Child(id), &object);
        if ( object )
        {
            // An object of its own, not a simple element: said, not followed.
            object->Release();
            out += std::string(id > 1 ? "," : "") + "{\"id\":" + std::to_string(id) + ",\"object\":true}";
            continue;
        }
        if ( FAILED(hr) )
        {
            out += std::string(id > 1 ? "," : "") + "{\"id\":" + std::to_string(id) + ",\"error\":" + Hex(hr) + "}";
            continue;
        }
        out += std::string(id > 1 ? "," : "") + "{\"id\":" + std::to_string(id) +
               ",\"simple\":" + (hr == S_FALSE ? "true" : "false") + "," + Properties(acc, id) +
               Place(acc, id) + ",\"next\":" + Next(acc, id, NAVDIR_NEXT) +
               ",\"previous\":" + Next(acc, id, NAVDIR_PREVIOUS) + "}";
    }
    return out;
}

struct Search
{
    long select = 0;
    std::vector<HWND> windows;
};

BOOL CALLBACK Collect(HWND window, LPARAM data)
{
    reinterpret_cast<Search*>(data)->windows.push_back(window);
    return TRUE;
}

void Report(HWND window, long select)
{
    wchar_t className[256] = L"";
    GetClassNameW(window, className, 256);
    wchar_t text[512] = L"";
    GetWindowTextW(window, text, 512);
    RECT rect = {};
    GetWindowRect(window, &rect);
    // Where the keyboard's input goes in the window's thread: the focus, as the program has it.
    GUITHREADINFO thread = {};
    thread.cbSize = sizeof thread;
    GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread);
    std::string line = "{\"hwnd\":" + std::to_string(reinterpret_cast<uintptr_t>(window)) +
                       ",\"class\":" + Quoted(Utf8(className)) + ",\"text\":" + Quoted(Utf8(text)) +
                       ",\"rect\":[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," +
                       std::to_string(rect.right) + "," + std::to_string(rect.bottom) + "]" +
                       ",\"keyboard\":" + std::to_string(reinterpret_cast<uintptr_t>(thread.hwndFocus)) +
                       ",\"visible\":" + (IsWindowVisible(window) ? "true" : "false");
    IAccessible* acc = nullptr;
    const HRESULT hr = AccessibleObjectFromWindow(window, DWORD(OBJID_CLIENT), IID_IAccessible,
                                                  reinterpret_cast<void**>(&acc));
    if ( FAILED(hr) || !acc )
    {
        std::printf("%s,\"error\":%s}\n", line.c_str(), Hex(hr).c_str());
        return;
    }
    VARIANT role;
    VariantInit(&role);
    if ( select > 0 && SUCCEEDED(acc->get_accRole(Child(CHILDID_SELF), &role)) && role.vt == VT_I4 &&
         role.lVal == ROLE_SYSTEM_LIST )
        line += ",\"selected\":" + Hex(acc->accSelect(SELFLAG_TAKESELECTION, Child(select)));
    long count = 0;
    const HRESULT counted = acc->get_accChildCount(&count);
    line += "," + Properties(acc, CHILDID_SELF);
    line += ",\"count\":" + (FAILED(counted) ? "{\"error\":" + Hex(counted) + "}" : std::to_string(count));
    line += ",\"focus\":" + Which(acc, &IAccessible::get_accFocus);
    line += ",\"selection\":" + Which(acc, &IAccessible::get_accSelection);
    line += ",\"first\":" + Next(acc, CHILDID_SELF, NAVDIR_FIRSTCHILD);
    line += ",\"last\":" + Next(acc, CHILDID_SELF, NAVDIR_LASTCHILD);
    line += ",\"children\":[" + (SUCCEEDED(counted) ? Elements(acc, count) : std::string()) + "]}";
    acc->Release();
    std::printf("%s\n", line.c_str());
}

HWND g_frame = nullptr;

void CALLBACK Announced(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD)
{
    std::string line = "{\"event\":" + std::to_string(event) + ",\"hwnd\":" +
                       std::to_string(reinterpret_cast<uintptr_t>(window)) + ",\"object\":" +
                       std::to_string(object) + ",\"child\":" + std::to_string(child);
    IAccessible* acc = nullptr;
    VARIANT element;
    VariantInit(&element);
    const HRESULT hr = AccessibleObjectFromEvent(window, DWORD(object), DWORD(child), &acc, &element);
    if ( SUCCEEDED(hr) && acc )
    {
        line += "," + Properties(acc, element.vt == VT_I4 ? element.lVal : CHILDID_SELF);
        acc->Release();
    }
    else
        line += ",\"error\":" + Hex(hr);
    VariantClear(&element);
    std::printf("%s}\n", line.c_str());
    std::fflush(stdout);
}

void CALLBACK CheckFrame(HWND, UINT, UINT_PTR, DWORD)
{
    if ( !IsWindow(g_frame) )
        PostQuitMessage(0);
}

int Watch()
{
    const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_FOCUS, EVENT_OBJECT_VALUECHANGE, nullptr, Announced,
                                               0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    // And the alerts that say what a command did.
    const HWINEVENTHOOK alerts = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_SYSTEM_ALERT, nullptr, Announced,
                                                 0, 0, WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS);
    if ( !hook || !alerts )
    {
        std::fprintf(stderr, "SetWinEventHook failed: %lu\n", GetLastError());
        return 1;
    }
    SetTimer(nullptr, 0, 100, CheckFrame);
    std::printf("ready\n");
    std::fflush(stdout);
    MSG msg;
    while ( GetMessageW(&msg, nullptr, 0, 0) > 0 )
        DispatchMessageW(&msg);
    UnhookWinEvent(alerts);
    UnhookWinEvent(hook);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Search search;
    const bool watch = argc == 2 && std::string(argv[1]) == "--watch";
    std::wstring title = L"Ostrel Fax Provider";
    if ( argc == 3 && std::string(argv[1]) == "--select" )
        search.select = std::atol(argv[2]);
    else if ( argc == 3 && std::string(argv[1]) == "--title" )
    {
        title.assign(MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, nullptr, 0), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, title.data(), int(title.size()));
        title.pop_back(); // the terminating NUL
    }
    else if ( watch )
        ;
    else if ( argc != 1 )
    {
        std::fprintf(stderr, "usage: msaa_client [--select N | --watch | --title T]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const HWND frame = FindWindowW(nullptr, title.c_str());
    if ( !frame )
    {
        std::fprintf(stderr, "no window titled %s\n", argv[argc - 1]);
        return 1;
    }
    if ( watch )
    {
        g_frame = frame;
        const int status = Watch();
        CoUninitialize();
        return status;
    }
    Report(frame, 0);
    EnumChildWindows(frame, Collect, reinterpret_cast<LPARAM>(&search));
    for ( HWND window : search.windows )
        Report(window, search.select);
    std::fflush(stdout);
    CoUninitialize();
    return 0;
}
