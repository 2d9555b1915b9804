/* difftest: r5900
 * The R5900's second HI/LO pair and the instructions around it: MULT1, three-operand MADD,
 * PMFHL in all five forms (HI1 and LO1 are the upper doublewords of HI and LO), PLZCW, and
 * QFSRV after MTSAB. Built natively, the C beside each block gives the expected values. */
#include "tinylibc.h"

/* All four views overlay the same 16 bytes, with w[0] the low word of d[0] on the little-endian
   target. The 16-byte alignment matters because LQ and SQ drop the low four address bits, so a
   misaligned quad would be read and written at the wrong place. */
typedef union {
    uint64_t d[2];
    uint32_t w[4];
    uint16_t h[8];
    uint8_t b[16];
} __attribute__((aligned(16))) quad;

/* Being volatile, the operands are read at run time, so the native products can't be folded into
   constants. */
static volatile int32_t values[] = {3, -7, 0x7fffffff, (int32_t)0x80000000, 46341, -1, 0x12345678};
#define N (int)(sizeof values / sizeof values[0])

/* The order must match forms[] in main, which is indexed by these values, and main's loop runs
   from LW to SH. */
enum { LW, UW, SLW, LH, SH };

#ifdef __mips__
/* MULT fills HI and LO, MULT1 fills HI1 and LO1, and PMFHL gathers all four into $10. One block
   keeps the compiler from placing its own use of HI or LO in between. The form is pasted into the
   mnemonic, so it must be a string literal, hence the switch below. */
#define PMFHL(form)                                                                                          \
    __asm__ volatile("mult %1, %2\n\tmult1 %3, %4\n\tpmfhl." form " $10\n\tsq $10, 0(%0)"                    \
                     : : "r"(r), "r"(x), "r"(y), "r"(p), "r"(q) : "$10", "memory", "hi", "lo")
__attribute__((noinline)) static void pmfhl(int form, int32_t x, int32_t y, int32_t p, int32_t q, quad* r) {
    switch (form) {
    case LW: PMFHL("lw"); break;
    case UW: PMFHL("uw"); break;
    case SLW: PMFHL("slw"); break;
    case LH: PMFHL("lh"); break;
    case SH: PMFHL("sh"); break;
    }
}
__attribute__((noinline)) static int32_t madd(int32_t x, int32_t y, int32_t p, int32_t q, uint32_t* lo, uint32_t* hi) {
    int32_t rd;
    uint32_t l, h;
    /* MULT seeds HI:LO with x * y and MADD adds p * q, copying the low word to rd. All inputs are
       consumed by the time the first output is written, so the outputs need no early-clobber mark;
       an input read after MADD would change that. */
    __asm__ volatile("mult %3, %4\n\tmadd %0, %5, %6\n\tmflo %1\n\tmfhi %2"
                     : "=r"(rd), "=r"(l), "=r"(h) : "r"(x), "r"(y), "r"(p), "r"(q) : "hi", "lo");
    *lo = l, *hi = h;
    return rd;
}
__attribute__((noinline)) static void plzcw(const quad* in, quad* r) {
    __asm__ volatile("lq $8, 0(%0)\n\tplzcw $9, $8\n\tsq $9, 0(%1)" : : "r"(in), "r"(r) : "$8", "$9", "memory");
}
__attribute__((noinline)) static void qfsrv(const quad* hi, const quad* lo, uint32_t bytes, quad* r) {
    __asm__ volatile("lq $8, 0(%0)\n\tlq $9, 0(%1)\n\tmtsab %2, 0\n\tqfsrv $10, $8, $9\n\tsq $10, 0(%3)"
                     : : "r"(hi), "r"(lo), "r"(bytes), "r"(r) : "$8", "$9", "$10", "memory");
}
#else
/* The word is taken as signed before clamping: 0x7ffffffd becomes 32767, while 0xfffffff9 stays
   -7. */
