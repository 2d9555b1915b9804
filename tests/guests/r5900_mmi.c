/* difftest: r5900
 * The R5900's 128-bit multimedia instructions on quadwords loaded and stored with LQ and SQ.
 * Built natively, the C beside each instruction gives its result lane by lane, as the EE's
 * instruction definitions describe it. */
#include "tinylibc.h"

/* One 128-bit value seen as lanes of each width. On a little-endian machine w[0] is the low word
   of d[0]. The alignment is what LQ and SQ need, since they work on 16-byte boundaries. */
typedef union {
    uint64_t d[2];
    int32_t w[4];
    uint32_t uw[4];
    int16_t h[8];
    int8_t b[16];
} __attribute__((aligned(16))) quad;

/* The order must match names below, which main indexes with the same number, and OPERATION_COUNT
   must stay last. */
enum {
    PADDW, PSUBW, PCGTW, PMAXW, PADDH, PSUBH, PCGTH, PMAXH, PADDB, PSUBB, PCGTB, PADDSW, PSUBSW,
    PEXTLW, PPACW, PEXTLH, PPACH, PEXTLB, PPACB, PCEQW, PMINW, PCEQH, PMINH, PCEQB, PADDUW, PSUBUW,
    PEXTUW, PEXTUH, PEXTUB, PSLLVW, PSRLVW, PSRAVW, PINTH, PINTEH, PCPYLD, PAND, PXOR, POR, PNOR,
    PABSW, PABSH, PEXEW, PEXEH, PREVH, PROT3W, PEXCH, PEXCW, PCPYH, PCPYUD, OPERATION_COUNT
};
static const char* const names[] = {
    "paddw", "psubw", "pcgtw", "pmaxw", "paddh", "psubh", "pcgth", "pmaxh", "paddb", "psubb", "pcgtb", "paddsw",
    "psubsw", "pextlw", "ppacw", "pextlh", "ppach", "pextlb", "ppacb", "pceqw", "pminw", "pceqh", "pminh", "pceqb",
    "padduw", "psubuw", "pextuw", "pextuh", "pextub", "psllvw", "psrlvw", "psravw", "pinth", "pinteh", "pcpyld",
    "pand", "pxor", "por", "pnor", "pabsw", "pabsh", "pexew", "pexeh", "prevh", "prot3w", "pexch", "pexcw", "pcpyh", "pcpyud"};

#ifdef __mips__
/* Register form "op rd, a, b"; for the variable shifts the assembler's order is rd, rt, rs. */
#define BINARY(op) __asm__ volatile("lq $8, 0(%0)\n\tlq $9, 0(%1)\n\t" op " $10, $8, $9\n\tsq $10, 0(%2)" \
                                    : : "r"(a), "r"(b), "r"(r) : "$8", "$9", "$10", "memory")
/* The one source is b, as in the C version, and a is not used. The result is stored through a
   pointer the compiler cannot follow, hence the "memory" clobber. */
#define UNARY(op) __asm__ volatile("lq $9, 0(%0)\n\t" op " $10, $9\n\tsq $10, 0(%1)" : : "r"(b), "r"(r) : "$9", "$10", "memory")

