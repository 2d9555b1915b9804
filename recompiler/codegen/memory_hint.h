#pragma once

#include <cstdint>

namespace quomp {

// The effective address of a load or store, when the register-constant tracker knows it.
struct MemoryAddressHint {
    bool known = false;
    uint32_t value = 0;
};

} // namespace quomp