static int16_t sat16(uint32_t w) { int32_t v = (int32_t)w; return (int16_t)(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }
static int64_t sat32(int64_t v) { return v > 0x7fffffff ? 0x7fffffff : v < -0x7fffffffll - 1 ? -0x7fffffffll - 1 : v; }
__attribute__((noinline)) static void pmfhl(int form, int32_t x, int32_t y, int32_t p, int32_t q, quad* r) {
    /* Widening one factor first keeps the full 64-bit product. For i = 0 in main, a = 3 *
       0x7fffffff = 0x17ffffffd, so LO holds 0x7ffffffd and HI holds 1. */
    int64_t a = (int64_t)x * y, b = (int64_t)p * q;
    /* Each of LO, HI, LO1, HI1 holds a sign-extended word: lanes 0 and 1 of LO are LO's doubleword,
     * lanes 2 and 3 are LO1's. */
    uint32_t lo[4] = {(uint32_t)a, (uint32_t)((int32_t)a >> 31), (uint32_t)b, (uint32_t)((int32_t)b >> 31)};
    uint32_t hi[4] = {(uint32_t)(a >> 32), (uint32_t)((int32_t)(a >> 32) >> 31), (uint32_t)(b >> 32), (uint32_t)((int32_t)(b >> 32) >> 31)};
    switch (form) {
    case LW: for (int i = 0; i < 2; ++i) r->w[2 * i] = lo[2 * i], r->w[2 * i + 1] = hi[2 * i]; break;
    /* Takes the upper word of each doubleword, which is just the sign fill: 0 or 0xffffffff. */
    case UW: for (int i = 0; i < 2; ++i) r->w[2 * i] = lo[2 * i + 1], r->w[2 * i + 1] = hi[2 * i + 1]; break;
    /* Rejoins HI and LO into the 64-bit product and clamps it to the signed 32-bit range, so
       0x17ffffffd gives 0x7fffffff. */
    case SLW: for (int i = 0; i < 2; ++i) r->d[i] = (uint64_t)sat32((int64_t)(((uint64_t)hi[2 * i] << 32) | lo[2 * i])); break;
    /* Keeps the low halfword of each word without clamping: LO = 0x7ffffffd gives 0xfffd here, but
       0x7fff under SH. */
    case LH:
        for (int i = 0; i < 2; ++i) {
            r->h[4 * i] = (uint16_t)lo[2 * i], r->h[4 * i + 1] = (uint16_t)lo[2 * i + 1];
            r->h[4 * i + 2] = (uint16_t)hi[2 * i], r->h[4 * i + 3] = (uint16_t)hi[2 * i + 1];
        }
        break;
    case SH:
        for (int i = 0; i < 2; ++i) {
            r->h[4 * i] = (uint16_t)sat16(lo[2 * i]), r->h[4 * i + 1] = (uint16_t)sat16(lo[2 * i + 1]);
            r->h[4 * i + 2] = (uint16_t)sat16(hi[2 * i]), r->h[4 * i + 3] = (uint16_t)sat16(hi[2 * i + 1]);
        }
        break;
    }
}
__attribute__((noinline)) static int32_t madd(int32_t x, int32_t y, int32_t p, int32_t q, uint32_t* lo, uint32_t* hi) {
    int64_t acc = (int64_t)x * y + (int64_t)p * q;
    *lo = (uint32_t)acc, *hi = (uint32_t)(acc >> 32);
    return (int32_t)acc;
}
/* Counts the bits below bit 31 that equal it, leaving out the sign bit itself: 0x0000ffff gives
   15, 0x80000001 gives 0, and both 0 and 0xffffffff give 31. */
static uint32_t leading(uint32_t v) {
    uint32_t n = 0;
    for (int bit = 30; bit >= 0 && ((v >> bit) & 1) == (v >> 31); --bit) ++n;
    return n;
}
/* Writes words 0 and 1 only, so main prints just those two. */
__attribute__((noinline)) static void plzcw(const quad* in, quad* r) {
    r->w[0] = leading(in->w[0]);
    r->w[1] = leading(in->w[1]);
}
__attribute__((noinline)) static void qfsrv(const quad* hi, const quad* lo, uint32_t bytes, quad* r) {
    uint8_t joined[32];
    memcpy(joined, lo->b, 16);
    memcpy(joined + 16, hi->b, 16);
    /* The low operand comes first in joined, so a shift of 5 yields lo bytes 5 to 15 and then hi
       bytes 0 to 4. The mask matches MTSAB's use of the low four bits and keeps the copy inside
       the 32 bytes. */
    memcpy(r->b, joined + (bytes & 15), 16);
}
#endif

static const quad patterns[] = {
    {{0x0000ffff80000001ull, 0x0123456789abcdefull}},
    {{0x00000000ffffffffull, 0xfedcba9876543210ull}},
    {{0x7fffffff00000001ull, 0x8000000012345678ull}},
};

int main(void) {
    static const char* const forms[] = {"lw", "uw", "slw", "lh", "sh"};
    uint32_t total = 0;
    for (int i = 0; i < N; ++i) {
        int32_t x = values[i], y = values[(i + 2) % N], p = values[(i + 4) % N], q = values[(i + 5) % N];
        for (int form = LW; form <= SH; ++form) {
            quad r = {{0, 0}};
            pmfhl(form, x, y, p, q, &r);
            tprintf("pmfhl.%s %d: %016llx%016llx\n", forms[form], i, r.d[1], r.d[0]);
            /* Multiplying by 5 makes the order of results count. Only the PMFHL results feed the
               exit status; the others show in the printed lines alone. */
            total = total * 5 + (uint32_t)r.d[0] + (uint32_t)(r.d[1] >> 7);
        }
        uint32_t lo, hi;
        int32_t rd = madd(x, y, p, q, &lo, &hi);
        tprintf("madd %d: %x lo %x hi %x\n", i, (uint32_t)rd, lo, hi);
    }
    for (int i = 0; i < 3; ++i) {
        quad r = {{0, 0}};
        plzcw(&patterns[i], &r);
        tprintf("plzcw %d: %x %x\n", i, r.w[1], r.w[0]);
        /* Shifts by 0, 5, 10 and 15 bytes, covering both ends of the range. */
        for (uint32_t bytes = 0; bytes < 16; bytes += 5) {
            quad s;
            qfsrv(&patterns[i], &patterns[(i + 1) % 3], bytes, &s);
            tprintf("qfsrv %d by %u: %016llx%016llx\n", i, bytes, s.d[1], s.d[0]);
        }
    }
    return (int)(total & 0x7f);
}
