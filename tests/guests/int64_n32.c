/* difftest: n32
 * 64-bit registers: doubleword add, subtract, logic, shifts (all three shift ranges), compares,
 * sign and zero extension of words, doubleword loads and stores. No 64-bit multiply or divide:
 * the R5900 has neither. */
#include "tinylibc.h"

static volatile int64_t values[] = {0, 1, -1, 0x7fffffffffffffffll, (int64_t)0x8000000000000000ull,
                                    0x123456789abcdef0ll, -0x0fedcba987654321ll, 0xffffffffll, 0x80000000ll};
static volatile uint32_t words[] = {0, 1, 0x7fffffff, 0x80000000u, 0xffffffffu, 0xdeadbeefu};
#define N(a) (int)(sizeof a / sizeof a[0])

__attribute__((noinline)) static uint64_t combine(int64_t a, int64_t b, unsigned s) {
    uint64_t ua = (uint64_t)a, ub = (uint64_t)b;
    uint64_t r = ua + ub;
    r ^= ua - ub;
    r += ~(ua | ub) ^ (ua & ub);
    /* Shifts come in pairs below and above 32 (3 and 35, 7 and 40, 9 and 50), because MIPS encodes
       constant amounts of 32 or more as separate instructions such as DSLL32. */
    r ^= ua << 3;
    r += ua << 35;
    r ^= ua >> 7;
    r += ua >> 40;
    r ^= (uint64_t)(a >> 9);
    r += (uint64_t)(a >> 50);
    r ^= ua << (s & 63);
    r += ua >> (s & 63);
    r ^= (uint64_t)(a >> (s & 63));
    r += a < b;
    r += (ua < ub) << 1;
    r += (a < -5) << 2;
    /* 0x7ff0 fits the signed 16-bit immediate of DADDIU; 0x12345 on the next line does not and has
       to be built in a register. */
    r += ua + 0x7ff0;
    r -= 0x12345;
    return r;
}

/* Packing puts first at offset 1 and second at 9, for a size of 17 bytes. */
struct __attribute__((packed)) unaligned_pair {
    uint8_t tag;
    uint64_t first;
    uint64_t second;
};

/* Unaligned doublewords: LDL, LDR, SDL and SDR. */
__attribute__((noinline)) static uint64_t swap_unaligned(struct unaligned_pair* p) {
    uint64_t first = p->first;
    p->first = p->second;
    p->second = first;
    return first ^ (p->first >> 1);
}

/* 0x80000000 becomes 0xffffffff80000000 here and 0x0000000080000000 in extend_unsigned. */
__attribute__((noinline)) static int64_t extend_signed(uint32_t w) { return (int32_t)w; }
__attribute__((noinline)) static uint64_t extend_unsigned(uint32_t w) { return w; }

int main(void) {
    uint64_t total = 0;
    for (int i = 0; i < N(values); ++i)
        for (int j = 0; j < N(values); ++j) {
            uint64_t v = combine(values[i], values[j], (unsigned)(i * 7 + j * 3));
            /* Shift and subtract multiplies total by 31 without a 64-bit multiply. */
            total = (total << 5) - total + v;
            if (i == j) tprintf("combine %d: %llx\n", i, v);
        }
    for (int i = 0; i < N(words); ++i) {
        tprintf("word %x: signed %llx unsigned %llx\n", words[i], (uint64_t)extend_signed(words[i]), extend_unsigned(words[i]));
    }
    uint64_t stored[4];
    for (int i = 0; i < 4; ++i) stored[i] = (uint64_t)values[i + 3] ^ total;
    volatile uint64_t* p = stored;
    static uint8_t raw[40];
    for (int i = 0; i < 40; ++i) raw[i] = (uint8_t)(i * 29 + 3);
    /* Eight successive offsets give the doublewords every alignment modulo 8. The last pair ends
       after 24 of the 40 bytes, and the pairs overlap, so later passes see bytes changed by
       earlier ones. */
    for (int offset = 0; offset < 8; ++offset) {
        struct unaligned_pair* pair = (struct unaligned_pair*)(raw + offset);
        uint64_t mixed = swap_unaligned(pair);
        tprintf("unaligned %d: %llx %llx %llx\n", offset, mixed, pair->first, pair->second);
    }
    tprintf("stored %llx %llx %llx %llx\n", p[0], p[1], p[2], p[3]);
    tprintf("total %llx\n", total);
    /* Folding in the high half lets it affect the exit status too. */
    return (int)((total ^ (total >> 32)) & 0x7f);
}
