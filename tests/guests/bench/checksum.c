/* CPU-bound: an Adler-32 style checksum and a CRC-32 over a buffer, many passes. */
#include "tinylibc.h"

#ifndef SCALE
#define SCALE 1
#endif

static uint8_t buffer[65536];

int main(void) {
    uint32_t seed = 12345;
    for (int i = 0; i < (int)sizeof buffer; ++i) {
        seed = seed * 1664525u + 1013904223u;
        buffer[i] = (uint8_t)(seed >> 24);
    }
    uint32_t a = 1, b = 0, crc = 0xffffffffu;
    for (int pass = 0; pass < 8 * SCALE; ++pass) {
        for (int i = 0; i < (int)sizeof buffer; ++i) {
            /* Reducing at each step keeps a and b below 65521, so both fit the 16-bit halves of
               the printed word. */
            a = (a + buffer[i]) % 65521u;
            b = (b + a) % 65521u;
            crc ^= buffer[i];
            /* The negated low bit is all ones or zero, so the polynomial is applied without a
               branch. */
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
        }
    }
    tprintf("adler %x crc %x\n", (b << 16) | a, ~crc);
    return 0;
}
