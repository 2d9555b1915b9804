/* difftest: r5900
 * VU0 macro instructions issued from the EE: vector arithmetic with destination masks and
 * broadcasts, the accumulator, conversions, and Q from VDIV and VSQRT (the outer product is in
 * r5900_vu0_outer_product.c).
 * Values stay exact in single precision. Built natively, the C beside each block gives the
 * expected lanes. */
#include "tinylibc.h"

/* LQC2 and SQC2 move whole aligned quadwords, hence the 16-byte alignment. v[0] to v[3] are the
   lanes x, y, z and w. */
typedef struct {
    float v[4];
} __attribute__((aligned(16))) vec;

static const vec a = {{1.5f, -2.0f, 3.25f, 4.0f}};
static const vec b = {{0.5f, 2.5f, -1.0f, 9.0f}};
/* Preloaded into the result register, so lanes outside a destination mask show these values:
   vsub.xz must leave 200 in y and 400 in w. */
static const vec c = {{100.0f, 200.0f, 300.0f, 400.0f}};

/* The order must match names[]; COUNT stays last because it bounds main's loop. */
enum { ADD, SUB_XZ, MUL, MULX, MADD, MAX, MINI, ABS, MOVE_XW, MR32, FTOI0, ITOF0, DIVQ, SQRTQ, COUNT };
static const char* const names[] = {"vadd", "vsub.xz", "vmul", "vmulx", "vmula+vmadd", "vmax", "vmini", "vabs",
                                    "vmove.xw", "vmr32", "vftoi0", "vitof0", "vdiv+vmulq", "vsqrt+vmulq"};

#ifdef __mips__
/* The body finds x in $vf1, y in $vf2 and c in $vf3, and must leave its result in $vf3, which is
   what gets stored. */
#define VU(body) __asm__ volatile("lqc2 $vf1, 0(%0)\n\tlqc2 $vf2, 0(%1)\n\tlqc2 $vf3, 0(%2)\n\t" body "\n\tsqc2 $vf3, 0(%3)" \
                                  : : "r"(x), "r"(y), "r"(&c), "r"(r) : "memory")
__attribute__((noinline)) static void apply(int op, const vec* x, const vec* y, vec* r) {
    switch (op) {
    case ADD: VU("vadd.xyzw $vf3, $vf1, $vf2"); break;
    case SUB_XZ: VU("vsub.xz $vf3, $vf1, $vf2"); break;
    case MUL: VU("vmul.xyzw $vf3, $vf1, $vf2"); break;
    case MULX: VU("vmulx.xyzw $vf3, $vf1, $vf2"); break;
    /* VMULA puts the products into ACC and VMADD adds the same products again, so lane w gives 4 *
       9 * 2 = 72. */
    case MADD: VU("vmula.xyzw $ACC, $vf1, $vf2\n\tvmadd.xyzw $vf3, $vf1, $vf2"); break;
    case MAX: VU("vmax.xyzw $vf3, $vf1, $vf2"); break;
    case MINI: VU("vmini.xyzw $vf3, $vf1, $vf2"); break;
    case ABS: VU("vabs.xyzw $vf3, $vf1"); break;
    case MOVE_XW: VU("vmove.xw $vf3, $vf1"); break;
    case MR32: VU("vmr32.xyzw $vf3, $vf1"); break;
    case FTOI0: VU("vftoi0.xyzw $vf3, $vf1"); break;
    /* VITOF0 expects integer lanes, so the input is first truncated into $vf4; 3.25 comes back as
       3.0. */
    case ITOF0: VU("vftoi0.xyzw $vf4, $vf1\n\tvitof0.xyzw $vf3, $vf4"); break;
    /* VDIV delivers Q some cycles later. Without VWAITQ, the multiply could still read the
       previous Q. */
    case DIVQ: VU("vdiv $Q, $vf1x, $vf2y\n\tvwaitq\n\tvmulq.xyzw $vf3, $vf1, $Q"); break;
    case SQRTQ: VU("vsqrt $Q, $vf2w\n\tvwaitq\n\tvmulq.xyzw $vf3, $vf1, $Q"); break;
    }
}
#else
__attribute__((noinline)) static void apply(int op, const vec* x, const vec* y, vec* r) {
    const float* p = x->v;
    const float* q = y->v;
    vec o = c;
    for (int i = 0; i < 4; ++i) {
        switch (op) {
        case ADD: o.v[i] = p[i] + q[i]; break;
        case SUB_XZ: if (i == 0 || i == 2) o.v[i] = p[i] - q[i]; break;
        case MUL: o.v[i] = p[i] * q[i]; break;
        case MULX: o.v[i] = p[i] * q[0]; break;
        case MADD: o.v[i] = p[i] * q[i] + p[i] * q[i]; break;
        case MAX: o.v[i] = p[i] > q[i] ? p[i] : q[i]; break;
        case MINI: o.v[i] = p[i] < q[i] ? p[i] : q[i]; break;
        case ABS: o.v[i] = p[i] < 0 ? -p[i] : p[i]; break;
        case MOVE_XW: if (i == 0 || i == 3) o.v[i] = p[i]; break;
        /* Each lane takes its right-hand neighbour and w takes x, giving -2, 3.25, 4, 1.5 for a. */
        case MR32: o.v[i] = p[(i + 1) & 3]; break;
        case FTOI0: {
            int32_t t = (int32_t)p[i];
            /* Stores the integer's bits without converting them back, so -2.0 is printed as
               fffffffe. */
            memcpy(&o.v[i], &t, 4);
            break;
        }
        case ITOF0: o.v[i] = (float)(int32_t)p[i]; break;
        case DIVQ: o.v[i] = p[i] * (p[0] / q[1]); break;
        /* The constant holds only while the w lane of y is 9; changing b means changing it too. */
        case SQRTQ: o.v[i] = p[i] * 3.0f; break; /* the square root of 9 */
        }
    }
    *r = o;
}
#endif

static uint32_t bits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

int main(void) {
    uint32_t total = 0;
    for (int op = 0; op < COUNT; ++op) {
        vec r;
        apply(op, &a, &b, &r);
        tprintf("%s: %x %x %x %x\n", names[op], bits(r.v[0]), bits(r.v[1]), bits(r.v[2]), bits(r.v[3]));
        for (int i = 0; i < 4; ++i) total = total * 3 + bits(r.v[i]);
    }
    return (int)(total & 0x7f);
}
