#pragma once

// The program's environment variables, read but never changed: a child that needs other values
// gets its own list, so no thread ever sees the environment change under it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bkw {

// Entries "NAME=value" in the order a child receives them.
using EnvironmentList = std::vector<std::string>;

// A copy of this program's environment as it is now.
EnvironmentList currentEnvironment();

// The value of one of this program's variables; none when it is not set.
std::optional<std::string> environmentValue(std::string_view name);

// Sets `name` in the list: replaces its entry in place, or appends one. False (the list
// unchanged) for a name the system cannot hold: empty, or with "=" or a zero byte.
bool setEnvironmentEntry(EnvironmentList& list, std::string_view name, std::string_view value);

// Removes every entry of `name` from the list.
void removeEnvironmentEntry(EnvironmentList& list, std::string_view name);

// The value of `name` in the list; none when the list has no entry for it.
std::optional<std::string> environmentEntryValue(const EnvironmentList& list, std::string_view name);

} // namespace bkw