__attribute__((noinline)) static void apply(int operation, const quad* a, const quad* b, quad* r) {
    /* Each mnemonic has to be part of the assembly text at compile time, so every operation needs
       a case of its own. */
    switch (operation) {
    case PADDW: BINARY("paddw"); break;
    case PSUBW: BINARY("psubw"); break;
    case PCGTW: BINARY("pcgtw"); break;
    case PMAXW: BINARY("pmaxw"); break;
    case PADDH: BINARY("paddh"); break;
    case PSUBH: BINARY("psubh"); break;
    case PCGTH: BINARY("pcgth"); break;
    case PMAXH: BINARY("pmaxh"); break;
    case PADDB: BINARY("paddb"); break;
    case PSUBB: BINARY("psubb"); break;
    case PCGTB: BINARY("pcgtb"); break;
    case PADDSW: BINARY("paddsw"); break;
    case PSUBSW: BINARY("psubsw"); break;
    case PEXTLW: BINARY("pextlw"); break;
    case PPACW: BINARY("ppacw"); break;
    case PEXTLH: BINARY("pextlh"); break;
    case PPACH: BINARY("ppach"); break;
    case PEXTLB: BINARY("pextlb"); break;
    case PPACB: BINARY("ppacb"); break;
    case PCEQW: BINARY("pceqw"); break;
    case PMINW: BINARY("pminw"); break;
    case PCEQH: BINARY("pceqh"); break;
    case PMINH: BINARY("pminh"); break;
    case PCEQB: BINARY("pceqb"); break;
    case PADDUW: BINARY("padduw"); break;
    case PSUBUW: BINARY("psubuw"); break;
    case PEXTUW: BINARY("pextuw"); break;
    case PEXTUH: BINARY("pextuh"); break;
    case PEXTUB: BINARY("pextub"); break;
    case PSLLVW: BINARY("psllvw"); break;
    case PSRLVW: BINARY("psrlvw"); break;
    case PSRAVW: BINARY("psravw"); break;
    case PINTH: BINARY("pinth"); break;
    case PINTEH: BINARY("pinteh"); break;
    case PCPYLD: BINARY("pcpyld"); break;
    case PAND: BINARY("pand"); break;
    case PXOR: BINARY("pxor"); break;
    case POR: BINARY("por"); break;
    case PNOR: BINARY("pnor"); break;
    case PABSW: UNARY("pabsw"); break;
    case PABSH: UNARY("pabsh"); break;
    case PEXEW: UNARY("pexew"); break;
    case PEXEH: UNARY("pexeh"); break;
    case PREVH: UNARY("prevh"); break;
    case PROT3W: UNARY("prot3w"); break;
    case PEXCH: UNARY("pexch"); break;
    case PEXCW: UNARY("pexcw"); break;
    case PCPYH: UNARY("pcpyh"); break;
    case PCPYUD: BINARY("pcpyud"); break;
    }
}
#else
/* Takes a sum or difference already computed in 64 bits, where it cannot overflow: 0x7fffffff + 1
   comes back as 0x7fffffff. */
static int32_t saturate_word(int64_t v) { return v > 0x7fffffff ? 0x7fffffff : v < -0x7fffffffll - 1 ? (int32_t)0x80000000 : (int32_t)v; }
/* Widens a word result to 64 bits with its sign: 0x80000000 becomes 0xffffffff80000000. */
static int64_t sign_word(uint32_t v) { return (int32_t)v; }

