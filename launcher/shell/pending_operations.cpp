#include "pending_operations.h"

namespace bkw {

LauncherSettings loadSettings() { return LauncherSettings{}; }
void saveSettings(LauncherApp&) {}

std::filesystem::path launcherFolder() { return {}; }
void shellOpen(const std::filesystem::path&) {}
std::filesystem::path chooseGameExecutable(const std::string&) { return {}; }

std::vector<ModInfo> scanMods() { return {}; }

void startUpdateCheck() {}
void startUpdateDownload() {}
void pollUpdateInstall(std::string&, bool&) {}

} // namespace bkw
