/* CPU-bound: naive recursive Fibonacci and a recursive permutation count. */
#include "tinylibc.h"

#ifndef SCALE
#define SCALE 1
#endif

__attribute__((noinline)) static uint32_t fib(uint32_t n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

__attribute__((noinline)) static uint32_t queens(int row, uint32_t columns, uint32_t left, uint32_t right, int n) {
    if (row == n) return 1;
    /* Each set bit is a column still open in this row; n must be below 32 for the mask. */
    uint32_t count = 0, free = ~(columns | left | right) & ((1u << n) - 1);
    while (free) {
        uint32_t bit = free & (0u - free);
        free ^= bit;
        /* Diagonal threats move one column per row, and the mask in the next call drops those that
           leave the board. */
        count += queens(row + 1, columns | bit, (left | bit) << 1, (right | bit) >> 1, n);
    }
    return count;
}

int main(void) {
    uint32_t total = 0;
    for (int i = 0; i < SCALE; ++i) total += fib(27) + queens(0, 0, 0, 0, 9);
    tprintf("fib+queens %u\n", total);
    return 0;
}
