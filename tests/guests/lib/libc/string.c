/* String and memory functions, byte at a time: the guests' code should be plain to recompile,
 * not fast. */
#include <string.h>

void* memcpy(void* dest, const void* src, size_t count) {
    unsigned char* d = dest;
    const unsigned char* s = src;
    while (count--) *d++ = *s++;
    return dest;
}

void* memmove(void* dest, const void* src, size_t count) {
    unsigned char* d = dest;
    const unsigned char* s = src;
    /* Going forwards when dest lies below src, and backwards otherwise, reads each overlapping
       byte before it is overwritten. With dest = src + 1 and count 3 the order is d[2], d[1],
       d[0]. */
    if (d < s) {
        while (count--) *d++ = *s++;
    } else {
        while (count--) d[count] = s[count];
    }
    return dest;
}

void* memset(void* dest, int value, size_t count) {
    unsigned char* d = dest;
    while (count--) *d++ = (unsigned char)value;
    return dest;
}

int memcmp(const void* a, const void* b, size_t count) {
    const unsigned char* x = a;
    const unsigned char* y = b;
    for (size_t i = 0; i < count; ++i)
        if (x[i] != y[i]) return x[i] - y[i];
    return 0;
}

void* memchr(const void* block, int value, size_t count) {
    const unsigned char* p = block;
    for (size_t i = 0; i < count; ++i)
        if (p[i] == (unsigned char)value) return (void*)(p + i);
    return NULL;
}

size_t strlen(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

int strcmp(const char* a, const char* b) {
    while (*a && *a == *b) ++a, ++b;
    /* The bytes are subtracted as unsigned, so 0x80 and above sort after ASCII even where char is
       signed. */
    return (unsigned char)*a - (unsigned char)*b;
}

int strncmp(const char* a, const char* b, size_t count) {
    for (; count; --count, ++a, ++b) {
        if (*a != *b) return (unsigned char)*a - (unsigned char)*b;
        /* The two bytes are equal here, so a zero ends both strings; going on would read past
           their terminators. */
        if (!*a) break;
    }
    return 0;
}

int strcoll(const char* a, const char* b) { return strcmp(a, b); }

char* strcpy(char* dest, const char* src) {
    char* d = dest;
    while ((*d++ = *src++)) {
    }
    return dest;
}

char* strncpy(char* dest, const char* src, size_t count) {
    size_t i = 0;
    for (; i < count && src[i]; ++i) dest[i] = src[i];
    /* The rest of the field is zeroed: "abc" with count 5 gets two zeros. With count 3 this loop
       does not run and dest is left without a terminator. */
    for (; i < count; ++i) dest[i] = 0;
    return dest;
}

char* strcat(char* dest, const char* src) {
    strcpy(dest + strlen(dest), src);
    return dest;
}

char* strchr(const char* text, int c) {
    for (;; ++text) {
        /* Testing for a match before the terminator lets a search for 0 return the end of the
           string, as strrchr does too. strspn and strcspn therefore check text[n] before they call
           this. */
        if (*text == (char)c) return (char*)text;
        if (!*text) return NULL;
    }
}

char* strrchr(const char* text, int c) {
    const char* found = NULL;
    for (;; ++text) {
        if (*text == (char)c) found = text;
        if (!*text) return (char*)found;
    }
}

char* strstr(const char* text, const char* part) {
    size_t n = strlen(part);
    for (; *text; ++text)
        if (!strncmp(text, part, n)) return (char*)text;
    /* Reached when text is empty or has no match. An empty part matches even an empty text, hence
       the test of n. */
    return n ? NULL : (char*)text;
}

size_t strspn(const char* text, const char* accept) {
    size_t n = 0;
    while (text[n] && strchr(accept, text[n])) ++n;
    return n;
}

size_t strcspn(const char* text, const char* reject) {
    size_t n = 0;
    while (text[n] && !strchr(reject, text[n])) ++n;
    return n;
}

char* strpbrk(const char* text, const char* accept) {
    text += strcspn(text, accept);
    return *text ? (char*)text : NULL;
}
