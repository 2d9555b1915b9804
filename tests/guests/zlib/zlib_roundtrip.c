/* zlib as a guest: deflates a generated buffer of a few hundred KiB at two levels, inflates it
 * again and prints the sizes, the checksums and whether the round trip gave back every byte. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "zlib.h"

#ifndef SCALE
/* A build may predefine this to lengthen the run; main does 2 * SCALE rounds, so both levels run
   equally often. */
#define SCALE 1
#endif

/* The packed buffer gets an eighth of the input plus 1024 bytes as headroom, 369664 bytes in all,
   since deflate can enlarge data that doesn't compress. */
enum { kInputSize = 320 * 1024, kPackedCapacity = kInputSize + kInputSize / 8 + 1024 };

static const char* const kWords[] = {"deflate", "inflate", "window", "huffman", "literal", "distance",
                                     "length", "block", "stored", "dynamic", "fixed", "adler",
                                     "checksum", "stream", "buffer", " ", " ", ", ", ".\n"};

/* Text-like input with stretches of noise, so that matches, literals and every block kind occur. */
static void generate(unsigned char* out, size_t size) {
    /* The fixed seed yields the same bytes on each run, so sizes and checksums can be compared
       between builds. */
    unsigned state = 12345;
    size_t n = 0;
    while (n < size) {
        state = state * 1103515245u + 12345u;
        unsigned pick = (state >> 16) & 0x7fff;
        /* A pick divisible by 97 writes up to 200 noise bytes instead of a word. Both inner loops
           also test n, so the last run or word is cut off exactly at size. */
        if (pick % 97 == 0) {
            for (int i = 0; i < 200 && n < size; ++i) {
                state = state * 1103515245u + 12345u;
                out[n++] = (unsigned char)(state >> 24);
            }
            continue;
        }
        const char* word = kWords[pick % (sizeof kWords / sizeof kWords[0])];
        for (; *word && n < size; ++word) out[n++] = (unsigned char)*word;
    }
}

static voidpf allocate(voidpf opaque, uInt items, uInt size) {
    (void)opaque;
    return calloc(items, size);
}

static void release(voidpf opaque, voidpf block) {
    (void)opaque;
    free(block);
}

/* zlib reads zalloc, zfree and opaque during initialization, and inflateInit also looks at next_in
   and avail_in, so everything else must be zero beforehand. */
static z_stream fresh_stream(void) {
    z_stream s;
    memset(&s, 0, sizeof s);
    s.zalloc = allocate;
    s.zfree = release;
    return s;
}

/* Feeds the input in pieces and drains the output in pieces, as a streaming caller would. */
static int compress_at(int level, const unsigned char* in, size_t size, unsigned char* out, size_t capacity,
                       size_t* written) {
    z_stream s = fresh_stream();
    if (deflateInit(&s, level) != Z_OK) return -1;
    s.next_out = out;
    int status = Z_OK;
    size_t offset = 0;
    while (status != Z_STREAM_END) {
        size_t piece = size - offset < 50000 ? size - offset : 50000;
        s.next_in = (Bytef*)in + offset;
        s.avail_in = (uInt)piece;
        offset += piece;
        s.avail_out = (uInt)(capacity - (size_t)(s.next_out - out));
        if (s.avail_out > 65536) s.avail_out = 65536;
        /* Z_FINISH goes with the round that offers the last bytes. If some of them stay unread,
           fewer than 50000 remain, so the next piece reaches the end again and the flush mode
           stays Z_FINISH, as zlib requires. */
        status = deflate(&s, offset == size ? Z_FINISH : Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) break;
        /* Steps back over input that deflate left unread: with offset 100000 and 20000 bytes left,
           the next piece starts at 80000. */
        if (s.avail_in) offset -= s.avail_in;
    }
    *written = s.total_out;
    deflateEnd(&s);
    return status == Z_STREAM_END ? 0 : status;
}

static int decompress(const unsigned char* in, size_t size, unsigned char* out, size_t capacity, size_t* written) {
    z_stream s = fresh_stream();
    if (inflateInit(&s) != Z_OK) return -1;
    s.next_in = (Bytef*)in;
    /* The whole input is handed over once and inflate advances through it; only the output is
       limited, to 30000 bytes a call. */
    s.avail_in = (uInt)size;
    s.next_out = out;
    int status = Z_OK;
    while (status == Z_OK) {
        s.avail_out = (uInt)(capacity - (size_t)(s.next_out - out));
        if (s.avail_out > 30000) s.avail_out = 30000;
        if (!s.avail_out) break;
        status = inflate(&s, Z_NO_FLUSH);
    }
    *written = s.total_out;
    inflateEnd(&s);
    return status == Z_STREAM_END ? 0 : status;
}

int main(void) {
    unsigned char* input = malloc(kInputSize);
    size_t capacity = kPackedCapacity;
    unsigned char* packed = malloc(capacity);
    /* The 16 spare bytes keep avail_out above zero after the last data byte, so decompress can
       still call inflate to read the end of the stream and its checksum. */
    unsigned char* unpacked = malloc(kInputSize + 16);
    if (!input || !packed || !unpacked) return 2;
    generate(input, kInputSize);
    printf("zlib %s input %d bytes adler32 %08lx crc32 %08lx\n", zlibVersion(), kInputSize,
           adler32(1, input, kInputSize), crc32(0, input, kInputSize));
    int failures = 0;
    static const int kLevels[] = {1, 9};
    for (int i = 0; i < 2 * SCALE; ++i) {
        size_t packed_size = 0, unpacked_size = 0;
        int deflated = compress_at(kLevels[i % 2], input, kInputSize, packed, capacity, &packed_size);
        int inflated = decompress(packed, packed_size, unpacked, kInputSize + 16, &unpacked_size);
        /* The size is checked before memcmp, so the contents are compared only when all kInputSize
           bytes were written. */
        int same = deflated == 0 && inflated == 0 && unpacked_size == kInputSize &&
                   memcmp(input, unpacked, kInputSize) == 0;
        failures += !same;
        /* The percentage uses integers only: 100000 packed bytes give 30 and 51, printed as
           30.51%. With a 32-bit size_t, packed_size * 10000 still fits at the full capacity of
           369664, but a much larger kInputSize would overflow it. */
        printf("level %d: deflate %d, %lu bytes (%lu.%02lu%%), adler32 %08lx crc32 %08lx; inflate %d, %lu bytes; "
               "round trip %s\n",
               kLevels[i % 2], deflated, (unsigned long)packed_size, (unsigned long)(packed_size * 100 / kInputSize),
               (unsigned long)(packed_size * 10000 / kInputSize % 100), adler32(1, packed, (uInt)packed_size),
               crc32(0, packed, (uInt)packed_size), inflated, (unsigned long)unpacked_size, same ? "matched" : "DIFFERS");
    }
    /* A damaged stream must be refused, not read past its end. */
    size_t packed_size = 0, unpacked_size = 0;
    compress_at(6, input, 4096, packed, capacity, &packed_size);
    /* Flips four bits in the middle of the packed data. Even if the damaged codes still decode,
       the Adler-32 at the end of the stream is there to catch the changed output. */
    packed[packed_size / 2] ^= 0x55;
    int damaged = decompress(packed, packed_size, unpacked, kInputSize, &unpacked_size);
    /* This result is only printed; it doesn't count towards failures or the exit status. */
    printf("damaged stream: inflate %s\n", damaged == 0 ? "accepted it" : "refused it");
    fflush(stdout);
    return failures;
}
