/* Formatted output: vsnprintf and the conversions d i u o x X c s p n % e E f F g G with flags,
 * width, precision and the length modifiers hh h l ll j z t. Floats are converted exactly with
 * integer arithmetic from the bits of the double argument, so a guest and its native build
 * print the same digits whatever their FPUs do. */
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>

typedef unsigned long long u64;

/* length counts the characters produced, stored or not, so it can exceed size and still give the
   full length of the output. */
typedef struct sink {
    char* buffer;
    size_t size;
    size_t length;
} sink;

static void put(sink* s, char c) {
    /* The last byte is kept for the terminator: size 4 stores indexes 0 to 2. Adding to length,
       not subtracting from size, keeps size 0 from wrapping. */
    if (s->length + 1 < s->size) s->buffer[s->length] = c;
    ++s->length;
}

static void put_repeated(sink* s, char c, int count) {
    while (count-- > 0) put(s, c);
}

/* Filled afresh for each directive, since the formatting code clears flags that do not apply. */
typedef struct spec {
    int left, plus, space, alternate, zero;
    int width, precision; /* precision -1: not given */
    char conversion;
} spec;

/* Writes prefix (sign, 0x) then the body padded to the field width. */
static void put_field(sink* s, const spec* f, const char* prefix, const char* body, int body_length,
                      int leading_zeros) {
    int prefix_length = (int)strlen(prefix);
    int total = prefix_length + leading_zeros + body_length;
    int pad = f->width > total ? f->width - total : 0;
    /* Spaces go before the prefix and zeros after it: -42 is "   -42" with %6d and "-00042" with
       %06d. */
    if (!f->left && !f->zero) put_repeated(s, ' ', pad);
    for (const char* p = prefix; *p; ++p) put(s, *p);
    if (!f->left && f->zero) put_repeated(s, '0', pad);
    put_repeated(s, '0', leading_zeros);
    for (int i = 0; i < body_length; ++i) put(s, body[i]);
    if (f->left) put_repeated(s, ' ', pad);
}

/* Digits of an unsigned value in base 8, 10 or 16, without a 64-bit divide when it fits in 32
 * bits (the common case costs no libgcc call). */
static int integer_digits(u64 value, unsigned base, int upper, char* out) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    /* The longest result is 22 octal digits for a full 64-bit value. */
    char reversed[24];
    int n = 0;
    while (value > 0xffffffffull) {
        reversed[n++] = digits[value % base];
        value /= base;
    }
    unsigned small = (unsigned)value;
    /* The body runs at least once, so 0 gives one digit. After the 64-bit loop the value left is
       never 0, so no stray leading zero appears. */
    do {
        reversed[n++] = digits[small % base];
        small /= base;
    } while (small);
    for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

static void format_integer(sink* s, spec* f, u64 magnitude, int negative) {
    char digits[24];
    unsigned base = f->conversion == 'o' ? 8 : (f->conversion == 'x' || f->conversion == 'X' || f->conversion == 'p') ? 16 : 10;
    /* Zero with an explicit precision of 0 prints no digits at all. */
    int n = (magnitude == 0 && f->precision == 0) ? 0 : integer_digits(magnitude, base, f->conversion == 'X', digits);
    const char* prefix = negative ? "-" : f->plus ? "+" : f->space ? " " : "";
    /* With the alternate flag, zero gets no 0x, while p adds it even for a null pointer. */
    if (f->conversion == 'p' || (f->alternate && magnitude && (base == 16)))
        prefix = f->conversion == 'X' ? "0X" : "0x";
    int zeros = f->precision > n ? f->precision - n : 0;
    /* Octal needs one leading zero, added only if precision or the digits have not supplied it.
       The n == 0 case makes %#.0o print "0" for zero. */
    if (f->alternate && base == 8 && zeros == 0 && (n == 0 || digits[0] != '0')) zeros = 1;
    /* An explicit precision overrides the 0 flag: %08.3d of 5 is five spaces and "005". */
    if (f->precision >= 0) f->zero = 0;
    put_field(s, f, prefix, digits, n, zeros);
}

