/* Single-precision floating point: arithmetic, compares feeding branches, conversions to and
 * from integers, absolute value and negation, float arguments and results, and floats moved
 * through memory and general registers. Values stay clear of NaN, infinities, denormals and
 * division by zero; results are printed as their bit patterns. The compiler keeps negation,
 * absolute value and the rounding conversions off the FPU, so those stand in inline assembly. */
#include "tinylibc.h"

static volatile float inputs[] = {0.0f, 1.0f, -1.0f, 0.5f, -2.75f, 3.14159f, 1234.5f, -0.001953125f, 65536.0f, 7.0f};
#define COUNT (int)(sizeof inputs / sizeof inputs[0])

static uint32_t bits(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

static float from_bits(uint32_t b) {
    float f;
    memcpy(&f, &b, sizeof f);
    return f;
}

__attribute__((noinline)) static float combine(float a, float b) {
    float r = a + b;
    r = r * 0.75f - a;
    r += a * b;
    if (b != 0.0f) r += a / b;
    return r;
}

__attribute__((noinline)) static uint32_t compare_mask(float a, float b) {
    uint32_t m = 0;
    if (a < b) m |= 1;
    if (a <= b) m |= 2;
    if (a == b) m |= 4;
    if (a > b) m |= 8;
    if (a >= b) m |= 16;
    if (a != b) m |= 32;
    return m;
}

#define FPU_UNARY(name, type, instruction)                                 \
    __attribute__((noinline)) static type name(float a) {                  \
        float r;                                                           \
        __asm__(instruction " %0, %1" : "=f"(r) : "f"(a));                 \
        type out;                                                          \
        memcpy(&out, &r, sizeof out);                                      \
        return out;                                                        \
    }
FPU_UNARY(negate, float, "neg.s")
FPU_UNARY(absolute, float, "abs.s")
FPU_UNARY(round_word, int32_t, "round.w.s")
FPU_UNARY(ceil_word, int32_t, "ceil.w.s")
FPU_UNARY(floor_word, int32_t, "floor.w.s")

__attribute__((noinline)) static float maximum(float a, float b) { return a > b ? a : b; }
__attribute__((noinline)) static float minimum(float a, float b) { return a < b ? a : b; }

/* Horner's rule for 1 + x + x^2/2 + x^3/6 + x^4/24 on small x. */
__attribute__((noinline)) static float exp_poly(float x) {
    static const float c[] = {1.0f / 24.0f, 1.0f / 6.0f, 0.5f, 1.0f, 1.0f};
    float r = 0.0f;
    for (int i = 0; i < 5; ++i) r = r * x + c[i];
    return r;
}

/* Newton's iteration for the square root, stopping when the step no longer shrinks. */
__attribute__((noinline)) static float newton_sqrt(float v, int* steps) {
    float x = v > 1.0f ? v : 1.0f;
    *steps = 0;
    for (int i = 0; i < 40; ++i) {
        float next = 0.5f * (x + v / x);
        ++*steps;
        float step = next > x ? next - x : x - next;
        x = next;
        if (step < 0.0001f) break;
    }
    return x;
}

struct point {
    float x, y, z;
    int32_t id;
};

__attribute__((noinline)) static float dot(const struct point* a, const struct point* b) {
    return a->x * b->x + a->y * b->y + a->z * b->z;
}

__attribute__((noinline)) static void scale(struct point* p, float s) {
    p->x *= s;
    p->y *= s;
    p->z = -p->z * s;
}

int main(void) {
    uint32_t hash = 0;
    for (int i = 0; i < COUNT; ++i) {
        float a = inputs[i];
        for (int j = 0; j < COUNT; ++j) {
            float b = inputs[j];
            uint32_t r = bits(combine(a, b));
            uint32_t m = compare_mask(a, b);
            hash = hash * 31u + r;
            hash = hash * 31u + m;
            hash = hash * 31u + bits(maximum(a, b)) + bits(minimum(a, b));
        }
        float magnitude = a < 0.0f ? -a : a;
        int32_t truncated = (int32_t)(a * 3.5f);
        float back = (float)(truncated * 7 - 3);
        tprintf("%d: |a| %x  -a %x  trunc %d  back %x  exp %x\n", i, bits(magnitude), bits(-a), truncated, bits(back),
                bits(exp_poly(a * 0.25f)));
    }
    tprintf("pairs %x\n", hash);

    static const float halves[] = {2.5f, 3.5f, -2.5f, -0.5f, 0.49f, 7.75f, -7.75f, 100.0f};
    for (int i = 0; i < (int)(sizeof halves / sizeof halves[0]); ++i) {
        float h = halves[i];
        tprintf("%x: neg %x abs %x round %d ceil %d floor %d\n", bits(h), bits(negate(h)), bits(absolute(h)),
                round_word(h), ceil_word(h), floor_word(h));
    }

    for (int v = 1; v <= 100000; v *= 7) {
        int steps;
        float root = newton_sqrt((float)v, &steps);
        tprintf("sqrt(%d) ~ %x after %d steps, as int %d\n", v, bits(root), steps, (int32_t)root);
    }

    struct point p = {1.5f, -2.0f, 0.25f, 1};
    struct point q = {4.0f, 0.5f, -8.0f, 2};
    for (int k = 0; k < 4; ++k) {
        scale(&p, 1.25f);
        tprintf("dot %x  p %x %x %x\n", bits(dot(&p, &q)), bits(p.x), bits(p.y), bits(p.z));
    }

    /* Bits through general registers and back, and integers converted both ways. */
    uint32_t pattern = 0x40490FDBu;
    float pi = from_bits(pattern);
    float sum = 0.0f;
    for (int k = -5; k <= 5; ++k) sum += (float)k * pi;
    tprintf("pi %x  sum %x  int %d\n", bits(pi), bits(sum), (int32_t)(pi * 1000.0f));
    return (int)(hash & 0x7f);
}
