/* Text to numbers. strtof takes at most nine significant digits and scales them by powers of
 * ten in single precision: close, and the same on every FPU that rounds like IEEE. */
#include <ctype.h>
#include <errno.h>
#include <limits.h>
#include <math.h>
#include <stdlib.h>

/* The answer 99 for anything that is not a digit or letter, the terminator included, is above
   every base up to 36, so the callers' digit loops stop on it. */
static int digit_value(int c) {
    if (isdigit(c)) return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

unsigned long strtoul(const char* text, char** end, int base) {
    const char* p = text;
    while (isspace((unsigned char)*p)) ++p;
    int negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    /* The prefix is skipped only when a hex digit follows. "0xg" in base 0 is read as octal 0,
       with the end at the x. */
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] | 32) == 'x' && digit_value(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = *p == '0' ? 8 : 10;
    }
    const char* first = p;
    unsigned long value = 0;
    int overflow = 0;
    for (int d; (d = digit_value((unsigned char)*p)) < base; ++p) {
        /* Tested before the multiplication, which could wrap: value * base + d fits exactly when
           value <= (max - d) / base. The loop still runs on after an overflow, so that end passes
           the whole number. */
        if (value > ((unsigned long)-1 - (unsigned long)d) / (unsigned long)base) overflow = 1;
        value = value * (unsigned long)base + (unsigned long)d;
    }
    if (end) *end = (char*)(p == first ? text : p);
    if (overflow) {
        errno = ERANGE;
        return (unsigned long)-1;
    }
    return negative ? 0 - value : value;
}

long strtol(const char* text, char** end, int base) {
    const char* p = text;
    while (isspace((unsigned char)*p)) ++p;
    int negative = *p == '-';
    unsigned long magnitude = strtoul(p + (*p == '-' || *p == '+'), end, base);
    /* strtoul reports "no digits" by handing back its own start, which lies after the spaces and
       sign; this turns that into the caller's start. */
    if (end && *end == p + (*p == '-' || *p == '+')) *end = (char*)text;
    /* A negative number may be one larger in magnitude, which is what LONG_MIN needs. */
    unsigned long limit = negative ? (unsigned long)LONG_MAX + 1 : (unsigned long)LONG_MAX;
    if (magnitude > limit) {
        errno = ERANGE;
        magnitude = limit;
    }
    return negative ? (long)(0 - magnitude) : (long)magnitude;
}

/* Powers up to 10^10 are exact in single precision but negative powers are not, so negative
   exponents divide. Exponent 23 multiplies by 1e10 twice, then by 1e3. */
static float scale_by_ten(float value, int exponent) {
    static const float powers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    while (exponent > 10) value *= powers[10], exponent -= 10;
    while (exponent < -10) value /= powers[10], exponent += 10;
    return exponent >= 0 ? value * powers[exponent] : value / powers[-exponent];
}

float strtof(const char* text, char** end) {
    const char* p = text;
    while (isspace((unsigned char)*p)) ++p;
    int negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    int hex = p[0] == '0' && (p[1] | 32) == 'x';
    if (hex) p += 2;
    unsigned base = hex ? 16 : 10;
    unsigned mantissa = 0;
    int exponent = 0, seen = 0;
    /* The limit is checked before a digit is added, so the mantissa ends at no more than
       999999999, or 0xfffffff in hex, and fits an int for the conversion below. */
    unsigned limit = hex ? 0x1000000u : 100000000u;
    for (int point = 0;; ++p) {
        if (*p == '.' && !point) {
            point = 1;
            continue;
        }
        unsigned d = (unsigned)digit_value((unsigned char)*p);
        if (d >= base) break;
        seen = 1;
        if (mantissa < limit) {
            mantissa = mantissa * base + d;
            /* A digit kept after the point lowers the exponent, and one dropped before the point
               raises it: "12.5" gives mantissa 125 and exponent -1. Digits dropped after the point
               change nothing. */
            if (point) exponent -= hex ? 4 : 1;
        } else if (!point) {
            exponent += hex ? 4 : 1;
        }
    }
    if (!seen) {
        if (end) *end = (char*)text;
        return 0;
    }
    if ((*p | 32) == (hex ? 'p' : 'e')) {
        const char* q = p + 1;
        int exponent_negative = *q == '-';
        if (*q == '-' || *q == '+') ++q;
        /* Without a digit the e is not part of the number: "1e" is 1 and the end stays at the e. */
        if (isdigit((unsigned char)*q)) {
            int e = 0;
            for (; isdigit((unsigned char)*q); ++q)
                if (e < 100000) e = e * 10 + (*q - '0');
            exponent += exponent_negative ? -e : e;
            p = q;
        }
    }
    if (end) *end = (char*)p;
    float value = (float)(int)mantissa;
    /* Outside these bounds a nonzero result overflows or vanishes in single precision anyway, and
       testing first keeps the scaling loops short. */
    if (mantissa && exponent > (hex ? 200 : 60)) value = HUGE_VALF;
    else if (mantissa && exponent < (hex ? -200 : -60)) value = 0;
    else value = hex ? ldexpf(value, exponent) : scale_by_ten(value, exponent);
    return negative ? -value : value;
}
