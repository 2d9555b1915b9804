/*
 * Puts the path together from the SystemRoot variable without looking at the disk.
 */
#include "system_programs.h"

#include "environment.h"
#include "path_text.h"

namespace bkw {

std::filesystem::path powerShellProgram() {
    // An unset SystemRoot becomes the empty string here, so unset and empty both take the
    // fallback.
    const std::string root = environmentValue("SystemRoot").value_or("");
    const std::filesystem::path windowsFolder = root.empty() ? std::filesystem::path(L"C:\\Windows") : pathFromUtf8(root);
    return windowsFolder / L"System32" / L"WindowsPowerShell" / L"v1.0" / powerShellFileName();
}

std::string powerShellFileName() {
    return "powershell.exe";
}

} // namespace bkw
