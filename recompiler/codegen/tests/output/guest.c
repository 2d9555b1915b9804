/* A small guest for the output writer's end-to-end tests: loops, a jump table, calls, 64-bit and
 * float arithmetic, one function stubbed and one skipped by the configuration. */
typedef unsigned int size_t;

int g_values[16];

void *memcpy(void *dst, const void *src, size_t n) {
    char *d = dst;
    const char *s = src;
    while (n--) *d++ = *s++;
    return dst;
}

__attribute__((noinline)) int skipme(int x) { return x * 3 + 1; }

__attribute__((noinline)) int loop_sum(int n) {
    int s = 0;
    for (int k = 0; k < n; ++k) s += g_values[k & 15] * k;
    return s;
}

__attribute__((noinline)) int pick(int k) {
    switch (k & 7) {
    case 0: return 11;
    case 1: return g_values[1] + 7;
    case 2: return k * 5;
    case 3: return k ^ 0x55;
    case 4: return k - 9;
    case 5: return g_values[5] << 2;
    case 6: return 23;
    default: return -1;
    }
}

/* The rerun test builds a second guest that differs from this one in this shift alone. */
#ifndef WIDEN_SHIFT
#define WIDEN_SHIFT 33
#endif

__attribute__((noinline)) long long widen(int a, int b) { return (long long)a * b + ((long long)b << WIDEN_SHIFT); }

__attribute__((noinline)) float scale(float x) { return x * 1.5f + 2.0f; }

__attribute__((noinline)) int combine(int a) {
    int copy[16];
    memcpy(copy, g_values, sizeof copy);
    return loop_sum(a) + pick(a) + (int)widen(a, copy[3]) + (int)scale((float)a) + skipme(a);
}

void _start(void) {
    volatile int r = combine(5);
    (void)r;
    for (;;) {
    }
}