/* An exact decimal expansion of a double: its digits without leading zeros and the power of ten
 * of the first one. Big numbers are limbs of nine decimal digits, least significant first. */
enum { kLimbs = 96, kMaxDigits = kLimbs * 9 };

/* The digits are not terminated; count gives their number, and a count of 0 stands for the value
   zero, whatever exponent holds. */
typedef struct decimal {
    char digits[kMaxDigits + 2];
    int count;
    int exponent; /* value = 0.d1d2... * 10^(exponent + 1) */
} decimal;

/* Multiplies in place and returns the new limb count. Limbs stay below 10^9 and factors below
   2^32, so product and carry fit in 64 bits. */
static int multiply(unsigned* limbs, int used, unsigned factor) {
    u64 carry = 0;
    for (int i = 0; i < used; ++i) {
        u64 product = (u64)limbs[i] * factor + carry;
        carry = product / 1000000000u;
        limbs[i] = (unsigned)(product - carry * 1000000000u);
    }
    /* The widest double, 53 bits times 5^1074, has 767 digits or 86 limbs, so the limit of 96 is
       not reached. */
    while (carry && used < kLimbs) {
        limbs[used++] = (unsigned)(carry % 1000000000u);
        carry /= 1000000000u;
    }
    return used;
}

/* Computes mantissa * 2^binary_exponent exactly. A negative power uses m / 2^k = m * 5^k / 10^k:
   mantissa 1 with exponent -2 becomes 25 with two fraction digits, so exponent is 2 - 2 - 1 = -1,
   which is 0.25. */
static void expand(u64 mantissa, int binary_exponent, decimal* out) {
    unsigned limbs[kLimbs];
    int used = 0;
    while (mantissa) {
        limbs[used++] = (unsigned)(mantissa % 1000000000u);
        mantissa /= 1000000000u;
    }
    int fraction_digits = 0;
    while (binary_exponent > 0) {
        int k = binary_exponent < 16 ? binary_exponent : 16;
        used = multiply(limbs, used, 1u << k);
        binary_exponent -= k;
    }
    while (binary_exponent < 0) {
        /* 5^13 = 1220703125 is the largest power of five that fits in 32 bits. */
        int k = -binary_exponent < 13 ? -binary_exponent : 13;
        binary_exponent += k;
        unsigned five = 1;
        for (int i = 0; i < k; ++i) five *= 5;
        used = multiply(limbs, used, five);
        fraction_digits += k;
    }
    int n = 0;
    for (int i = used - 1; i >= 0; --i) {
        char group[9];
        unsigned v = limbs[i];
        for (int j = 8; j >= 0; --j) {
            group[j] = (char)('0' + v % 10);
            v /= 10;
        }
        /* Zeros are skipped only until the first nonzero digit; later ones belong to the number. */
        for (int j = 0; j < 9; ++j)
            if (n || group[j] != '0') out->digits[n++] = group[j];
    }
    out->count = n;
    out->exponent = n - fraction_digits - 1;
}

