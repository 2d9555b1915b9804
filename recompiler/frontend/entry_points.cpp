// Placeholder until entry-point discovery lands.
#include "quompiler.h"

namespace quomp {

void Quompiler::discoverAdditionalEntryPoints() {}

} // namespace quomp
