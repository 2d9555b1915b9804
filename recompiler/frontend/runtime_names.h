#pragma once

#include <array>
#include <string_view>

namespace quomp {

// The handlers the game runtime is known to provide: system calls (ps2_syscalls::) and library
// replacements (ps2_stubs::). Constant data, ready before any code runs.
extern const std::array<std::string_view, 121> runtimeSyscallNames;
extern const std::array<std::string_view, 543> runtimeStubNames;

// The entry a guest name resolves to, as the table spells it, or an empty view. An exact match
// wins; otherwise a name with a leading '_' is tried without it, and any other name with one
// '_' in front. Case-sensitive; allocates nothing.
std::string_view findRuntimeSyscall(std::string_view name);
std::string_view findRuntimeStub(std::string_view name);

// 1 for a syscall, else 2 for a stub, else 0. Syscalls are tried first, so the names that stand
// in both tables resolve as syscalls.
int runtimeCallKind(std::string_view name);

} // namespace quomp
