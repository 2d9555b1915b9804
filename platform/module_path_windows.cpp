#include "module_path.h"

#include <windows.h>

#include <string>

namespace bkw {

std::filesystem::path runningProgramPath() {
    // A result that fills the buffer has been cut: the call then returns the buffer's length.
    std::wstring buffer(260, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return {};
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace bkw
