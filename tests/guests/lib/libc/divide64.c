/* 64-bit unsigned division for R5900 guests. The o32 guests take these helpers from the cross
 * compiler's support library, but Debian builds that library for MIPS32r2, whose instructions
 * the R5900 lacks, so it cannot be linked into an R5900 program. */
#if defined(__mips__) && defined(_MIPS_ARCH_R5900)

typedef unsigned long long u64;

u64 __udivdi3(u64 dividend, u64 divisor);
u64 __umoddi3(u64 dividend, u64 divisor);

/* Restoring division, one quotient bit a step. */
static u64 divide(u64 dividend, u64 divisor, u64* remainder) {
    u64 quotient = 0, rest = 0;
    for (int bit = 63; bit >= 0; --bit) {
        rest = (rest << 1) | ((dividend >> bit) & 1);
        if (rest >= divisor) {
            rest -= divisor;
            quotient |= 1ull << bit;
        }
    }
    *remainder = rest;
    return quotient;
}

u64 __udivdi3(u64 dividend, u64 divisor) {
    u64 rest;
    return divide(dividend, divisor, &rest);
}

u64 __umoddi3(u64 dividend, u64 divisor) {
    u64 rest;
    divide(dividend, divisor, &rest);
    return rest;
}

#endif
