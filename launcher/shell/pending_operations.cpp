/*
 * Returns an empty list of mods to its callers.
 */
#include "pending_operations.h"

namespace bkw {

std::vector<ModInfo> scanMods() { return {}; }

} // namespace bkw
