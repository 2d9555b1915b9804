#include "output_console.h"

#include <cerrno>
#include <unistd.h>

namespace bkw {

OutputConsole::~OutputConsole() = default;

bool OutputConsole::write(const char* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(static_cast<int>(handle_), bytes, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        bytes += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

std::unique_ptr<OutputConsole> openOutputConsole(const std::string&) {
    // The title has no use here, and the defaulted destructor leaves standard output open.
    return std::unique_ptr<OutputConsole>(new OutputConsole(STDOUT_FILENO));
}

} // namespace bkw
