// Placeholder until the output writer lands.
#include "frontend/quompiler.h"

#include <stdexcept>

namespace quomp {

void Quompiler::generateOutput() { throw std::runtime_error("output writer not built yet"); }

} // namespace quomp
