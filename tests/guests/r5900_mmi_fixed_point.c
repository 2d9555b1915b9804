/* difftest: r5900
 * Fixed-point maths the way game code writes it with the parallel HI/LO instructions, whose HI
 * and LO are 128 bits wide:
 *  - a Q12 gain stage: PMULTH multiplies eight samples by eight gains, PMFHL.LW and PMFHL.UW
 *    gather the even and the odd products, PSRAW and PINTEH pack them back into halfwords;
 *  - two running 64-bit sums of word products (one per doubleword lane): PMULTW starts them,
 *    PMADDW accumulates in a loop, PMFHL.LW, PMFHI and PMFLO read them back.
 * Built natively, the C beside each block models HI and LO as four words each, as the EE's
 * instruction definitions describe them. */
#include "tinylibc.h"

typedef union {
    uint64_t d[2];
    int32_t w[4];
    uint32_t uw[4];
    int16_t h[8];
} __attribute__((aligned(16))) quad;

#ifdef __mips__
__attribute__((noinline)) static void gain(const quad* samples, const quad* gains, quad* even, quad* odd, quad* rd,
                                           quad* scaled) {
    __asm__ volatile("lq $8, 0(%0)\n\tlq $9, 0(%1)\n\t"
                     "pmulth $10, $8, $9\n\t"
                     "pmfhl.lw $11\n\t"
                     "pmfhl.uw $12\n\t"
                     "sq $10, 0(%4)\n\tsq $11, 0(%2)\n\tsq $12, 0(%3)\n\t"
                     "psraw $11, $11, 12\n\t"
                     "psraw $12, $12, 12\n\t"
                     "pinteh $13, $12, $11\n\t"
                     "sq $13, 0(%5)"
                     : : "r"(samples), "r"(gains), "r"(even), "r"(odd), "r"(rd), "r"(scaled)
                     : "$8", "$9", "$10", "$11", "$12", "$13", "memory", "hi", "lo");
}

/* out: rd of the last PMADDW, PMFHL.LW, PMFHI, PMFLO. The loop's PMADDW stands in the delay
 * slot of its backward branch, as a scheduling compiler would put it. */
__attribute__((noinline)) static void sums(const quad* a, const quad* b, int count, quad* out) {
    __asm__ volatile(".set push\n\t.set noreorder\n\t"
                     "lq $8, 0(%0)\n\tlq $9, 0(%1)\n\t"
                     "pmultw $10, $8, $9\n"
                     "1:\n\t"
                     "addiu %2, %2, -1\n\t"
                     "blez %2, 2f\n\t"
                     "nop\n\t"
                     "addiu %0, %0, 16\n\t"
                     "addiu %1, %1, 16\n\t"
                     "lq $8, 0(%0)\n\tlq $9, 0(%1)\n\t"
                     "b 1b\n\t"
                     "pmaddw $10, $8, $9\n"
                     "2:\n\t"
                     "pmfhl.lw $11\n\t"
                     "pmfhi $12\n\t"
                     "pmflo $13\n\t"
                     "sq $10, 0(%3)\n\tsq $11, 16(%3)\n\tsq $12, 32(%3)\n\tsq $13, 48(%3)\n\t"
                     ".set pop"
                     : "+r"(a), "+r"(b), "+r"(count)
                     : "r"(out)
                     : "$8", "$9", "$10", "$11", "$12", "$13", "memory", "hi", "lo");
}
#else
/* HI and LO as words 0 to 3. */
static uint32_t hi[4], lo[4];

__attribute__((noinline)) static void gain(const quad* samples, const quad* gains, quad* even, quad* odd, quad* rd,
                                           quad* scaled) {
    int32_t p[8];
    for (int i = 0; i < 8; ++i) p[i] = (int32_t)samples->h[i] * gains->h[i];
    /* PMULTH: products 0, 1 to LO words 0, 1; 2, 3 to HI words 0, 1; 4, 5 to LO words 2, 3;
     * 6, 7 to HI words 2, 3; rd takes LO word 0, HI word 0, LO word 2, HI word 2. */
    lo[0] = p[0], lo[1] = p[1], hi[0] = p[2], hi[1] = p[3];
    lo[2] = p[4], lo[3] = p[5], hi[2] = p[6], hi[3] = p[7];
    rd->uw[0] = lo[0], rd->uw[1] = hi[0], rd->uw[2] = lo[2], rd->uw[3] = hi[2];
    /* PMFHL.LW and PMFHL.UW. */
    even->uw[0] = lo[0], even->uw[1] = hi[0], even->uw[2] = lo[2], even->uw[3] = hi[2];
    odd->uw[0] = lo[1], odd->uw[1] = hi[1], odd->uw[2] = lo[3], odd->uw[3] = hi[3];
    /* PSRAW by 12, then PINTEH: even halfwords of rt (the evens) below those of rs (the odds). */
    for (int i = 0; i < 4; ++i) {
        scaled->h[2 * i] = (int16_t)(even->w[i] >> 12);
        scaled->h[2 * i + 1] = (int16_t)(odd->w[i] >> 12);
    }
}

