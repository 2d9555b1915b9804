/* Loops long enough that the cooperative checkpoints on backward branches fire many times,
 * nested loops, and a loop that calls a function in its body. */
#include "tinylibc.h"

static uint32_t buffer[4096];

__attribute__((noinline)) static uint32_t step(uint32_t x) { return x * 1103515245u + 12345u; }

int main(void) {
    uint32_t x = 1;
    for (int i = 0; i < 200000; ++i) x = step(x);
    tprintf("lcg %x\n", x);
    for (int i = 0; i < 4096; ++i) buffer[i] = x = step(x);
    uint32_t sum = 0;
    for (int pass = 0; pass < 50; ++pass)
        for (int i = 0; i < 4096; ++i) sum += buffer[i] >> (pass & 7);
    tprintf("sum %x\n", sum);
    int countdown = 100000, steps = 0;
    do {
        countdown -= (countdown & 1) ? 3 : 1;
        ++steps;
    } while (countdown > 0);
    tprintf("steps %d\n", steps);
    return (int)(sum & 0x7f);
}
