/* The bundled sample guest: a small freestanding program with the shapes quomp meets in a game
   (calls, loops, a switch, globals in .data and .bss, a table of function pointers and the
   library routines that demo.toml hands to the runtime's handlers). */

typedef unsigned int u32;
typedef unsigned long size_t;

void* memcpy(void* dst, const void* src, size_t n) {
    unsigned char* d = dst;
    const unsigned char* s = src;
    while (n--) *d++ = *s++;
    return dst;
}

size_t strlen(const char* text) {
    size_t n = 0;
    while (text[n]) ++n;
    return n;
}

static const char greeting[] = "Brackwen sample guest";
int rounds = 5;     /* .data */
u32 squares[64];    /* .bss */
char copy[32];      /* .bss */

u32 checksum(const char* text, size_t length) {
    u32 hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) hash = (hash ^ (unsigned char)text[i]) * 16777619u;
    return hash;
}

int classify(int n) {
    switch (n) {
    case 0: return 11;
    case 1: return 23;
    case 2: return 37;
    case 3: return 41;
    case 4: return 59;
    case 5: return 67;
    default: return -1;
    }
}

static int twice(int x) { return 2 * x; }
static int square(int x) { return x * x; }
static int negate(int x) { return -x; }
int (*const operations[])(int) = {twice, square, negate};

long long widen(int a, int b) { return (long long)a * (long long)b; }

int main(void) {
    for (u32 i = 0; i < 64; ++i) squares[i] = i * i;
    memcpy(copy, greeting, strlen(greeting) + 1);
    int total = 0;
    for (int r = 0; r < rounds; ++r) total += operations[r % 3](classify(r));
    return (int)(checksum(copy, strlen(copy)) ^ (u32)total ^ (u32)widen(total, rounds));
}

void __start(void) {
    int status = main();
    for (;;) {
        /* Ends the program the way a Linux guest does: exit(status). */
        register int a0 __asm__("$4") = status;
        register int v0 __asm__("$2") = 4001;
        __asm__ volatile("syscall" : : "r"(a0), "r"(v0) : "memory");
    }
}
