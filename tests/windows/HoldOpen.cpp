// hold-open FILE: holds FILE open as an editor or a viewer may, reading only
// and letting others read and write but not delete it, until FILE.release
// appears beside it (or a minute has passed). Says "open" once it holds it.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int Argc, wchar_t** Argv)
{
    if (Argc != 2)
        return 2;
    const HANDLE file = ::CreateFileW(Argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::puts("open");
    std::fflush(stdout);
    const std::wstring release = std::wstring(Argv[1]) + L".release";
    for (int waited = 0; waited < 1200 && ::GetFileAttributesW(release.c_str()) == INVALID_FILE_ATTRIBUTES; ++waited)
        ::Sleep(50);
    ::CloseHandle(file);
    return 0;
}
