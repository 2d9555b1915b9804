#include "environment.h"

#include <cstdlib>
#include <unistd.h>

namespace bkw {

namespace {

// Names are compared exactly here; entries without "=" (which some programs leave behind)
// match no name.
bool entryHasName(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=';
}

bool validName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

} // namespace

EnvironmentList currentEnvironment() {
    EnvironmentList list;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        list.emplace_back(*entry);
    }
    return list;
}

std::optional<std::string> environmentValue(std::string_view name) {
    if (!validName(name)) {
        return std::nullopt;
    }
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

bool setEnvironmentEntry(EnvironmentList& list, std::string_view name, std::string_view value) {
    if (!validName(name) || value.find('\0') != std::string_view::npos) {
        return false;
    }
    std::string entry = std::string(name) + "=" + std::string(value);
    bool replaced = false;
    for (auto it = list.begin(); it != list.end();) {
        if (!entryHasName(*it, name)) {
            ++it;
        } else if (!replaced) {
            *it = entry;
            replaced = true;
            ++it;
        } else {
            it = list.erase(it); // a duplicate would leave the child guessing which one counts
        }
    }
    if (!replaced) {
        list.push_back(std::move(entry));
    }
    return true;
}

void removeEnvironmentEntry(EnvironmentList& list, std::string_view name) {
    std::erase_if(list, [&](const std::string& entry) { return entryHasName(entry, name); });
}

std::optional<std::string> environmentEntryValue(const EnvironmentList& list, std::string_view name) {
    for (const std::string& entry : list) {
        if (entryHasName(entry, name)) {
            return entry.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

} // namespace bkw
