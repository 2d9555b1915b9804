#include "error_text.h"

#include <cerrno>
#include <cstring>

namespace bkw {

int lastErrorNumber() {
    return errno;
}

std::string systemErrorText(int errorNumber) {
    const std::string fallback = "error " + std::to_string(static_cast<unsigned>(errorNumber));
    // strerror_r invents "Unknown error N" for numbers it does not know; the description table
    // tells the two apart without depending on that wording.
    if (::strerrordesc_np(errorNumber) == nullptr) {
        return fallback;
    }
    char buffer[256];
    std::string text = ::strerror_r(errorNumber, buffer, sizeof buffer);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == '.')) {
        text.pop_back();
    }
    if (text.empty()) {
        return fallback;
    }
    return text + " (" + fallback + ")";
}

std::string errorCodeText(const std::error_code& error) {
    return error.message();
}

} // namespace bkw