/* Keeps the first `keep` significant digits, rounding half to even on the exact value. */
static void round_to(decimal* d, int keep) {
    /* Nothing is cut off here, and digit_at supplies zeros for the places beyond count. */
    if (keep >= d->count) return;
    /* The value is below a tenth of the last place wanted and rounds to zero: 0.0001 with %.2f
       gives keep = -4 + 1 + 2 = -1. */
    if (keep < 0) {
        d->count = 0;
        return;
    }
    int up = d->digits[keep] > '5';
    if (d->digits[keep] == '5') {
        int rest = 0;
        for (int i = keep + 1; i < d->count; ++i) rest |= d->digits[i] != '0';
        /* Any nonzero digit after the 5 means more than half. On an exact tie an odd last digit
           rounds up, so %.0f gives 2 for both 1.5 and 2.5, and 0 for 0.5. */
        up = rest || (keep > 0 && (d->digits[keep - 1] - '0') % 2);
    }
    d->count = keep;
    if (!up) return;
    int i = keep - 1;
    while (i >= 0 && d->digits[i] == '9') d->digits[i--] = '0';
    if (i >= 0) {
        d->digits[i]++;
    } else {
        /* All kept digits were nines and are now zeros, so a leading 1 is inserted: 9.99 kept to
           two digits becomes 100 with exponent 1. With keep 0 this yields the single digit 1. */
        memmove(d->digits + 1, d->digits, (size_t)keep);
        d->digits[0] = '1';
        d->count = keep + 1;
        d->exponent++;
    }
}

/* Indexes before the first digit or past the last read as '0', which gives the callers leading and
   trailing zeros without special cases. */
static char digit_at(const decimal* d, int index) {
    return index >= 0 && index < d->count ? d->digits[index] : '0';
}

/* Body of %e: d.ddd followed by e+XX. */
static int body_exponential(const decimal* d, int precision, int alternate, char upper, char* out) {
    int n = 0;
    out[n++] = digit_at(d, 0);
    if (precision > 0 || alternate) out[n++] = '.';
    for (int i = 1; i <= precision; ++i) out[n++] = digit_at(d, i);
    /* round_to can empty the digits and leave the old exponent behind, so count decides whether it
       is used. */
    int e = d->count ? d->exponent : 0;
    out[n++] = upper ? 'E' : 'e';
    out[n++] = e < 0 ? '-' : '+';
    if (e < 0) e = -e;
    char exp_digits[8];
    int m = integer_digits((u64)e, 10, 0, exp_digits);
    /* The exponent has at least two digits, as in e+05. */
    if (m < 2) out[n++] = '0';
    for (int i = 0; i < m; ++i) out[n++] = exp_digits[i];
    return n;
}

/* Body of %f: the integer digits, then `precision` fraction digits. */
static int body_fixed(const decimal* d, int precision, int alternate, char* out) {
    int n = 0;
    int e = d->count ? d->exponent : 0;
    if (e < 0 || !d->count) {
        out[n++] = '0';
    } else {
        for (int i = 0; i <= e; ++i) out[n++] = digit_at(d, i);
    }
    if (precision > 0 || alternate) out[n++] = '.';
    /* A negative index gives the zeros after the point: for 0.05, e is -2, so i = 1 reads index -1
       as '0' and i = 2 reads the 5. */
    for (int i = 1; i <= precision; ++i) out[n++] = digit_at(d, e + i);
    return n;
}

/* Removes trailing fraction zeros and keeps the exponent part: "1.500e+10" becomes "1.5e+10", and
   "1.000" becomes "1". Returns the new length. */
static int strip_zeros(char* out, int n) {
    int point = -1, exponent_at = n;
    for (int i = 0; i < n; ++i) {
        if (out[i] == '.') point = i;
        if (out[i] == 'e' || out[i] == 'E') exponent_at = i;
    }
    /* Without a point the trailing zeros are integer digits, as in "100", and must stay. */
    if (point < 0) return n;
    int end = exponent_at;
    while (end > point + 1 && out[end - 1] == '0') --end;
    if (end == point + 1) --end;
    memmove(out + end, out + exponent_at, (size_t)(n - exponent_at));
    return end + (n - exponent_at);
}

