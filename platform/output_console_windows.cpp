#include "output_console.h"

#include "windows_text.h"

#include <windows.h>

namespace bkw {

// Closing the output handle and freeing the console ends the window; the player's closing it
// first would have ended this program with it (the system's rule for a console's processes).
OutputConsole::~OutputConsole() {
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    ::FreeConsole();
}

bool OutputConsole::write(const char* bytes, std::size_t size) {
    while (size > 0) {
        DWORD put = 0;
        const DWORD chunk = static_cast<DWORD>(size < (1u << 20) ? size : (1u << 20));
        if (!::WriteFile(reinterpret_cast<HANDLE>(handle_), bytes, chunk, &put, nullptr) || put == 0) {
            return false;
        }
        bytes += put;
        size -= put;
    }
    return true;
}

std::unique_ptr<OutputConsole> openOutputConsole(const std::string& title) {
    if (!::AllocConsole()) {
        return nullptr;
    }
    ::SetConsoleTitleW(windows::toWide(title).c_str());
    const HANDLE output = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) {
        ::FreeConsole();
        return nullptr;
    }
    return std::unique_ptr<OutputConsole>(new OutputConsole(reinterpret_cast<std::intptr_t>(output)));
}

} // namespace bkw
