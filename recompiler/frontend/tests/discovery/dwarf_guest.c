/* A guest whose debug information holds the shapes a compiler emits for functions: plain and
   static functions, an inlined function with only an abstract entry, a nested function, an
   out-of-line copy that names its function only through its abstract origin, and a function
   split into a hot and a cold part (its entry gives DW_AT_ranges and no low pc). */
static inline int square(int x) { return x * x; }

__attribute__((noinline)) int outline(int x) { return square(x) + 1; }

static __attribute__((noinline)) int counted(int x) { return x * 3 - 1; }

__attribute__((noinline, cold)) void rare(int* p) { *p = 0; }

__attribute__((noinline)) int split(int x, int* p) {
    if (__builtin_expect(x > 100, 0)) {
        rare(p);
        return square(x) * 3 + p[1];
    }
    return x + 1;
}

int nest(int a) {
    int inner(int b) { return b * a; }
    return inner(a + 1) + inner(a);
}

void _start(void) {
    int v[2] = {0, 0};
    volatile int r = outline(3) + split(4, v) + nest(2) + counted(5);
    (void)r;
    for (;;) {
    }
}