static void setLane(int lane, uint64_t result) {
    lo[2 * lane] = (uint32_t)result;
    lo[2 * lane + 1] = (uint32_t)((int32_t)result >> 31);
    hi[2 * lane] = (uint32_t)(result >> 32);
    hi[2 * lane + 1] = (uint32_t)((int32_t)(result >> 32) >> 31);
}

__attribute__((noinline)) static void sums(const quad* a, const quad* b, int count, quad* out) {
    uint64_t rd[2];
    for (int k = 0; k < count; ++k) {
        for (int lane = 0; lane < 2; ++lane) {
            /* PMULTW, then PMADDW onto the HI:LO word pair of the lane. */
            uint64_t acc = k == 0 ? 0 : ((uint64_t)hi[2 * lane] << 32) | lo[2 * lane];
            rd[lane] = acc + (uint64_t)((int64_t)a[k].w[2 * lane] * b[k].w[2 * lane]);
            setLane(lane, rd[lane]);
        }
    }
    out[0].d[0] = rd[0], out[0].d[1] = rd[1];
    out[1].uw[0] = lo[0], out[1].uw[1] = hi[0], out[1].uw[2] = lo[2], out[1].uw[3] = hi[2];
    for (int i = 0; i < 4; ++i) out[2].uw[i] = hi[i], out[3].uw[i] = lo[i];
}
#endif

static void show(const char* what, int i, const quad* q) { tprintf("%s %d: %016llx%016llx\n", what, i, q->d[1], q->d[0]); }

static const quad samples[] = {
    {.h = {1000, -1000, 32767, -32768, 4096, -4096, 12345, -1}},
    {.h = {-32768, -32768, 32767, 32767, 0, 1, -2, 3}},
    {.h = {0x1234, 0x5678, -0x1234, -0x5678, 7, 700, -7000, 17000}},
};
static const quad gains[] = {
    {.h = {4096, 4096, 2048, 2048, 8192, 8192, -4096, 4096}},
    {.h = {-32768, 32767, -32768, 32767, 5, -5, 16384, -16384}},
    {.h = {1, -1, 3000, -3000, 32767, -32768, 100, 2}},
};

/* Word operands for the sums: words 0 and 2 are the factors, words 1 and 3 are noise that no
 * lane may read. Large factors make the sums cross the word boundary in both directions. */
static const quad left[] = {
    {.w = {0x7fffffff, 0x11111111, -3, 0x22222222}},
    {.w = {0x7fffffff, -1, (int32_t)0x80000000, 5}},
    {.w = {-46341, 0x33333333, 46341, -7}},
    {.w = {123456789, 0, -987654321, 0x44444444}},
    {.w = {1, 0x55555555, (int32_t)0x80000000, 0x66666666}},
};
static const quad right[] = {
    {.w = {0x7fffffff, -1, 0x7fffffff, 9}},
    {.w = {2, 0x77777777, (int32_t)0x80000000, -9}},
    {.w = {46341, 0, -46341, 1}},
    {.w = {-1000, 8, 3, (int32_t)0x88888888}},
    {.w = {-1, 2, 1, 3}},
};

int main(void) {
    uint32_t total = 0;
    for (int i = 0; i < 3; ++i) {
        quad even, odd, rd, scaled;
        gain(&samples[i], &gains[i], &even, &odd, &rd, &scaled);
        show("pmulth rd", i, &rd);
        show("pmfhl.lw", i, &even);
        show("pmfhl.uw", i, &odd);
        show("scaled", i, &scaled);
        total = total * 3 + (uint32_t)scaled.d[0] + (uint32_t)(odd.d[1] >> 5);
    }
    for (int count = 1; count <= 5; ++count) {
        quad out[4];
        sums(left, right, count, out);
        show("pmaddw rd", count, &out[0]);
        show("pmfhl.lw", count, &out[1]);
        show("pmfhi", count, &out[2]);
        show("pmflo", count, &out[3]);
        total = total * 3 + (uint32_t)out[0].d[1];
    }
    return (int)(total & 0x7f);
}
