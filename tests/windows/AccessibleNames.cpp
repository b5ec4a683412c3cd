// accessible-names TITLE: what a screen reader finds in the window titled
// TITLE, through Microsoft Active Accessibility: one line for each control,
// its window class, its role and its name ("Button<TAB>push button<TAB>Shield").
// Windows gives a Button the role of a push button and a Static that of
// text; Wine's generic object calls every control a client. Waits up to 15 s
// for the window. Exit status 1 when it does not come.
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <string>

namespace {

// IAccessible's interface id, as oleacc.idl gives it.
const IID AccessibleInterface = { 0x618736e0, 0x3c3d, 0x11cf, { 0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 } };

std::string Utf8(const wchar_t* Text, int Length = -1)
{
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, Text, Length, nullptr, 0, nullptr, nullptr);
    std::string text(std::size_t(bytes), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text, Length, text.data(), bytes, nullptr, nullptr);
    if (Length == -1 && !text.empty())
        text.pop_back();
    return text;
}

BOOL CALLBACK Describe(HWND Child, LPARAM)
{
    if (!::IsWindowVisible(Child))
        return TRUE;
    IAccessible* accessible = nullptr;
    // As a screen reader asks; a control that does not answer WM_GETOBJECT
    // itself gets the system's object for its class.
    HRESULT got = ::AccessibleObjectFromWindow(Child, DWORD(OBJID_CLIENT), AccessibleInterface, reinterpret_cast<void**>(&accessible));
    if (FAILED(got))
        got = ::CreateStdAccessibleObject(Child, OBJID_CLIENT, AccessibleInterface, reinterpret_cast<void**>(&accessible));
    if (FAILED(got) || !accessible) {
        wchar_t kind[64] = {};
        ::GetClassNameW(Child, kind, 64);
        std::fprintf(stderr, "no accessible object for a %s window: 0x%08lx\n", Utf8(kind).c_str(), static_cast<unsigned long>(got));
        return TRUE;
    }
    VARIANT self {};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role {};
    std::string roleText = "?";
    if (SUCCEEDED(accessible->get_accRole(self, &role)) && role.vt == VT_I4) {
        wchar_t text[128] = {};
        ::GetRoleTextW(DWORD(role.lVal), text, 128);
        roleText = Utf8(text);
    }
    BSTR name = nullptr;
    std::string nameText;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name) {
        nameText = Utf8(name, int(::SysStringLen(name)));
        ::SysFreeString(name);
    }
    accessible->Release();
    wchar_t kind[64] = {};
    ::GetClassNameW(Child, kind, 64);
    std::printf("%s\t%s\t%s\n", Utf8(kind).c_str(), roleText.c_str(), nameText.c_str());
    return TRUE;
}

} // namespace

int wmain(int Argc, wchar_t** Argv)
{
    if (Argc != 2)
        return 2;
    ::CoInitialize(nullptr);
    HWND window = nullptr;
    for (int waited = 0; !window && waited < 150; ++waited) {
        window = ::FindWindowW(nullptr, Argv[1]);
        if (!window)
            ::Sleep(100);
    }
    if (!window)
        return 1;
    ::Sleep(500); // its controls
    ::EnumChildWindows(window, Describe, 0);
    std::fflush(stdout);
    ::CoUninitialize();
    return 0;
}
