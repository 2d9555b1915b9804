#pragma once

// Where the running program's own file lies.

#include <filesystem>

namespace bkw {

// The full path of the running program's file, links resolved; empty when the system does not
// tell.
std::filesystem::path runningProgramPath();

} // namespace bkw
