/* The double helpers the guests need: promoting a float for a variadic call and taking it back
 * from va_arg. The cross compiler's support library converts with double-precision
 * instructions, which a single-float FPU (the R5900's) does not have, so these work on the
 * bits. */
#if defined(__mips_single_float)
#include <string.h>

double __extendsfdf2(float value);
float __truncdfsf2(double value);

double __extendsfdf2(float value) {
    unsigned int f;
    memcpy(&f, &value, sizeof f);
    unsigned long long sign = (unsigned long long)(f >> 31) << 63;
    int exponent = (int)((f >> 23) & 0xff);
    unsigned long long mantissa = f & 0x7fffffu;
    unsigned long long bits;
    if (exponent == 0xff) {
        bits = sign | (0x7ffull << 52) | (mantissa << 29);
    } else if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            int shift = 0;
            while (!(mantissa & 0x800000u)) mantissa <<= 1, ++shift;
            bits = sign | ((unsigned long long)(1023 - 126 - shift) << 52) | ((mantissa & 0x7fffffu) << 29);
        }
    } else {
        bits = sign | ((unsigned long long)(exponent - 127 + 1023) << 52) | (mantissa << 29);
    }
    double result;
    memcpy(&result, &bits, sizeof result);
    return result;
}

/* Rounds to nearest, ties to even; too large gives infinity, too small a denormal or zero. */
float __truncdfsf2(double value) {
    unsigned long long bits;
    memcpy(&bits, &value, sizeof bits);
    unsigned int sign = (unsigned int)(bits >> 63) << 31;
    int exponent = (int)((bits >> 52) & 0x7ff);
    unsigned long long mantissa = bits & 0xfffffffffffffull;
    unsigned int f;
    if (exponent == 0x7ff) {
        f = sign | 0x7f800000u | (mantissa ? 0x400000u | (unsigned int)(mantissa >> 29) : 0);
    } else if (exponent == 0 && mantissa == 0) {
        f = sign;
    } else {
        int e = exponent - 1023 + 127;
        mantissa |= 1ull << 52; /* 53 significant bits */
        int shift = 29;         /* down to 24 bits */
        if (e <= 0) {
            shift += 1 - e;
            e = 0;
        }
        if (shift > 60) {
            f = sign;
        } else {
            unsigned long long kept = mantissa >> shift;
            unsigned long long rest = mantissa & ((1ull << shift) - 1), half = 1ull << (shift - 1);
            if (rest > half || (rest == half && (kept & 1))) ++kept;
            if (e == 0) {
                f = sign | (unsigned int)kept; /* a carry into bit 23 makes it the smallest normal */
            } else {
                if (kept >> 24) kept >>= 1, ++e;
                f = e >= 255 ? sign | 0x7f800000u : sign | ((unsigned int)e << 23) | ((unsigned int)kept & 0x7fffffu);
            }
        }
    }
    float result;
    memcpy(&result, &f, sizeof result);
    return result;
}
#endif
