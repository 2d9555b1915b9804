/* Compiler output for the code scan: functions reached by calls, a table of code pointers in
   data, a function whose address is passed as an argument, one stored through a pointer, and a
   run of empty functions (two-word return stubs) of which only the first is called. */
typedef int (*handler)(int);

int table_first(int x) { return x + 1; }
int table_second(int x) { return x * 2; }
int table_third(int x) { return x - 3; }

handler handlers[] = {table_first, table_second, table_third};

int as_argument(int x) { return x ^ 0x55; }
int stored_only(int x) { return x << 2; }

handler saved;

__attribute__((noinline)) int call_with(handler h, int x) { return h(x) + 7; }

__attribute__((noinline)) void keep(handler h) { saved = h; }

__attribute__((noinline)) int dispatch(int which, int x) {
    int total = 0;
    for (int i = 0; i <= which % 3; ++i) total += handlers[i](x);
    return total;
}

__attribute__((noinline)) void stub_called(void) { __asm__ volatile(""); }
void stub_next(void) { __asm__ volatile(""); }
void stub_last(void) { __asm__ volatile(""); }

__attribute__((noinline)) int with_frame(int x) {
    int buffer[8];
    for (int i = 0; i < 8; ++i) buffer[i] = dispatch(i, x);
    return buffer[x & 7] + call_with(as_argument, x);
}

void _start(void) {
    stub_called();
    keep(stored_only);
    volatile int r = with_frame(3) + saved(4);
    (void)r;
    for (;;) {
    }
}