static void format_float(sink* s, spec* f, u64 bits) {
    /* Both statics are reused by the next float conversion; their contents matter only until
       put_field has copied the body. */
    static char body[kMaxDigits + 400];
    static decimal d;
    int negative = (int)(bits >> 63);
    int biased = (int)((bits >> 52) & 0x7ff);
    u64 mantissa = bits & 0xfffffffffffffull;
    char c = f->conversion;
    int upper = c == 'E' || c == 'F' || c == 'G';
    const char* prefix = negative ? "-" : f->plus ? "+" : f->space ? " " : "";
    if (biased == 0x7ff) {
        /* The sign of a NaN says nothing that two FPUs agree on. */
        const char* text = mantissa ? (upper ? "NAN" : "nan") : (upper ? "INF" : "inf");
        if (mantissa) prefix = f->plus ? "+" : f->space ? " " : "";
        /* Infinities and NaNs are padded with spaces, never zeros. */
        f->zero = 0;
        put_field(s, f, prefix, text, 3, 0);
        return;
    }
    /* Normal numbers have an implied top bit at position 52. Subnormals lack it and share the
       exponent of biased value 1. */
    if (biased) mantissa |= 1ull << 52;
    else biased = 1;
    /* 1075 is the bias 1023 plus the 52 fraction bits, which makes the mantissa an integer: 1.0 is
       2^52 * 2^-52. */
    expand(mantissa, biased - 1075, &d);
    int precision = f->precision < 0 ? 6 : f->precision;
    int n;
    if (c == 'e' || c == 'E') {
        round_to(&d, precision + 1);
        n = body_exponential(&d, precision, f->alternate, upper, body);
    } else if (c == 'f' || c == 'F') {
        /* There are exponent + 1 digits before the point, so 12.345 with %.1f keeps 1 + 1 + 1 = 3
           digits. */
        round_to(&d, d.exponent + 1 + precision);
        n = body_fixed(&d, precision, f->alternate, body);
    } else {
        int significant = precision ? precision : 1;
        round_to(&d, significant);
        /* The style is chosen from the exponent after rounding: 999999.5 with %g rounds to
           1000000, whose exponent 6 is not below 6, and prints as 1e+06. */
        int x = d.count ? d.exponent : 0;
        if (x < significant && x >= -4)
            n = body_fixed(&d, significant - 1 - x, f->alternate, body);
        else
            n = body_exponential(&d, significant - 1, f->alternate, upper, body);
        if (!f->alternate) n = strip_zeros(body, n);
    }
    put_field(s, f, prefix, body, n, 0);
}

/* Takes a pointer so that va_arg advances the caller's own list. */
static u64 double_bits(va_list* args) {
    u64 bits;
#if defined(__mips_single_float)
    /* A double argument travels like a 64-bit integer; reading it as one needs no FPU. */
    bits = va_arg(*args, u64);
#else
    double value = va_arg(*args, double);
    memcpy(&bits, &value, sizeof bits);
#endif
    return bits;
}

/* Copies plain text and parses each directive in the order flags, width, precision, length,
   conversion. All output goes through the sink, so truncation needs no handling in the
   conversions. */
