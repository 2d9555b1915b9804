/* Structure copies and clears (the compiler calls memcpy and memset, which quomp turns into
 * runtime handler stubs), string handling over bytes, halfword arithmetic and char signedness. */
#include "tinylibc.h"

/* The first four members take 18 bytes, so two bytes of padding put weight at offset 20 and the
   size at 24. */
struct point {
    int16_t x, y;
    uint8_t tag;
    char name[13];
    int32_t weight;
};

__attribute__((noinline)) static void fill(struct point* p, int i) {
    /* The initializer zero-fills the rest of name, so writing name[1] still leaves a terminator: i
       = 5 gives "pf", with x 2000 and y -385. */
    struct point local = {(int16_t)(i * 1000 - 3000), (int16_t)(-i * 77), (uint8_t)(200 + i), "p", i * i - 10};
    local.name[1] = (char)('a' + i);
    *p = local;
}

__attribute__((noinline)) static int compare(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    /* Comparing as unsigned char makes the order independent of whether plain char is signed. */
    return (unsigned char)*a - (unsigned char)*b;
}

__attribute__((noinline)) static void reverse(char* s) {
    size_t n = strlen(s);
    /* An empty string skips the loop, so n - 1 never wraps; with an odd length the middle
       character stays put. */
    for (size_t i = 0; i < n / 2; ++i) {
        char t = s[i];
        s[i] = s[n - 1 - i];
        s[n - 1 - i] = t;
    }
}

int main(void) {
    struct point points[6];
    memset(points, 0x5a, sizeof points);
    for (int i = 0; i < 6; ++i) fill(&points[i], i);
    struct point copy[6];
    memcpy(copy, points, sizeof points);
    int32_t total = 0;
    for (int i = 0; i < 6; ++i) {
        int16_t h = (int16_t)(copy[i].x + copy[i].y * 3);
        tprintf("%s %d %d %u %d h=%d\n", copy[i].name, copy[i].x, copy[i].y, copy[i].tag, copy[i].weight, h);
        total += h + copy[i].weight;
    }
    char text[] = "recompiled guest strings";
    reverse(text);
    tprintf("%s len %u cmp %d %d %d\n", text, (unsigned)strlen(text), compare("abc", "abd"), compare("b", "a"),
            compare("same", "same"));
    /* The same byte prints as -16 when sign-extended and 240 when zero-extended. */
    signed char sc = (signed char)0xf0;
    unsigned char uc = 0xf0;
    tprintf("chars %d %u\n", sc, uc);
    return total & 0x7f;
}
