/*
 * Looks pwsh up on the PATH anew at each call.
 */
#include "system_programs.h"

#include "process.h"

namespace bkw {

std::filesystem::path powerShellProgram() {
    return findProgramOnPath(powerShellFileName());
}

std::string powerShellFileName() {
    return "pwsh";
}

} // namespace bkw
