/* Sibling calls the compiler turns into plain jumps (J) between functions: a short chain
 * (tail_calls_deep.c has a long one). */
#include "tinylibc.h"

static volatile int bias = 1;

__attribute__((noinline)) static uint32_t is_odd_steps(uint32_t n, uint32_t steps);
__attribute__((noinline)) static uint32_t is_even_steps(uint32_t n, uint32_t steps) {
    if (n == 0) return steps * 2 + 1;
    return is_odd_steps(n - (uint32_t)bias, steps + 1);
}
__attribute__((noinline)) static uint32_t is_odd_steps(uint32_t n, uint32_t steps) {
    if (n == 0) return steps * 2;
    return is_even_steps(n - (uint32_t)bias, steps + 1);
}

int main(void) {
    uint32_t small = is_even_steps(11, 0);
    uint32_t large = is_even_steps(3001, 0);
    tprintf("small %u large %u\n", small, large);
    return (int)(large & 0x7f);
}
