// Placeholder until the recompile pass lands.
#include "quompiler.h"

namespace quomp {

bool Quompiler::recompile() {
    diagnostics.error("recompile", "recompile pass not built yet");
    return false;
}

bool Quompiler::decodeFunction(Function&) { return false; }

} // namespace quomp
