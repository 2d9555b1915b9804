/* difftest: r5900
 * Stores to the EE's DMA and GIF registers in the order that starts a GIF DMA chain (quomp
 * replaces the four stores by one runtime call), other hardware-register stores, and the
 * scratchpad. The test runtime keeps both as plain storage, so the program reads back what it
 * wrote; built natively, an array stands in for each region. */
#include "tinylibc.h"

#ifdef __mips__
#define REG(address) (*(volatile uint32_t*)(address))
#define SCRATCHPAD ((volatile uint32_t*)0x70000000u)
#else
static uint32_t registers[0x10000 / 4];
static uint32_t scratchpad[0x4000 / 4];
#define REG(address) (registers[((address) & 0xffffu) / 4])
#define SCRATCHPAD scratchpad
#endif

__attribute__((noinline)) static void start_gif_chain(uint32_t madr, uint32_t qwc) {
    REG(0x1000E020u) = madr;
    REG(0x1000E010u) = qwc;
    REG(0x1000A030u) = 0x10u;
    REG(0x1000A000u) = 0x145u;
}

__attribute__((noinline)) static void other_registers(uint32_t v) {
    REG(0x1000A000u) = v; /* the kick's last register first: not a kick */
    REG(0x1000E020u) = v + 1;
    REG(0x10003000u) = v + 2;
}

int main(void) {
    start_gif_chain(0x00123450u, 7);
    tprintf("kick %x %x %x %x\n", REG(0x1000E020u), REG(0x1000E010u), REG(0x1000A030u), REG(0x1000A000u));
    other_registers(0x40);
    tprintf("other %x %x %x\n", REG(0x1000A000u), REG(0x1000E020u), REG(0x10003000u));
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 1024; ++i) SCRATCHPAD[i] = i * 2654435761u;
    for (uint32_t i = 0; i < 1024; ++i) sum += SCRATCHPAD[i] >> (i & 15);
    tprintf("scratchpad %x\n", sum);
    return (int)(sum & 0x7f);
}
