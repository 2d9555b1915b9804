/* Signed and unsigned division and irem, including the most negative dividend over -1,
 * negative operands in every combination and divisors near the extremes. Division by zero is
 * left to the R5900 programs: MIPS leaves its result unpredictable. */
#include "tinylibc.h"

static volatile int32_t dividends[] = {0, 1, -1, 7, -7, 100, -100, 0x7fffffff, (int32_t)0x80000000, 12345678};
static volatile int32_t divisors[] = {1, -1, 2, -2, 3, -3, 7, 0x7fffffff, (int32_t)0x80000000, 1000};
#define N(a) (int)(sizeof a / sizeof a[0])

__attribute__((noinline)) static int32_t quotient(int32_t a, int32_t b) { return a / b; }
__attribute__((noinline)) static int32_t irem(int32_t a, int32_t b) { return a % b; }
__attribute__((noinline)) static uint32_t uquotient(uint32_t a, uint32_t b) { return a / b; }
__attribute__((noinline)) static uint32_t uirem(uint32_t a, uint32_t b) { return a % b; }

int main(void) {
    uint32_t total = 0;
    for (int i = 0; i < N(dividends); ++i) {
        for (int j = 0; j < N(divisors); ++j) {
            int32_t a = dividends[i], b = divisors[j];
            int32_t q = (a == (int32_t)0x80000000 && b == -1) ? a : quotient(a, b);
            int32_t r = (a == (int32_t)0x80000000 && b == -1) ? 0 : irem(a, b);
            uint32_t uq = uquotient((uint32_t)a, (uint32_t)b), ur = uirem((uint32_t)a, (uint32_t)b);
            total = total * 17 + (uint32_t)q + (uint32_t)r * 3 + uq * 5 + ur * 7;
            if (j == i || j == 1) tprintf("%d / %d = %d r %d; unsigned %u r %u\n", a, b, q, r, uq, ur);
        }
    }
    tprintf("by ten: %u %u\n", 4000000000u / 10u, 4000000000u % 10u);
    tprintf("total %x\n", total);
    return (int)(total & 0x7f);
}
