#include "module_path.h"

#include <string>
#include <unistd.h>

namespace bkw {

std::filesystem::path runningProgramPath() {
    // The link's length is not known in advance; a result that fills the buffer may be cut.
    std::string buffer(260, '\0');
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) {
            return {};
        }
        if (static_cast<size_t>(length) < buffer.size()) {
            buffer.resize(static_cast<size_t>(length));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace bkw
