// window_size_request <title> <width> <height>: asks the top-level window of that title, as a
// player dragging its border would, to take an outer size of width x height. The window's own
// process answers with its size limits, so what the window becomes shows them. Prints the
// client area's size then; exit code 1 when no such window exists.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    HWND window = ::FindWindowW(nullptr, argv[1]);
    if (!window)
        return 1;
    ::SetWindowPos(window, nullptr, 0, 0, std::wcstol(argv[2], nullptr, 10), std::wcstol(argv[3], nullptr, 10),
        SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT client{};
    ::GetClientRect(window, &client);
    std::printf("%ld %ld\n", client.right - client.left, client.bottom - client.top);
    return 0;
}
