/*
 * Reads the environment through the C library, copying either the whole `environ` array or one
 * variable's value, so callers hold strings of their own.
 */
#include "environment.h"
#include "environment_names.h"

#include <cstdlib>
#include <unistd.h>

namespace bkw {

bool sameVariableName(std::string_view a, std::string_view b) {
    return a == b;
}

EnvironmentList currentEnvironment() {
    EnvironmentList list;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        list.emplace_back(*entry);
    }
    return list;
}

std::optional<std::string> environmentValue(std::string_view name) {
    if (!validVariableName(name)) {
        return std::nullopt;
    }
    // getenv needs a zero-terminated name, which a string_view does not promise.
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

} // namespace bkw
