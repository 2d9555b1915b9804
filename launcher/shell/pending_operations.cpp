#include "pending_operations.h"

namespace bkw {

std::filesystem::path chooseGameExecutable(const std::string&) { return {}; }

std::vector<ModInfo> scanMods() { return {}; }

} // namespace bkw
