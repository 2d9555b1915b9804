/* Recursion, mutual recursion and call chains far deeper than the runtime nests host calls. */
#include "tinylibc.h"

__attribute__((noinline)) static int fib(int n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }

__attribute__((noinline)) static uint32_t ackermann(uint32_t m, uint32_t n) {
    if (m == 0) return n + 1;
    if (n == 0) return ackermann(m - 1, 1);
    return ackermann(m - 1, ackermann(m, n - 1));
}

static int is_odd(unsigned n);
__attribute__((noinline)) static int is_even(unsigned n) { return n == 0 ? 1 : is_odd(n - 1); }
__attribute__((noinline)) static int is_odd(unsigned n) { return n == 0 ? 0 : is_even(n - 1); }

/* The local array keeps the compiler from turning this into a loop. */
__attribute__((noinline)) static uint32_t deep(uint32_t depth) {
    volatile uint32_t local[4] = {depth, depth * 3, depth ^ 0x55, 7};
    if (depth == 0) return 1;
    uint32_t below = deep(depth - 1);
    return below * 33 + local[0] + local[1] + local[2] + local[3];
}

int main(void) {
    tprintf("fib(20) = %d\n", fib(20));
    tprintf("ackermann(2, 3) = %u, ackermann(3, 3) = %u\n", ackermann(2, 3), ackermann(3, 3));
    tprintf("is_even(1001) = %d, is_odd(777) = %d\n", is_even(1001), is_odd(777));
    uint32_t d = deep(20000);
    tprintf("deep(20000) = %x\n", d);
    return (int)(d & 0x3f);
}
