/* difftest: r5900
 * LQ and SQ move 128 bits through one general register and ignore the low four address bits;
 * 32-bit operations on such a register keep its upper 64 bits, sign-extending into bits 63..32.
 * Built natively, the C beside each assembly block gives the expected values. */
#include "tinylibc.h"

static uint32_t source[8] __attribute__((aligned(16)));
static uint32_t target[12] __attribute__((aligned(16)));

__attribute__((noinline)) static void copy_quad(const uint8_t* from, uint8_t* to) {
#ifdef __mips__
    __asm__ volatile("lq $8, 0(%0)\n\tsq $8, 0(%1)" : : "r"(from), "r"(to) : "$8", "memory");
#else
    memcpy((uint8_t*)((unsigned long)to & ~15ul), (const uint8_t*)((unsigned long)from & ~15ul), 16);
#endif
}

/* Loads a quadword, adds one to its low word and stores it back elsewhere. */
__attribute__((noinline)) static void bump_quad(const uint32_t* from, uint32_t* to, int32_t delta) {
#ifdef __mips__
    __asm__ volatile("lq $8, 0(%0)\n\taddu $8, $8, %2\n\tsq $8, 0(%1)" : : "r"(from), "r"(to), "r"(delta) : "$8", "memory");
#else
    uint32_t low = from[0] + (uint32_t)delta;
    to[0] = low;
    to[1] = (low & 0x80000000u) ? 0xffffffffu : 0;
    to[2] = from[2];
    to[3] = from[3];
#endif
}

int main(void) {
    for (int i = 0; i < 8; ++i) source[i] = 0x11111111u * (uint32_t)(i + 1) ^ 0x80808080u;
    copy_quad((const uint8_t*)source, (uint8_t*)target);
    copy_quad((const uint8_t*)source + 16 + 7, (uint8_t*)target + 16 + 9);
    bump_quad(source, target + 8, 0x7fffffff);
    for (int i = 0; i < 12; ++i) tprintf("%08x%c", target[i], i % 4 == 3 ? '\n' : ' ');
    uint32_t sum = 0;
    for (int i = 0; i < 12; ++i) sum = sum * 3 + target[i];
    return (int)(sum & 0x7f);
}
