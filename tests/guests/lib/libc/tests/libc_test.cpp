// The guest libc against glibc. The guest library's functions carry the linker names
// "libc_" + name, so both live in this one program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
int libc_vsnprintf(char* buffer, size_t size, const char* format, va_list args);
float libc_strtof(const char* text, char** end);
long libc_strtol(const char* text, char** end, int base);
float libc_sinf(float), libc_cosf(float), libc_tanf(float), libc_expf(float), libc_logf(float);
float libc_log2f(float), libc_log10f(float), libc_powf(float, float), libc_atan2f(float, float);
float libc_asinf(float), libc_acosf(float), libc_sqrtf(float), libc_fmodf(float, float);
float libc_floorf(float), libc_ceilf(float), libc_frexpf(float, int*), libc_ldexpf(float, int);
}

namespace {

std::string guestFormat(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    libc_vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string hostFormat(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Copying the bytes reinterprets the pattern without breaking the aliasing rules.
double fromBits(uint64_t bits) {
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

const char* const kFloatFormats[] = {"%g", "%e", "%f", "%.0f", "%.0e", "%.1g", "%.7g", "%.14g", "%.17g", "%#g",
                                     "%#.0f", "%10.3e", "%-12.4f|", "%+.3g", "% .2f", "%012.3f", "%G", "%E"};

TEST(GuestLibcFormat, FloatsMatchTheHostDigitForDigit) {
    // Exact halves test rounding to even: "%.0f" makes 2.5 into 2 and 9.5 into 10, the latter
    // gaining a digit. The extremes are the smallest subnormal, the smallest normal and the
    // largest double.
    std::vector<double> values = {0.0, -0.0, 1.0, -1.0, 0.1, 1.0 / 3, 2.5, 0.125, 0.5, 1.5, 9.5, 99.5, 99999.5,
                                  1e-5, 1e-4, 123456789.0, 1e15, 1e16, 1e20, 1e300, 5e-324, 2.2250738585072014e-308,
                                  1.7976931348623157e308, 7.5e20, 3.14159265358979, 16777216.0, 0.000123};
    // A fixed seed gives the same values on every run. It must not be zero, since this xorshift
    // would then stay at zero.
    uint64_t state = 88172645463325252ull;
    for (int i = 0; i < 600; ++i) {
        state ^= state << 13, state ^= state >> 7, state ^= state << 17;
        double v = fromBits(state);
        // Random bit patterns cover the whole exponent range but can also be infinities or NaNs,
        // which are dropped here and tested separately below.
        if (std::isfinite(v)) values.push_back(v);
        // Values up to about 1000 are scaled by 2^-30 to 2^29 and narrowed to float, giving
        // ordinary magnitudes that random bits seldom produce.
        values.push_back(static_cast<float>(std::ldexp(static_cast<double>(state % 100000007) / 1e5, i % 60 - 30)));
    }
    for (double v : values)
        for (const char* format : kFloatFormats) {
            // Fixed notation is not compared beyond 1e60. strchr is needed because the f is not
            // the last character of "%-12.4f|".
            if (format[std::strlen(format) - 1] != 'e' && std::fabs(v) > 1e60 && std::strchr(format, 'f')) continue;
            ASSERT_EQ(guestFormat(format, v), hostFormat(format, v)) << format << " of " << hostFormat("%a", v);
        }
}

TEST(GuestLibcFormat, SpecialFloatsAndIntegersMatchTheHost) {
    EXPECT_EQ(guestFormat("%g %f %e %5.1f", INFINITY, -INFINITY, INFINITY, -INFINITY),
              hostFormat("%g %f %e %5.1f", INFINITY, -INFINITY, INFINITY, -INFINITY));
    // The expected text is written out because the host would print a minus sign for the negative
    // NaN.
    EXPECT_EQ(guestFormat("%g|%f", NAN, -NAN), "nan|nan"); // the sign of a NaN is not printed
    struct Row {
        const char* format;
        long long value;
    };
    // The values pass through int at the call. 4000000000 becomes negative there and "%u" reads it
    // back as 4000000000, while "%hhd" cuts 300 to 44 and "%hd" cuts 70000 to 4464.
    const Row rows[] = {{"%d", -42},   {"%5d", 42},     {"%-5d|", 42},  {"%05d", -42},    {"%+d", 7},   {"% d", 7},
                        {"%.3d", 5},   {"%x", 255},     {"%#x", 255},   {"%X", 48879},    {"%o", 8},    {"%#o", 8},
                        {"%u", 4000000000ll}, {"%hhd", 300}, {"%hd", 70000}, {"%c", 'q'}, {"%8.3x", 10}, {"%-#8x|", 10}};
    for (const Row& row : rows)
        EXPECT_EQ(guestFormat(row.format, static_cast<int>(row.value)), hostFormat(row.format, static_cast<int>(row.value)))
            << row.format;
    EXPECT_EQ(guestFormat("%lld %llu %llx", -9223372036854775807ll - 1, 18446744073709551615ull, 0x123456789abcdefull),
              hostFormat("%lld %llu %llx", -9223372036854775807ll - 1, 18446744073709551615ull, 0x123456789abcdefull));
    // Each * takes an int argument of its own: 4 is the width for 7, and 2 the precision for
    // 2.345.
    EXPECT_EQ(guestFormat("%zu %ld %s|%10s|%-6s|%.2s|%%|%*d|%.*f", size_t{12}, -5l, "abc", "right", "left", "cut", 4, 7, 2, 2.345),
              hostFormat("%zu %ld %s|%10s|%-6s|%.2s|%%|%*d|%.*f", size_t{12}, -5l, "abc", "right", "left", "cut", 4, 7, 2, 2.345));
}

TEST(GuestLibcFormat, TruncatesToTheBufferAndAnswersTheFullLength) {
    char small[8];
    auto call = [&](size_t size, const char* format, ...) {
        va_list args;
        va_start(args, format);
        int n = libc_vsnprintf(small, size, format, args);
        va_end(args);
        return n;
    };
    // The full text "abcdef-12345" has 12 characters; the eight bytes hold the first seven and the
    // terminator.
    EXPECT_EQ(call(sizeof small, "%s-%d", "abcdef", 12345), 12);
    EXPECT_STREQ(small, "abcdef-");
    // With size 0 there is no room even for a terminator, so only the returned length is checked.
    EXPECT_EQ(call(0, "%d", 99), 2);
}

TEST(GuestLibcNumbers, ShortDecimalsParseExactlyAndLongOnesClosely) {
    uint32_t state = 2463534242u;
    for (int i = 0; i < 3000; ++i) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        char text[64];
        // Up to seven digits and a power of ten within 10^10 take one rounding: exact.
        std::snprintf(text, sizeof text, "%u.%04ue%d", state % 1000, (state >> 10) % 10000, static_cast<int>(state >> 24) % 17 - 6);
        char *guestEnd, *hostEnd;
        float guest = libc_strtof(text, &guestEnd), host = std::strtof(text, &hostEnd);
        ASSERT_EQ(guest, host) << text;
        ASSERT_EQ(guestEnd, hostEnd) << text;
        // Up to 19 digits stand before the point, more than strtof keeps, so the results may
        // differ by a few units in the last place; the null end pointer is tried as well.
        std::snprintf(text, sizeof text, "%u%u.%u", state, state >> 3, state >> 7);
        guest = libc_strtof(text, nullptr), host = std::strtof(text, nullptr);
        ASSERT_NEAR(guest, host, std::fabs(host) * 3e-7f) << text;
    }
    // These compare the end pointer as much as the value: "1e" must stop before the e, and "x"
    // must consume nothing.
    const char* const texts[] = {"0x1p4", "0x1.8p1", "-0x10", "  42  ", ".5", "5.", "1e", "x", "-0", "+7e-3"};
    for (const char* text : texts) {
        char *guestEnd, *hostEnd;
        EXPECT_EQ(libc_strtof(text, &guestEnd), std::strtof(text, &hostEnd)) << text;
        EXPECT_EQ(guestEnd - text, hostEnd - text) << text;
    }
    // The base changes how much is taken: "  +15z" gives 15 in base 10, but 1 * 1296 + 5 * 36 + 35
    // = 1511 in base 36. The last entry is too large for a 64-bit long.
    const char* const integers[] = {"123", "-0x7f", "0777", "  +15z", "zz", "9223372036854775807", "99999999999999999999"};
    for (const char* text : integers)
        for (int base : {0, 10, 16, 36}) {
            char *guestEnd, *hostEnd;
            EXPECT_EQ(libc_strtol(text, &guestEnd, base), std::strtol(text, &hostEnd, base)) << text << " base " << base;
            EXPECT_EQ(guestEnd, hostEnd) << text << " base " << base;
        }
}

// The unit is the gap from b, the host's result, to the next float above. Equality is tested first
// because the difference of two equal infinities would be a NaN.
float ulpsApart(float a, float b) {
    if (a == b) return 0;
    return std::fabs(a - b) / std::fabs(std::nextafter(b, INFINITY) - b);
}

TEST(GuestLibcMaths, ExactFunctionsAgreeAndTheRestStayWithinAFewUlps) {
    uint32_t state = 123456789u;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits of the state fit a float exactly, so the division is exact and the
        // result stays below 1.
        float unit = static_cast<float>(state >> 8) / 16777216.0f; // [0, 1)
        // x covers -100 to 100. y stays between 0.1 and 7.1, so it can serve as a divisor and as
        // the argument of logarithms, roots and powers.
        float x = (unit - 0.5f) * 200, y = unit * 7 + 0.1f;
        ASSERT_EQ(libc_floorf(x), std::floor(x)) << x;
        ASSERT_EQ(libc_ceilf(x), std::ceil(x)) << x;
        ASSERT_EQ(libc_fmodf(x, y), std::fmod(x, y)) << x << " % " << y;
        ASSERT_EQ(libc_sqrtf(y), std::sqrt(y)) << y;
        int ge, he;
        ASSERT_EQ(libc_frexpf(x, &ge), std::frexp(x, &he)) << x;
        ASSERT_EQ(ge, he) << x;
        ASSERT_EQ(libc_ldexpf(x, i % 40 - 20), std::ldexp(x, i % 40 - 20)) << x;
        // Sine and cosine get an absolute bound, because near their zeros a tiny error already
        // spans many units in the last place.
        EXPECT_LE(std::fabs(libc_sinf(x) - std::sin(x)), 2e-6f) << x;
        EXPECT_LE(std::fabs(libc_cosf(x) - std::cos(x)), 2e-6f) << x;
        EXPECT_LE(ulpsApart(libc_expf(x * 0.4f), std::exp(x * 0.4f)), 4) << x;
        EXPECT_LE(ulpsApart(libc_logf(y * 1e3f), std::log(y * 1e3f)), 4) << y;
        EXPECT_LE(ulpsApart(libc_log2f(y), std::log2(y)), 4) << y;
        EXPECT_LE(ulpsApart(libc_log10f(y * 100), std::log10(y * 100)), 4) << y;
        EXPECT_LE(ulpsApart(libc_powf(y, unit * 6 - 3), std::pow(y, unit * 6 - 3)), 16) << y;
        // Subtracting 3.6 gives the second argument both signs, so all four quadrants are reached.
        EXPECT_LE(std::fabs(libc_atan2f(x, y - 3.6f) - std::atan2(x, y - 3.6f)), 1e-6f) << x << "," << y;
        EXPECT_LE(std::fabs(libc_asinf(unit * 2 - 1) - std::asin(unit * 2 - 1)), 2e-6f) << unit;
        EXPECT_LE(std::fabs(libc_acosf(unit * 2 - 1) - std::acos(unit * 2 - 1)), 2e-6f) << unit;
        // Near its poles the tangent magnifies any small error, so those points are skipped. The
        // bound is relative where the tangent exceeds 1 and absolute below that.
        if (std::fabs(std::cos(x)) > 0.05f) {
            EXPECT_LE(std::fabs(libc_tanf(x) - std::tan(x)), 2e-5f * std::fmax(1.0f, std::fabs(std::tan(x)))) << x;
        }
    }
    // Exact results are required here, and a negative base is tried, which the loop above never
    // passes since y is positive.
    EXPECT_EQ(libc_log2f(8), 3.0f);
    EXPECT_EQ(libc_powf(2, 10), 1024.0f);
    EXPECT_EQ(libc_powf(-2, 3), -8.0f);
    EXPECT_EQ(libc_powf(0.5f, -2), 4.0f);
}

} // namespace
