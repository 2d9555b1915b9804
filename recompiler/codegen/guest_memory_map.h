#pragma once

#include <cstdint>

namespace quomp {

inline constexpr uint32_t kMainRamSize = 0x02000000u; // 32 MiB

// True when an access of the given width at a guest address lies wholly in main RAM: in the
// physical range itself or in its cached and uncached kernel-segment mirrors (0x80000000 and
// 0xA0000000). Only such accesses may use the FAST_* macros, which index the RAM buffer without
// any check; everything else (scratchpad, hardware registers, ROM, unmapped space, an access
// running past the end of RAM) must go through the runtime. 128-bit accesses ignore the low four
// address bits.
constexpr bool isMainRamAccess(uint32_t address, uint32_t bytes) {
    if (address >= 0xC0000000u) return false;
    if (bytes == 16) address &= ~15u;
    uint32_t physical = address >= 0x80000000u ? (address & 0x1FFFFFFFu) : address;
    return physical < kMainRamSize && bytes <= kMainRamSize - physical;
}

} // namespace quomp
