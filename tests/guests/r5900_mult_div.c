/* difftest: r5900
 * The R5900's three-operand MULT and MULTU (the product also lands in a general register) and
 * its division by zero, which leaves LO = -1 or 1 by the dividend's sign and HI = the
 * dividend. Built natively, the C beside each assembly block gives the expected values. */
#include "tinylibc.h"

static volatile int32_t values[] = {0, 1, -1, 3, -7, 46341, 0x7fffffff, (int32_t)0x80000000, 0x12345678};
#define N (int)(sizeof values / sizeof values[0])

__attribute__((noinline)) static int32_t product(int32_t a, int32_t b) { return a * b; }
__attribute__((noinline)) static uint32_t high_unsigned(uint32_t a, uint32_t b) { return (uint32_t)(((uint64_t)a * b) >> 32); }
__attribute__((noinline)) static int32_t high_signed(int32_t a, int32_t b) { return (int32_t)(((int64_t)a * b) >> 32); }

__attribute__((noinline)) static void divide_by_zero(int32_t a, int32_t* lo, int32_t* hi, uint32_t* ulo, uint32_t* uhi) {
#ifdef __mips__
    int32_t l, h;
    uint32_t ul, uh;
    __asm__ volatile("div $zero, %2, $zero\n\tmflo %0\n\tmfhi %1" : "=r"(l), "=r"(h) : "r"(a));
    __asm__ volatile("divu $zero, %2, $zero\n\tmflo %0\n\tmfhi %1" : "=r"(ul), "=r"(uh) : "r"(a));
    *lo = l, *hi = h, *ulo = ul, *uhi = uh;
#else
    *lo = a < 0 ? 1 : -1;
    *hi = a;
    *ulo = 0xffffffffu;
    *uhi = (uint32_t)a;
#endif
}

int main(void) {
    uint32_t total = 0;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            int32_t a = values[i], b = values[j];
            uint32_t p = (uint32_t)product(a, b), hu = high_unsigned((uint32_t)a, (uint32_t)b);
            uint32_t hs = (uint32_t)high_signed(a, b);
            total = total * 13 + p + hu * 3 + hs * 5;
            if (i == j || j == 2) tprintf("%d * %d = %x hi %x %x\n", a, b, p, hu, hs);
        }
        int32_t lo, hi;
        uint32_t ulo, uhi;
        divide_by_zero(values[i], &lo, &hi, &ulo, &uhi);
        tprintf("%d / 0: lo %d hi %d, unsigned lo %x hi %x\n", values[i], lo, hi, ulo, uhi);
    }
    tprintf("total %x\n", total);
    return (int)(total & 0x7f);
}
