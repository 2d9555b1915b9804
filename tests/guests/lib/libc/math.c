/* Single-precision maths by range reduction and short polynomials. Accurate to a few units in
 * the last place; what matters is that the same operations run on every build of a guest. */
#include <math.h>
#include <string.h>

typedef unsigned int u32;

/* Copying through memcpy reads the representation without breaking the aliasing rules that a
   pointer cast would. */
static u32 bits_of(float x) {
    u32 b;
    memcpy(&b, &x, sizeof b);
    return b;
}

static float from_bits(u32 b) {
    float x;
    memcpy(&x, &b, sizeof x);
    return x;
}

static const float kPi = 3.14159265358979f, kHalfPi = 1.57079632679490f;
/* ln 2 in two parts: the high part has few significant bits, so multiplying it by a small integer
   is exact, and the low part restores the lost precision. */
static const float kLn2Hi = 6.9314575195e-01f, kLn2Lo = 1.4286067653e-06f;

/* Clearing the sign bit also handles negative zero, which a comparison with zero would miss. */
float fabsf(float x) { return from_bits(bits_of(x) & 0x7fffffffu); }

/* From 2^23 upwards a float has no fraction bits, so the value is already whole. Testing this
   first also keeps the int casts in floorf and ceilf within range. */
static int is_integral_or_huge(float x) { return fabsf(x) >= 8388608.0f; }

float floorf(float x) {
    /* Returning zero as it came keeps the sign of negative zero, which the trip through int would
       lose. */
    if (is_integral_or_huge(x) || x == 0) return x;
    float t = (float)(int)x;
    /* The cast truncates towards zero, so only negative fractions need correcting: -2.5 becomes
       -2, which is greater than x, and then -3. */
    return t > x ? t - 1 : t;
}

float ceilf(float x) {
    if (is_integral_or_huge(x) || x == 0) return x;
    float t = (float)(int)x;
    /* The mirror case: 2.5 truncates to 2, which is below x, and becomes 3. */
    return t < x ? t + 1 : t;
}

/* Exact remainder by long division of the mantissas. */
float fmodf(float x, float y) {
    u32 bx = bits_of(x), by = bits_of(y);
    u32 sign = bx & 0x80000000u;
    bx &= 0x7fffffffu;
    by &= 0x7fffffffu;
    /* With the signs cleared, comparing bits orders magnitudes. A zero y, an infinite or NaN x, or
       a NaN y gives NaN; an infinite y passes and returns x on the next line. */
    if (by == 0 || bx >= 0x7f800000u || by > 0x7f800000u) return from_bits(0x7fc00000u);
    if (bx < by) return x;
    int ex = (int)(bx >> 23), ey = (int)(by >> 23);
    u32 mx = ex ? (bx & 0x7fffffu) | 0x800000u : bx;
    u32 my = ey ? (by & 0x7fffffu) | 0x800000u : by;
    /* Denormals have the same scale as exponent 1 but no hidden bit. */
    if (!ex) ex = 1;
    if (!ey) ey = 1;
    for (; ex > ey; --ex) {
        if (mx >= my) mx -= my;
        mx <<= 1;
    }
    if (mx >= my) mx -= my;
    if (mx == 0) return from_bits(sign);
    while (mx < 0x800000u && ex > 1) mx <<= 1, --ex;
    /* For 7 and 2 the mantissas are 0xe00000 and 0x800000; the division leaves 0x400000 at
       exponent 128, which normalises to 0x800000 at 127, or 1.0. The result takes the sign of x. */
    u32 result = mx < 0x800000u ? mx : ((u32)ex << 23) | (mx & 0x7fffffu);
    return from_bits(sign | result);
}

float frexpf(float x, int* exponent) {
    u32 b = bits_of(x);
    int e = (int)((b >> 23) & 0xff);
    *exponent = 0;
    /* Zero, infinity and NaN have no usable fraction, so they come back unchanged with exponent 0. */
    if (e == 0xff || (b & 0x7fffffffu) == 0) return x;
    if (e == 0) {
        x *= 16777216.0f; /* 2^24 lifts a denormal */
        b = bits_of(x);
        e = (int)((b >> 23) & 0xff) - 24;
    }
    *exponent = e - 126;
    /* Exponent field 126 puts the fraction in [0.5, 1): 8.0 has field 130, giving exponent 4 and
       fraction 0.5. */
    return from_bits((b & 0x807fffffu) | (126u << 23));
}

float ldexpf(float x, int exponent) {
    while (exponent > 127) x *= 1.7014118e38f, exponent -= 127;
    while (exponent < -126) x *= 1.1754944e-38f, exponent += 126;
    /* The loops leave exponent in -126..127, so the field is 1..254 and the factor is a normal
       power of two. Multiplying, instead of editing the field of x, lets the result overflow to
       infinity or sink to a denormal. */
    return x * from_bits((u32)(exponent + 127) << 23);
}

float sqrtf(float x) { return __builtin_sqrtf(x); }

float expf(float x) {
    if (x > 88.72f) return HUGE_VALF;
    if (x < -103.9f) return 0;
    /* Rounds to the nearest whole power of two, leaving r within about 0.35 of zero, where the
       short series suffices. For x = 1, k is 1, r is about 0.307, p about 1.359, and doubling
       gives 2.718. */
    int k = (int)(x * 1.44269504f + (x < 0 ? -0.5f : 0.5f));
    float r = (x - (float)k * kLn2Hi) - (float)k * kLn2Lo;
    float p = 1 + r * (1 + r * (0.5f + r * (1.0f / 6 + r * (1.0f / 24 + r * (1.0f / 120 + r * (1.0f / 720))))));
    return ldexpf(p, k);
}

