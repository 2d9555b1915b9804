/* A small freestanding guest: global, static and weak functions, initialised and zeroed data,
   a table of code pointers, calls through it. Fixture for the ELF reader's tests. */
typedef int (*operation)(int, int);

int counter = 3;
int scratch[64];
const char greeting[] = "guest";

int add(int a, int b) { return a + b; }
static int sub(int a, int b) { return a - b; }
__attribute__((weak)) int mul(int a, int b) { return a * b; }

operation operations[] = {add, sub, mul};

__attribute__((noinline)) int apply(int which, int a, int b) {
    scratch[which & 63] = a;
    return operations[which % 3](a, b) + counter;
}

void _start(void) {
    int total = 0;
    for (int i = 0; i < 3; ++i) total += apply(i, i + 1, greeting[i]);
    counter = total;
    for (;;) {
    }
}
