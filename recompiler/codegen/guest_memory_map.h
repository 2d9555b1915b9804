#pragma once

#include <cstdint>

namespace quomp {

inline constexpr uint32_t kMainRamSize = 0x02000000u; // 32 MiB

// True when a guest address reaches main RAM directly: the physical range itself or its cached
// and uncached kernel-segment mirrors (0x80000000 and 0xA0000000). Only such addresses may be
// accessed through the FAST_* macros, which index the RAM buffer without any check; everything
// else (scratchpad, hardware registers, ROM, unmapped space) must go through the runtime.
constexpr bool isMainRamAddress(uint32_t address) {
    if (address >= 0xC0000000u) return false;
    uint32_t physical = address >= 0x80000000u ? (address & 0x1FFFFFFFu) : address;
    return physical < kMainRamSize;
}

} // namespace quomp
