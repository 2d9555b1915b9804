#pragma once

// How the platform compares variable names: exactly on Linux, without regard to letter case on
// Windows (where "Path" and "PATH" are one variable).

#include <string_view>

namespace bkw {

bool sameVariableName(std::string_view a, std::string_view b);

// Not empty and free of "=" and zero bytes: a name the system can hold.
bool validVariableName(std::string_view name);

} // namespace bkw
