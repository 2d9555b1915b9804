// The list operations of environment.h, the same on every platform but for how names compare
// (environment_names.h).
#include "environment.h"
#include "environment_names.h"

namespace bkw {

namespace {

// Entries without "=" (which some programs leave behind) match no name.
bool entryHasName(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry[name.size()] == '=' &&
           sameVariableName(entry.substr(0, name.size()), name);
}

} // namespace

bool validVariableName(std::string_view name) {
    return !name.empty() && name.find('=') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

bool setEnvironmentEntry(EnvironmentList& list, std::string_view name, std::string_view value) {
    if (!validVariableName(name) || value.find('\0') != std::string_view::npos) {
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
