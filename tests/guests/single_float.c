/* Single-precision arithmetic, comparisons and conversions on ordinary values (no NaN,
 * infinities, denormals or division by zero, where the EE differs from IEEE). Results are
 * printed as integers and raw bits so no double arithmetic is needed. */
#include "tinylibc.h"

static volatile float inputs[] = {0.0f, 1.0f, -1.5f, 3.25f, 100.125f, -0.0625f, 12345.678f, 2.0e-3f};
#define N (int)(sizeof inputs / sizeof inputs[0])

static uint32_t bits(float f) {
    uint32_t u;
    memcpy(&u, &f, sizeof u);
    return u;
}

__attribute__((noinline)) static float poly(float x) { return ((0.5f * x - 1.25f) * x + 3.0f) * x - 0.75f; }
__attribute__((noinline)) static float sqrt_newton(float x) {
    float g = x > 1.0f ? x : 1.0f;
    for (int i = 0; i < 20; ++i) g = 0.5f * (g + x / g);
    return g;
}

int main(void) {
    uint32_t total = 0;
    for (int i = 0; i < N; ++i) {
        float a = inputs[i], b = inputs[(i + 3) % N];
        float s = a + b, d = a - b, p = a * b, q = b != 0.0f ? a / b : 0.0f;
        int lt = a < b, le = a <= b, eq = a == b;
        int truncated = (int)(p * 16.0f);
        float back = (float)truncated;
        float neg = -a;
        float mag = a < 0.0f ? -a : a;
        tprintf("%d: %x %x %x %x %d%d%d %d %x %x %x %x\n", i, bits(s), bits(d), bits(p), bits(q), lt, le, eq,
                truncated, bits(back), bits(neg), bits(mag), bits(poly(a)));
        total = total * 3 + bits(s) + bits(q);
    }
    float r = sqrt_newton(2.0f);
    tprintf("sqrt2 %x %d\n", bits(r), (int)(r * 1000000.0f));
    return (int)(total & 0x7f);
}