int vsnprintf(char* buffer, size_t size, const char* format, va_list args_in) {
    sink s = {buffer, size, 0};
    va_list args;
    /* The local copy can be passed by address to double_bits; a va_list parameter may have decayed
       from an array type, so its address could have the wrong type. */
    va_copy(args, args_in);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            put(&s, *p);
            continue;
        }
        spec f = {0, 0, 0, 0, 0, 0, -1, 0};
        /* Flags may come in any order and repeat. A leading 0 is taken here, so the width starts
           at a nonzero digit. */
        for (++p;; ++p) {
            if (*p == '-') f.left = 1;
            else if (*p == '+') f.plus = 1;
            else if (*p == ' ') f.space = 1;
            else if (*p == '#') f.alternate = 1;
            else if (*p == '0') f.zero = 1;
            else break;
        }
        if (*p == '*') {
            f.width = va_arg(args, int);
            /* A negative width argument means left alignment in its absolute value. */
            if (f.width < 0) f.left = 1, f.width = -f.width;
            ++p;
        }
        while (*p >= '0' && *p <= '9') f.width = f.width * 10 + (*p++ - '0');
        if (*p == '.') {
            ++p;
            f.precision = 0;
            if (*p == '*') {
                /* A negative argument stays negative, which the formatters treat as no precision
                   given. */
                f.precision = va_arg(args, int);
                ++p;
            }
            while (*p >= '0' && *p <= '9') f.precision = f.precision * 10 + (*p++ - '0');
        }
        int length = 0; /* -2 hh, -1 h, 1 l, 2 ll, 3 size_t/ptrdiff_t */
        /* For a doubled letter the inner ++p skips the first and the outer ++p the second. */
        if (*p == 'h') length = p[1] == 'h' ? (++p, -2) : -1, ++p;
        else if (*p == 'l') length = p[1] == 'l' ? (++p, 2) : 1, ++p;
        else if (*p == 'j') length = 2, ++p;
        else if (*p == 'z' || *p == 't') length = 3, ++p;
        if (f.left) f.zero = 0;
        f.conversion = *p;
        switch (*p) {
        case 'd':
        case 'i': {
            /* The type read must match what the caller passed. char and short arrive promoted to
               int, so they are narrowed afterwards: 300 with %hhd prints 44. */
            long long v = length == 2 ? va_arg(args, long long)
                        : length == 1 ? va_arg(args, long)
                        : length == 3 ? (long long)va_arg(args, ptrdiff_t)
                                      : va_arg(args, int);
            if (length == -1) v = (short)v;
            if (length == -2) v = (signed char)v;
            /* Negating as unsigned gives the right magnitude even for the most negative value,
               whose signed negation would overflow. */
            format_integer(&s, &f, v < 0 ? 0 - (u64)v : (u64)v, v < 0);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X': {
            u64 v = length == 2 ? va_arg(args, unsigned long long)
                  : length == 1 ? va_arg(args, unsigned long)
                  : length == 3 ? (u64)va_arg(args, size_t)
                                : va_arg(args, unsigned);
            if (length == -1) v = (unsigned short)v;
            if (length == -2) v = (unsigned char)v;
            f.plus = f.space = 0;
            format_integer(&s, &f, v, 0);
            break;
        }
        case 'p':
            f.plus = f.space = 0;
            format_integer(&s, &f, (u64)(size_t)va_arg(args, void*), 0);
            break;
        case 'c': {
            char c = (char)va_arg(args, int);
            f.zero = 0;
            /* The explicit length of 1 lets a zero character be written too. */
            put_field(&s, &f, "", &c, 1, 0);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text) text = "(null)";
            int n = 0;
            while (text[n] && (f.precision < 0 || n < f.precision)) ++n;
            f.zero = 0;
            put_field(&s, &f, "", text, n, 0);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
            format_float(&s, &f, double_bits(&args));
            break;
        case 'n':
            *va_arg(args, int*) = (int)s.length;
            break;
        case '%': put(&s, '%'); break;
        default:
            /* Unknown conversions are copied, so that a mistake shows in the output. */
            put(&s, '%');
            if (*p) put(&s, *p);
            break;
        }
        /* The format ended inside a directive; stopping here keeps the loop's ++p from stepping
           past the terminator. */
        if (!*p) break;
    }
    va_end(args);
    /* Truncated output ends at the last byte: length 9 in size 5 sets buffer[4]. With size 0 the
       buffer is untouched and may be null. */
    if (size) buffer[s.length < size ? s.length : size - 1] = 0;
    return (int)s.length;
}

int snprintf(char* buffer, size_t size, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, size, format, args);
    va_end(args);
    return n;
}

int sprintf(char* buffer, const char* format, ...) {
    va_list args;
    va_start(args, format);
    /* No size is known, so half the size_t range stands in as a limit; the caller must provide
       enough room. */
    int n = vsnprintf(buffer, (size_t)-1 >> 1, format, args);
    va_end(args);
    return n;
}
