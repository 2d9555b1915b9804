/*
 * Formats a small subset of printf and writes the result to descriptor 1. tprintf walks the
 * format, has integers turned into digits in a local array, and lets put_field add sign and
 * padding. Every character passes through put into a struct out on tprintf's stack, which flush
 * hands to sys_write when it is full and once more at the end, so no text is held between calls.
 * The memory and string functions work byte by byte and share no state with the formatter.
 */
#include "tinylibc.h"

#include <stdarg.h>

void* memcpy(void* dest, const void* src, size_t count) {
    unsigned char* d = dest;
    const unsigned char* s = src;
    while (count--) *d++ = *s++;
    return dest;
}

void* memset(void* dest, int value, size_t count) {
    unsigned char* d = dest;
    while (count--) *d++ = (unsigned char)value;
    return dest;
}

size_t strlen(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

struct out {
    char buffer[256];
    size_t used;
    /* Counts characters over the whole call for the return value; flush resets only used. */
    int total;
};

static void flush(struct out* o) {
    if (o->used) sys_write(1, o->buffer, o->used);
    o->used = 0;
}

static void put(struct out* o, char c) {
    /* Flushing before the store keeps the index within the 256 bytes, and a full buffer is written
       only once another character arrives. */
    if (o->used == sizeof o->buffer) flush(o);
    o->buffer[o->used++] = c;
    o->total++;
}

/* 64-bit decimal without a 64-bit divide: subtract powers of ten (the R5900 has no DDIVU and
 * the guests link no libgcc). */
static const uint64_t powers_of_ten[20] = {
    10000000000000000000ull, 1000000000000000000ull, 100000000000000000ull, 10000000000000000ull,
    1000000000000000ull, 100000000000000ull, 10000000000000ull, 1000000000000ull, 100000000000ull,
    10000000000ull, 1000000000ull, 100000000ull, 10000000ull, 1000000ull, 100000ull, 10000ull,
    1000ull, 100ull, 10ull, 1ull};

static int decimal_digits(uint64_t value, char* digits) {
    int n = 0;
    for (int i = 0; i < 20; ++i) {
        int d = 0;
        while (value >= powers_of_ten[i]) {
            value -= powers_of_ten[i];
            ++d;
        }
        /* Leading zeros are skipped until a digit has been stored, and the last place is always
           stored so that 0 gives "0". For 305, the tens digit 0 is kept because n is already 1.
           The largest value gives 20 digits. */
        if (d || n || i == 19) digits[n++] = (char)('0' + d);
    }
    return n;
}

static int hex_digits(uint64_t value, char* digits) {
    char reversed[16];
    int n = 0;
    /* The body runs at least once, so zero gives "0"; 64 bits give at most 16 digits, lowest
       first, hence the reversal below. */
    do {
        reversed[n++] = "0123456789abcdef"[value & 15];
        value >>= 4;
    } while (value);
    for (int i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
    return n;
}

static void put_field(struct out* o, const char* digits, int n, int negative, int width, char pad) {
    int length = n + negative;
    /* The sign goes before zero padding but after spaces: -42 in width 5 gives "-0042" or "  -42". */
    if (negative && pad == '0') put(o, '-');
    for (; length < width; ++length) put(o, pad);
    if (negative && pad != '0') put(o, '-');
    for (int i = 0; i < n; ++i) put(o, digits[i]);
}

int tprintf(const char* format, ...) {
    struct out o;
    o.used = 0;
    o.total = 0;
    va_list args;
    va_start(args, format);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            put(&o, *p);
            continue;
        }
        ++p;
        char pad = ' ';
        int width = 0;
        if (*p == '0') {
            pad = '0';
            ++p;
        }
        while (*p >= '0' && *p <= '9') width = width * 10 + (*p++ - '0');
        int wide = 0;
        if (p[0] == 'l' && p[1] == 'l') {
            wide = 1;
            p += 2;
        }
        char digits[24];
        switch (*p) {
        case 'd': {
            int64_t v = wide ? va_arg(args, int64_t) : va_arg(args, int);
            int negative = v < 0;
            /* Negating as unsigned gives the most negative value its magnitude of 2^63 without
               signed overflow. */
            uint64_t magnitude = negative ? 0 - (uint64_t)v : (uint64_t)v;
            put_field(&o, digits, decimal_digits(magnitude, digits), negative, width, pad);
            break;
        }
        case 'u': {
            uint64_t v = wide ? va_arg(args, uint64_t) : va_arg(args, unsigned);
            put_field(&o, digits, decimal_digits(v, digits), 0, width, pad);
            break;
        }
        case 'x': {
            uint64_t v = wide ? va_arg(args, uint64_t) : va_arg(args, unsigned);
            put_field(&o, digits, hex_digits(v, digits), 0, width, pad);
            break;
        }
        case 'c': put(&o, (char)va_arg(args, int)); break;
        case 's': {
            const char* s = va_arg(args, const char*);
            while (*s) put(&o, *s++);
            break;
        }
        case '%': put(&o, '%'); break;
        default: put(&o, '?'); break;
        }
        /* A format that ends in a lone % has printed '?' and stands on its terminator; the loop's
           increment would step past it. */
        if (!*p) break;
    }
    va_end(args);
    flush(&o);
    return o.total;
}
