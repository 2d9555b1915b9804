#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace bkw {

// SHA-1 as FIPS 180-4 defines it.
struct Sha1 {
    uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    uint8_t block[64] = {};
    uint64_t blockBytes = 0;
    uint64_t totalBytes = 0;
};

void sha1Compress(Sha1& sha, const uint8_t* block);
void sha1Update(Sha1& sha, const void* data, size_t length);
// Pads, finishes and returns the digest as 40 lower-case hexadecimal digits. The state is used up.
std::string sha1FinalHex(Sha1& sha);

} // namespace bkw
