/* 64-bit unsigned division, which 32-bit MIPS code calls as helpers. The cross compiler's
 * support library has them, but Debian builds it for MIPS32r2: its division uses MUL and CLZ,
 * which MIPS II lacks and which on the R5900 encode other instructions (CLZ is MADD1 there), so
 * the guests cannot link it. */
#if defined(__mips__)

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
