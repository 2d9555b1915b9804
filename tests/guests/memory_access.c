/* Byte and halfword loads and stores, signed and unsigned, and unaligned words through packed
 * structures (LWL, LWR, SWL, SWR). */
#include "tinylibc.h"

/* Packing puts word at offset 1, half at 5 and other at 7, 11 bytes in all, so the compiler cannot
   assume aligned words. */
struct __attribute__((packed)) record {
    uint8_t tag;
    uint32_t word;
    int16_t half;
    uint32_t other;
};

/* volatile makes each access below a real load, one signed and one unsigned: -128 prints as -128
   and 128. */
static volatile int8_t bytes[] = {0, 1, 127, -128, -1, 0x55};
static volatile int16_t halves[] = {0, 1, 32767, -32768, -1, 0x1234};
static uint8_t raw[64];

__attribute__((noinline)) static uint32_t read_unaligned(const struct record* r) { return r->word + r->other; }
__attribute__((noinline)) static void write_unaligned(struct record* r, uint32_t v) {
    r->word = v;
    /* Since v + ~v is 0xffffffff, the read after the write must print ffffffff at every offset. */
    r->other = ~v;
    r->half = (int16_t)v;
}

int main(void) {
    int32_t total = 0;
    for (int i = 0; i < 6; ++i) {
        int32_t s = bytes[i];
        uint32_t u = (uint8_t)bytes[i];
        int32_t hs = halves[i];
        uint32_t hu = (uint16_t)halves[i];
        tprintf("b %d %u h %d %u\n", s, u, hs, hu);
        total += s + (int32_t)u + hs + (int32_t)hu;
    }
    for (int i = 0; i < 64; ++i) raw[i] = (uint8_t)(i * 37 + 1);
    /* Successive records overlap, so each pass reads bytes that the previous one wrote. The last
       record ends at byte 18. */
    for (int offset = 0; offset < 8; ++offset) {
        struct record* r = (struct record*)(raw + offset);
        uint32_t before = read_unaligned(r);
        write_unaligned(r, before ^ 0xa5a5a5a5u);
        tprintf("offset %d: %x -> %x half %d\n", offset, before, read_unaligned(r), r->half);
    }
    uint32_t check = 0;
    /* Multiplying by 7 makes the result depend on where each byte lies, not only on its value. */
    for (int i = 0; i < 64; ++i) check = check * 7 + raw[i];
    volatile uint16_t* h = (volatile uint16_t*)raw;
    h[3] = 0xbeef;
    volatile uint8_t* b = raw;
    b[9] = 0xc3;
    tprintf("check %x h %x b %x %x\n", check, h[3], b[9], b[8]);
    return total & 0xff;
}