/* log2 of x, split as exponent plus log2 of a mantissa in [sqrt(1/2), sqrt(2)), so that powers
 * of two come out exact. */
static float log2_parts(float x, float* fraction) {
    int e;
    float m = frexpf(x, &e);
    /* frexpf gives 8 as 0.5 with exponent 4; this makes it 1 with exponent 3, so s and the
       fraction are zero and log2 is exactly 3. */
    if (m < 0.70710678f) m *= 2, --e;
    /* ln m equals 2 atanh(s), and s stays within about 0.172 of zero, so few odd terms are needed. */
    float s = (m - 1) / (m + 1), s2 = s * s;
    float ln = 2 * s * (1 + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9)))));
    *fraction = ln * 1.44269504f;
    return (float)e;
}

/* Settles the inputs that have no finite logarithm. When special is set the caller must return the
   result at once; otherwise x is positive and finite, as log2_parts needs. */
static float log_domain(float x, int* special) {
    *special = 1;
    if (x < 0 || x != x) return from_bits(0x7fc00000u);
    if (x == 0) return -HUGE_VALF;
    if (x == HUGE_VALF) return x;
    *special = 0;
    return 0;
}

float log2f(float x) {
    int special;
    float r = log_domain(x, &special);
    if (special) return r;
    float fraction, whole = log2_parts(x, &fraction);
    return whole + fraction;
}

float logf(float x) {
    int special;
    float r = log_domain(x, &special);
    if (special) return r;
    float fraction, whole = log2_parts(x, &fraction);
    /* The small terms are added together first so that their low bits are not lost against the
       large one. */
    return whole * kLn2Hi + (whole * kLn2Lo + fraction * 0.69314718f);
}

float log10f(float x) {
    int special;
    float r = log_domain(x, &special);
    if (special) return r;
    return logf(x) * 0.434294482f;
}

float powf(float x, float y) {
    if (y == 0) return 1;
    /* Small whole exponents use repeated squaring, which also accepts a negative x, for which logf
       has no answer. For y = 5, binary 101, the result collects x and then x^4. */
    if (floorf(y) == y && fabsf(y) <= 1024) {
        float result = 1, base = x;
        int n = (int)fabsf(y);
        for (; n; n >>= 1, base *= base)
            if (n & 1) result *= base;
        return y < 0 ? 1 / result : result;
    }
    if (x < 0) return from_bits(0x7fc00000u);
    if (x == 0) return y > 0 ? 0 : HUGE_VALF;
    return expf(y * logf(x));
}

/* sin and cos of r in [-pi/4, pi/4]. */
static float sin_kernel(float r) {
    float r2 = r * r;
    return r * (1 - r2 * (1.0f / 6 - r2 * (1.0f / 120 - r2 * (1.0f / 5040 - r2 * (1.0f / 362880)))));
}

static float cos_kernel(float r) {
    float r2 = r * r;
    return 1 - r2 * (0.5f - r2 * (1.0f / 24 - r2 * (1.0f / 720 - r2 * (1.0f / 40320))));
}

/* Subtracts the nearest multiple of pi/2, in two steps because 1.5703125 has few bits and its
   product with a moderate k is exact. Masking with 3 also works for negative k: -1 becomes
   quadrant 3, the same angle. */
static float reduce_quarter_turns(float x, int* quadrant) {
    float turns = x * 0.636619772f;
    int k = (int)(turns + (turns < 0 ? -0.5f : 0.5f));
    *quadrant = k & 3;
    return (x - (float)k * 1.5703125f) - (float)k * 4.83826794897e-4f;
}

float sinf(float x) {
    int q;
    float r = reduce_quarter_turns(x, &q);
    /* Each quarter turn swaps sine and cosine, and two of them flip the sign. */
    switch (q) {
    case 0: return sin_kernel(r);
    case 1: return cos_kernel(r);
    case 2: return -sin_kernel(r);
    default: return -cos_kernel(r);
    }
}

float cosf(float x) {
    int q;
    float r = reduce_quarter_turns(x, &q);
    switch (q) {
    case 0: return cos_kernel(r);
    case 1: return -sin_kernel(r);
    case 2: return -cos_kernel(r);
    default: return sin_kernel(r);
    }
}

float tanf(float x) { return sinf(x) / cosf(x); }

float atanf(float x) {
    int negative = x < 0;
    float a = fabsf(x), offset = 0;
    int inverted = a > 1;
    /* Uses atan(a) = pi/2 - atan(1/a) to bring the argument down to at most 1; undone below before
       the sign is restored. */
    if (inverted) a = 1 / a;
    if (a > 0.267949192f) { /* tan(pi/12): shift by pi/6 */
        a = (a * 1.73205081f - 1) / (a + 1.73205081f);
        offset = kPi / 6;
    }
    float a2 = a * a;
    float r = offset + a * (1 - a2 * (1.0f / 3 - a2 * (1.0f / 5 - a2 * (1.0f / 7 - a2 * (1.0f / 9)))));
    if (inverted) r = kHalfPi - r;
    return negative ? -r : r;
}

float atan2f(float y, float x) {
    if (x > 0) return atanf(y / x);
    /* atanf covers only the right half plane, so the left half is shifted by pi: y = -1, x = -1
       gives 0.785 - 3.142 = -2.356. */
    if (x < 0) return y < 0 ? atanf(y / x) - kPi : atanf(y / x) + kPi;
    return y > 0 ? kHalfPi : y < 0 ? -kHalfPi : 0;
}

/* The factored form keeps precision near x = 1 or -1, where 1 - x * x would cancel. */
float asinf(float x) { return atan2f(x, sqrtf((1 - x) * (1 + x))); }
float acosf(float x) { return atan2f(sqrtf((1 - x) * (1 + x)), x); }
