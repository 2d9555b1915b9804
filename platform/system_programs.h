#pragma once

// Programs of the system that the launcher starts by their place, not by a search.

#include <filesystem>
#include <string>

namespace bkw {

// The PowerShell that runs build scripts. On Windows the system's own Windows PowerShell:
// %SystemRoot%\System32\WindowsPowerShell\v1.0\powershell.exe, with C:\Windows when SystemRoot
// is not set; the path is given whether or not the file is there (starting it tells). On Linux
// PowerShell 7, `pwsh`, from the PATH; empty when there is none.
std::filesystem::path powerShellProgram();

// The file name the messages give when there is no PowerShell to start.
std::string powerShellFileName();

} // namespace bkw
