/* difftest: r5900
 * The VU0 outer-product pair: VOPMULA puts (fs.y*ft.z, fs.z*ft.x, fs.x*ft.y) into ACC and VOPMSUB
 * subtracts the same lane products of its own operands. Given the operands swapped, it subtracts
 * (y.y*x.z, y.z*x.x, y.x*x.y), so the pair gives the cross product x times y.
 * Built natively, the C gives the expected lanes. */
#include "tinylibc.h"

typedef struct {
    float v[4];
} __attribute__((aligned(16))) vec;

static const vec a = {{1.5f, -2.0f, 3.25f, 4.0f}};
static const vec b = {{0.5f, 2.5f, -1.0f, 9.0f}};
static const vec c = {{100.0f, 200.0f, 300.0f, 400.0f}};

__attribute__((noinline)) static void cross(const vec* x, const vec* y, vec* r) {
#ifdef __mips__
    __asm__ volatile("lqc2 $vf1, 0(%0)\n\tlqc2 $vf2, 0(%1)\n\tlqc2 $vf3, 0(%2)\n\t"
                     "vopmula.xyz $ACC, $vf1, $vf2\n\tvopmsub.xyz $vf3, $vf2, $vf1\n\tsqc2 $vf3, 0(%3)"
                     : : "r"(x), "r"(y), "r"(&c), "r"(r) : "memory");
#else
    const float* p = x->v;
    const float* q = y->v;
    *r = c;
    for (int i = 0; i < 3; ++i) r->v[i] = p[(i + 1) % 3] * q[(i + 2) % 3] - p[(i + 2) % 3] * q[(i + 1) % 3];
#endif
}

static uint32_t bits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

int main(void) {
    vec r;
    cross(&a, &b, &r);
    tprintf("cross: %x %x %x %x\n", bits(r.v[0]), bits(r.v[1]), bits(r.v[2]), bits(r.v[3]));
    return 0;
}