/* a is rs and b is rt, except for the variable shifts, where a is rt (the values) and b is rs. */
__attribute__((noinline)) static void apply(int operation, const quad* a, const quad* b, quad* r) {
    /* Building the result apart from r means that no lane of a or b is overwritten before it has
       been read. */
    quad o;
    memset(&o, 0, sizeof o);
    for (int i = 0; i < 16; ++i) {
        /* The loop counts 16 byte lanes; w and h restrict an operation to the first 4 or 8 steps,
           and doubleword operations test i < 2. */
        const int w = i < 4, h = i < 8;
        switch (operation) {
        /* Adding the unsigned lanes wraps modulo 2^32; the signed view could overflow, which C
           leaves undefined. */
        case PADDW: if (w) o.uw[i] = a->uw[i] + b->uw[i]; break;
        case PSUBW: if (w) o.uw[i] = a->uw[i] - b->uw[i]; break;
        case PCGTW: if (w) o.w[i] = a->w[i] > b->w[i] ? -1 : 0; break;
        case PMAXW: if (w) o.w[i] = a->w[i] > b->w[i] ? a->w[i] : b->w[i]; break;
        case PADDH: if (h) o.h[i] = (int16_t)(a->h[i] + b->h[i]); break;
        case PSUBH: if (h) o.h[i] = (int16_t)(a->h[i] - b->h[i]); break;
        case PCGTH: if (h) o.h[i] = a->h[i] > b->h[i] ? -1 : 0; break;
        case PMAXH: if (h) o.h[i] = a->h[i] > b->h[i] ? a->h[i] : b->h[i]; break;
        case PADDB: o.b[i] = (int8_t)(a->b[i] + b->b[i]); break;
        case PSUBB: o.b[i] = (int8_t)(a->b[i] - b->b[i]); break;
        case PCGTB: o.b[i] = a->b[i] > b->b[i] ? -1 : 0; break;
        case PADDSW: if (w) o.w[i] = saturate_word((int64_t)a->w[i] + b->w[i]); break;
        case PSUBSW: if (w) o.w[i] = saturate_word((int64_t)a->w[i] - b->w[i]); break;
        /* Interleaves the low halves, b first: the words are b0, a0, b1, a1. The halfword and byte
           forms below follow the same pattern. */
        case PEXTLW: if (w) o.w[i] = (i & 1) ? a->w[i / 2] : b->w[i / 2]; break;
        /* Keeps the even-numbered lanes, those of b in the low half: b0, b2, a0, a2. */
        case PPACW: if (w) o.w[i] = i < 2 ? b->w[2 * i] : a->w[2 * (i - 2)]; break;
        case PEXTLH: if (h) o.h[i] = (i & 1) ? a->h[i / 2] : b->h[i / 2]; break;
        case PPACH: if (h) o.h[i] = i < 4 ? b->h[2 * i] : a->h[2 * (i - 4)]; break;
        case PEXTLB: o.b[i] = (i & 1) ? a->b[i / 2] : b->b[i / 2]; break;
        case PPACB: o.b[i] = i < 8 ? b->b[2 * i] : a->b[2 * (i - 8)]; break;
        case PCEQW: if (w) o.w[i] = a->w[i] == b->w[i] ? -1 : 0; break;
        case PMINW: if (w) o.w[i] = a->w[i] < b->w[i] ? a->w[i] : b->w[i]; break;
        case PCEQH: if (h) o.h[i] = a->h[i] == b->h[i] ? -1 : 0; break;
        case PMINH: if (h) o.h[i] = a->h[i] < b->h[i] ? a->h[i] : b->h[i]; break;
        case PCEQB: o.b[i] = a->b[i] == b->b[i] ? -1 : 0; break;
        /* The sum is compared in 64 bits so that a carry out of the word is seen before it is
           lost. */
        case PADDUW: if (w) o.uw[i] = (uint64_t)a->uw[i] + b->uw[i] > 0xffffffffu ? 0xffffffffu : a->uw[i] + b->uw[i]; break;
        case PSUBUW: if (w) o.uw[i] = a->uw[i] > b->uw[i] ? a->uw[i] - b->uw[i] : 0; break;
        /* As PEXTLW but from the high halves: b2, a2, b3, a3. */
        case PEXTUW: if (w) o.w[i] = (i & 1) ? a->w[2 + i / 2] : b->w[2 + i / 2]; break;
        case PEXTUH: if (h) o.h[i] = (i & 1) ? a->h[4 + i / 2] : b->h[4 + i / 2]; break;
        case PEXTUB: o.b[i] = (i & 1) ? a->b[8 + i / 2] : b->b[8 + i / 2]; break;
        /* Only words 0 and 2 are shifted, by their amount modulo 32, and each result is
           sign-extended over its doubleword. With the third and fourth inputs, 0xff01fe02 is
           shifted by 0x21 & 31 = 1, giving 0xfffffffffe03fc04. */
        case PSLLVW: if (i < 2) o.d[i] = (uint64_t)sign_word(a->uw[2 * i] << (b->uw[2 * i] & 31)); break;
        /* The shift brings in zeros, but the word is still sign-extended, which shows when the
           amount is 0 and bit 31 is set. */
        case PSRLVW: if (i < 2) o.d[i] = (uint64_t)sign_word(a->uw[2 * i] >> (b->uw[2 * i] & 31)); break;
        case PSRAVW: if (i < 2) o.d[i] = (uint64_t)(int64_t)(a->w[2 * i] >> (b->uw[2 * i] & 31)); break;
        /* Pairs the low half of b with the high half of a: b0, a4, b1, a5 and so on. */
        case PINTH: if (h) o.h[i] = (i & 1) ? a->h[4 + i / 2] : b->h[i / 2]; break;
        /* Pairs the even halfwords of both: b0, a0, b2, a2 and so on. */
        case PINTEH: if (h) o.h[i] = (i & 1) ? a->h[i - 1] : b->h[i]; break;
        case PCPYLD: if (i < 2) o.d[i] = i ? a->d[0] : b->d[0]; break;
        case PAND: if (i < 2) o.d[i] = a->d[i] & b->d[i]; break;
        case PXOR: if (i < 2) o.d[i] = a->d[i] ^ b->d[i]; break;
        case POR: if (i < 2) o.d[i] = a->d[i] | b->d[i]; break;
        case PNOR: if (i < 2) o.d[i] = ~(a->d[i] | b->d[i]); break;
        /* The most negative word has no positive counterpart, so it is caught before the negation,
           which would overflow, and becomes the largest word. */
        case PABSW: if (w) o.w[i] = b->w[i] == (int32_t)0x80000000 ? 0x7fffffff : (b->w[i] < 0 ? -b->w[i] : b->w[i]); break;
        case PABSH: if (h) o.h[i] = b->h[i] == -32768 ? 32767 : (int16_t)(b->h[i] < 0 ? -b->h[i] : b->h[i]); break;
        case PEXEW: if (w) o.w[i] = b->w[i == 0 ? 2 : i == 2 ? 0 : i]; break;
        /* Swaps halfwords 0 and 2 within each half: lane 4 takes 6 and lane 6 takes 4. */
        case PEXEH: if (h) o.h[i] = b->h[(i & 3) == 0 ? i + 2 : (i & 3) == 2 ? i - 2 : i]; break;
        /* Reverses the four halfwords of each half; i & 4 picks the half, so lane 5 takes 4 + 3 -
           1 = 6. */
        case PREVH: if (h) o.h[i] = b->h[(i & 4) + 3 - (i & 3)]; break;
        /* Rotates the three low words, giving b1, b2, b0, and leaves the top one in place. */
        case PROT3W: if (w) o.w[i] = b->w[i == 0 ? 1 : i == 1 ? 2 : i == 2 ? 0 : 3]; break;
        case PEXCH: if (h) o.h[i] = b->h[(i & 3) == 1 ? i + 1 : (i & 3) == 2 ? i - 1 : i]; break;
        case PEXCW: if (w) o.w[i] = b->w[i == 1 ? 2 : i == 2 ? 1 : i]; break;
        /* i & 4 is 0 or 4, so the lowest halfword of each half fills that half. */
        case PCPYH: if (h) o.h[i] = b->h[i & 4]; break;
        /* The low half comes from a and the high half from b, the reverse of PCPYLD. */
        case PCPYUD: if (i < 2) o.d[i] = i ? b->d[1] : a->d[1]; break;
        }
    }
    *r = o;
}
#endif

