/*
 * Resolves guest function names against the runtime's two handler tables. Both public lookups
 * share one linear search, and runtimeCallKind asks them in turn, syscalls first.
 */
#include "runtime_names.h"

namespace quomp {

#include "runtime_names_data.inc"

namespace {

template <size_t N>
std::string_view findIn(const std::array<std::string_view, N>& table, std::string_view name) {
    // Also keeps name.front() below from being called on an empty view.
    if (name.empty()) return {};
    for (std::string_view entry : table) {
        if (entry == name) return entry;
    }
    if (name.front() == '_') {
        std::string_view bare = name.substr(1);
        for (std::string_view entry : table) {
            if (entry == bare) return entry;
        }
        return {};
    }
    for (std::string_view entry : table) {
        // Compares in place: "Exit" matches "_Exit" because 5 == 4 + 1. The size test also rules
        // out an empty entry before front() is called.
        if (entry.size() == name.size() + 1 && entry.front() == '_' && entry.substr(1) == name) return entry;
    }
    return {};
}

} // namespace

std::string_view findRuntimeSyscall(std::string_view name) { return findIn(runtimeSyscallNames, name); }

std::string_view findRuntimeStub(std::string_view name) { return findIn(runtimeStubNames, name); }

int runtimeCallKind(std::string_view name) {
    if (!findRuntimeSyscall(name).empty()) return 1;
    if (!findRuntimeStub(name).empty()) return 2;
    return 0;
}

} // namespace quomp
