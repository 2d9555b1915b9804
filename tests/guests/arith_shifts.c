/* 32-bit arithmetic, logic, shifts by constant and variable amounts, set-on-less-than, and
 * 64-bit arithmetic built from 32-bit halves (carries through SLTU). */
#include "tinylibc.h"

/* Volatile makes each read happen at run time, so the compiler cannot fold the calls below. As
   shift amounts, 31, 32 and 33 become 31, 0 and 1 under b & 31. */
static volatile int32_t inputs[] = {0, 1, -1, 7, -8, 0x7fffffff, (int32_t)0x80000000, 0x12345678, (int32_t)0xdeadbeef, 31, 32, 33};
#define COUNT (int)(sizeof inputs / sizeof inputs[0])

__attribute__((noinline)) static uint32_t mix(uint32_t a, uint32_t b) {
    uint32_t r = a + b;
    r ^= a - b;
    r += (a & b) | (~a & 0x0ff0u);
    r -= ~(a | b);
    r ^= a << 3;
    r += a >> 5;
    r ^= (uint32_t)((int32_t)a >> 7);
    /* The mask keeps the count in 0 to 31, since C leaves a shift by the full width or more
       undefined. */
    r += a << (b & 31);
    r ^= a >> (b & 31);
    r += (uint32_t)((int32_t)a >> (b & 31));
    r ^= (int32_t)a < (int32_t)b;
    r += a < b;
    r ^= (int32_t)a < 100;
    r += a < 100u;
    r += (uint32_t)((int32_t)a * (int32_t)b);
    /* The high words differ by signedness: with both operands 0xffffffff, this line uses
       0xfffffffe and the next one 0. */
    r ^= (uint32_t)(((uint64_t)a * b) >> 32);
    r += (uint32_t)(((int64_t)(int32_t)a * (int32_t)b) >> 32);
    return r;
}

__attribute__((noinline)) static uint64_t wide(uint64_t a, uint64_t b) {
    uint64_t r = a + b;
    r ^= a - b;
    r += a << 13;
    r ^= a >> 29;
    r += (uint64_t)((int64_t)a >> 40);
    r ^= a << (b & 63);
    r += a >> (b & 63);
    r ^= (int64_t)a < (int64_t)b;
    r += a < b;
    return r;
}

int main(void) {
    uint32_t total = 0;
    for (int i = 0; i < COUNT; ++i) {
        for (int j = 0; j < COUNT; ++j) {
            uint32_t v = mix((uint32_t)inputs[i], (uint32_t)inputs[j]);
            total = total * 31 + v;
            if (j == i) tprintf("mix(%x,%x)=%x\n", (uint32_t)inputs[i], (uint32_t)inputs[j], v);
        }
    }
    uint64_t wtotal = 0;
    for (int i = 0; i < COUNT; ++i) {
        /* Widening the low half through uint32_t zero-extends it; -1 widened as a signed value
           would overwrite the high half with ones. */
        uint64_t a = ((uint64_t)(uint32_t)inputs[i] << 32) | (uint32_t)inputs[(i + 3) % COUNT];
        uint64_t b = ((uint64_t)(uint32_t)inputs[(i + 5) % COUNT] << 32) | (uint32_t)inputs[(i + 7) % COUNT];
        uint64_t v = wide(a, b);
        tprintf("wide %llx\n", v);
        wtotal ^= v + (wtotal << 1);
    }
    tprintf("total %x wide %llx\n", total, wtotal);
    return (int)(total & 0x7f);
}