/* Each entry lists the low doubleword first. The second has the largest and most negative words
   for the saturating cases, the third does the same for halfwords, and the fourth has small words
   that serve as shift amounts, one of them above 31. */
static const quad inputs[] = {
    {{0x0123456789abcdefull, 0xfedcba9876543210ull}},
    {{0x7fffffff80000000ull, 0x00000001ffffffffull}},
    {{0x8000800080007fffull, 0x00ff7f80ff01fe02ull}},
    {{0x0000001f00000004ull, 0x8000000000000021ull}},
};
#define INPUTS (int)(sizeof inputs / sizeof inputs[0])

int main(void) {
    uint32_t total = 0;
    for (int op = 0; op < OPERATION_COUNT; ++op) {
        for (int i = 0; i < INPUTS; ++i) {
            quad r;
            /* Each input is paired with the next, and the last with the first, so every value
               serves once as a and once as b for each operation. */
            apply(op, &inputs[i], &inputs[(i + 1) % INPUTS], &r);
            /* The high doubleword comes first and both are zero-filled, so the two read as one
               128-bit number. */
            tprintf("%s %d: %016llx%016llx\n", names[op], i, r.d[1], r.d[0]);
            /* Folds the low 32 bits of d[0] and bits 13 to 44 of d[1] into the exit status; the
               multiplication makes the order of results count. */
            total = total * 7 + (uint32_t)r.d[0] + (uint32_t)(r.d[1] >> 13);
        }
    }
    return (int)(total & 0x7f);
}
