/*
 * Checks the SHA-1 code against known digests and against the sha1sum result for generated data,
 * hashing the data both in one call and in pieces that share one state.
 */
#include "sha1.h"

#include "disc_test_support.h"

namespace {

using namespace disctest;

std::string sha1Of(const std::string& data) {
    bkw::Sha1 sha;
    bkw::sha1Update(sha, data.data(), data.size());
    return bkw::sha1FinalHex(sha);
}

TEST(Sha1, StandardTestVectors) {
    EXPECT_EQ(sha1Of("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(sha1Of(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    EXPECT_EQ(sha1Of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    // A million letters in calls of 1000 bytes, which is 15 blocks of 64 and 40 over, so part of a
    // block is carried between calls.
    bkw::Sha1 sha;
    const std::string thousand(1000, 'a');
    for (int i = 0; i < 1000; ++i) {
        bkw::sha1Update(sha, thousand.data(), thousand.size());
    }
    EXPECT_EQ(bkw::sha1FinalHex(sha), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

// Lengths around the padding boundaries, fed in uneven pieces, against sha1sum.
TEST(Sha1, AgreesWithSha1sumForEveryPaddingCaseAndSplit) {
    ScratchFolder scratch;
    // Padding needs nine bytes: 55 still fit one block, 56 spill into a second.
    for (size_t length : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 128u, 100000u}) {
        const std::string data = randomBytes(length, static_cast<uint32_t>(length));
        writeFile(scratch / "data", data);
        const std::string expected = sha1sumOf(scratch / "data");
        EXPECT_EQ(sha1Of(data), expected) << length;

        bkw::Sha1 pieces;
        // Steps run 1, 4, 13, 40, 24 and stay within 1 to 97.
        for (size_t at = 0, step = 1; at < length; at += step, step = step * 3 % 97 + 1) {
            bkw::sha1Update(pieces, data.data() + at, std::min(step, length - at));
        }
        EXPECT_EQ(bkw::sha1FinalHex(pieces), expected) << length << " in pieces";
    }
}

} // namespace
