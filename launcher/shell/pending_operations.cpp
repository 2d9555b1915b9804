#include "pending_operations.h"

namespace bkw {

std::vector<ModInfo> scanMods() { return {}; }

void startUpdateCheck() {}
void startUpdateDownload() {}
void pollUpdateInstall(std::string&, bool&) {}

} // namespace bkw
