/*
 * Checks that an error number becomes the system's text with the number behind it, or the number
 * alone when the system has no text.
 */
#include "error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

namespace {

TEST(ErrorText, SystemTextWithItsNumberOrTheNumberAlone) {
    for (int number : {ENOENT, EACCES, ENOSPC, EINTR}) {
        EXPECT_EQ(bkw::systemErrorText(number), std::string(std::strerror(number)) + " (error " +
                                                     std::to_string(number) + ")");
    }
    EXPECT_EQ(bkw::systemErrorText(ENOSPC), "No space left on device (error 28)");
    EXPECT_EQ(bkw::systemErrorText(123456), "error 123456");
    EXPECT_EQ(bkw::systemErrorText(0), "Success (error 0)");
    // The number is printed as unsigned 32-bit, so -1 comes out as 2^32 - 1.
    EXPECT_EQ(bkw::systemErrorText(-1), "error 4294967295");
}

TEST(ErrorText, LastErrorIsTheCallingThreads) {
    errno = EACCES;
    EXPECT_EQ(bkw::lastErrorNumber(), EACCES);
}

} // namespace
