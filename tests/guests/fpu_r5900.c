/* difftest: r5900
 * The R5900 FPU's own instructions: the accumulator forms (ADDA, SUBA, MULA, MADDA, MSUBA,
 * MADD, MSUB), MAX and MIN, RSQRT, and the compare condition as FCR31 bit 23. Built natively,
 * the C beside each assembly block gives the expected values. Values stay clear of NaN,
 * infinities, denormals and division by zero, and roots are exact. */
#include "tinylibc.h"

static volatile float values[] = {1.0f, -1.5f, 2.25f, 0.125f, -7.0f, 1000.5f, 3.0f, -0.375f};
#define N (int)(sizeof values / sizeof values[0])

/* Squares and their roots, both exact in single precision. */
static volatile float squares[] = {4.0f, 2.25f, 0.25f, 16.0f, 6.25f, 1024.0f};
static volatile float roots[] = {2.0f, 1.5f, 0.5f, 4.0f, 2.5f, 32.0f};
#define SQUARES (int)(sizeof squares / sizeof squares[0])

static uint32_t bits(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

/* acc = a * b; acc += c * d; acc -= e * f; the result is read out through MADD.S with zero. */
__attribute__((noinline)) static float accumulate(float a, float b, float c, float d, float e, float f) {
#ifdef __mips__
    float r, zero = 0.0f;
    __asm__ volatile("mula.s %1, %2\n\tmadda.s %3, %4\n\tmsuba.s %5, %6\n\tmadd.s %0, %7, %7"
                     : "=f"(r)
                     : "f"(a), "f"(b), "f"(c), "f"(d), "f"(e), "f"(f), "f"(zero));
    return r;
#else
    float acc = a * b;
    acc = acc + c * d;
    acc = acc - e * f;
    return acc + 0.0f * 0.0f;
#endif
}

/* acc = a + b, then a - b; MADD.S and MSUB.S read it without changing it. */
__attribute__((noinline)) static void add_sub_madd(float a, float b, float c, float* sum, float* diff) {
#ifdef __mips__
    float s, d;
    __asm__ volatile("adda.s %2, %3\n\tmadd.s %0, %4, %4\n\tsuba.s %2, %3\n\tmsub.s %1, %4, %4"
                     : "=&f"(s), "=&f"(d)
                     : "f"(a), "f"(b), "f"(c));
    *sum = s, *diff = d;
#else
    *sum = (a + b) + c * c;
    *diff = (a - b) - c * c;
#endif
}

__attribute__((noinline)) static void max_min(float a, float b, float* hi, float* lo) {
#ifdef __mips__
    float h, l;
    __asm__ volatile("max.s %0, %2, %3\n\tmin.s %1, %2, %3" : "=&f"(h), "=&f"(l) : "f"(a), "f"(b));
    *hi = h, *lo = l;
#else
    *hi = a > b ? a : b;
    *lo = a < b ? a : b;
#endif
}

__attribute__((noinline)) static float reciprocal_root(float a, int k) {
#ifdef __mips__
    float r, s = squares[k];
    __asm__ volatile("rsqrt.s %0, %1, %2" : "=f"(r) : "f"(a), "f"(s));
    return r;
#else
    return a / roots[k];
#endif
}

/* The compare condition as FCR31 shows it. */
__attribute__((noinline)) static uint32_t condition_bit(float a, float b) {
#ifdef __mips__
    uint32_t status;
    __asm__ volatile("c.lt.s %1, %2\n\tcfc1 %0, $31" : "=r"(status) : "f"(a), "f"(b));
    return status & 0x00800000u;
#else
    return a < b ? 0x00800000u : 0;
#endif
}

int main(void) {
    uint32_t total = 0;
    for (int i = 0; i < N; ++i) {
        for (int j = 0; j < N; ++j) {
            float a = values[i], b = values[j], c = values[(i + j) % N];
            float hi, lo, sum, diff;
            max_min(a, b, &hi, &lo);
            add_sub_madd(a, b, c, &sum, &diff);
            uint32_t acc = bits(accumulate(a, b, c, a, b, c));
            uint32_t cond = condition_bit(a, b);
            total = total * 31u + bits(hi) + 3u * bits(lo);
            total = total * 31u + bits(sum) + 5u * bits(diff) + acc + cond;
            if (i == j || j == 1)
                tprintf("%x %x: max %x min %x sum %x diff %x acc %x c %x\n", bits(a), bits(b), bits(hi), bits(lo),
                        bits(sum), bits(diff), acc, cond);
        }
        for (int k = 0; k < SQUARES; ++k) total = total * 7u + bits(reciprocal_root(values[i], k));
        tprintf("%x / root: %x %x\n", bits(values[i]), bits(reciprocal_root(values[i], 1)),
                bits(reciprocal_root(values[i], 5)));
    }
    tprintf("total %x\n", total);
    return (int)(total & 0x7f);
}
