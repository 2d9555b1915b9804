/*
 * Computes a SHA-1 digest over data that arrives in pieces of any size. Updates feed whole 64-byte
 * blocks to the compression step and keep the tail in the state, so how the data was cut does not
 * change the result. Finishing pads that tail, so no update may follow it on the same state.
 */
#include "sha1.h"

#include <algorithm>
#include <cstring>

namespace bkw {

namespace {

constexpr uint32_t rotateLeft(uint32_t value, int bits) {
    // `bits` must lie between 1 and 31, as 0 would shift by the full 32 bits, which is undefined.
    return value << bits | value >> (32 - bits);
}

} // namespace

void sha1Compress(Sha1& sha, const uint8_t* block) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        // Assembled byte by byte, most significant first, so the host's byte order plays no part.
        w[t] = uint32_t{block[4 * t]} << 24 | uint32_t{block[4 * t + 1]} << 16 | uint32_t{block[4 * t + 2]} << 8 |
               uint32_t{block[4 * t + 3]};
    }
    for (int t = 16; t < 80; ++t) {
        w[t] = rotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    uint32_t a = sha.state[0], b = sha.state[1], c = sha.state[2], d = sha.state[3], e = sha.state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t next = rotateLeft(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = rotateLeft(b, 30);
        b = a;
        a = next;
    }
    sha.state[0] += a;
    sha.state[1] += b;
    sha.state[2] += c;
    sha.state[3] += d;
    sha.state[4] += e;
}

void sha1Update(Sha1& sha, const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    sha.totalBytes += length;
    if (sha.blockBytes > 0) {
        // With 36 bytes kept and 50 new ones, 28 fill the block and the other 22 become the next
        // tail.
        const size_t take = std::min<size_t>(length, 64 - sha.blockBytes);
        std::memcpy(sha.block + sha.blockBytes, bytes, take);
        sha.blockBytes += take;
        bytes += take;
        length -= take;
        if (sha.blockBytes < 64) {
            return;
        }
        sha1Compress(sha, sha.block);
        sha.blockBytes = 0;
    }
    // Whole blocks straight from the caller's data; only a tail is kept.
    for (; length >= 64; bytes += 64, length -= 64) {
        sha1Compress(sha, bytes);
    }
    std::memcpy(sha.block, bytes, length);
    sha.blockBytes = length;
}

std::string sha1FinalHex(Sha1& sha) {
    const uint64_t bitLength = sha.totalBytes * 8;
    sha.block[sha.blockBytes++] = 0x80;
    // The last 8 bytes hold the length. A tail of 55 bytes plus the 0x80 just fits; 60 make 61, so
    // that block is filled with zeros and a second one carries the length.
    if (sha.blockBytes > 56) {
        std::memset(sha.block + sha.blockBytes, 0, 64 - sha.blockBytes);
        sha1Compress(sha, sha.block);
        sha.blockBytes = 0;
    }
    std::memset(sha.block + sha.blockBytes, 0, 56 - sha.blockBytes);
    for (int i = 0; i < 8; ++i) {
        sha.block[56 + i] = static_cast<uint8_t>(bitLength >> (56 - 8 * i));
    }
    sha1Compress(sha, sha.block);
    sha.blockBytes = 0;

    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(40);
    for (uint32_t word : sha.state) {
        for (int shift = 28; shift >= 0; shift -= 4) {
            text += digits[(word >> shift) & 0xF];
        }
    }
    return text;
}

} // namespace bkw
