/* Calls through function pointers (JALR), a table of operations, callbacks and a sort with a
 * comparator. */
#include "tinylibc.h"

typedef int (*binary_op)(int, int);

__attribute__((noinline)) static int add(int a, int b) { return a + b; }
__attribute__((noinline)) static int sub(int a, int b) { return a - b; }
__attribute__((noinline)) static int mul(int a, int b) { return a * b; }
__attribute__((noinline)) static int pick(int a, int b) { return a > b ? a : b; }

/* Volatile elements are reloaded on each use, so the compiler cannot replace the calls through
   them with direct ones. */
static binary_op volatile operations[] = {add, sub, mul, pick};

/* Applies op from left to right and returns start unchanged for an empty array. With the values in
   main, sub from 1 gives 1 - 26 = -25. */
__attribute__((noinline)) static int fold(const int* values, int count, binary_op op, int start) {
    for (int i = 0; i < count; ++i) start = op(start, values[i]);
    return start;
}

/* The sign of the difference gives the order, so the difference must fit in an int, as it does for
   -8 to 12. */
static int ascending(const void* a, const void* b) { return *(const int*)a - *(const int*)b; }
static int descending(const void* a, const void* b) { return *(const int*)b - *(const int*)a; }

__attribute__((noinline)) static void insertion_sort(int* v, int n, int (*compare)(const void*, const void*)) {
    for (int i = 1; i < n; ++i) {
        int x = v[i], j = i - 1;
        /* Stopping at equal elements keeps their order, and testing j first avoids reading v[-1]. */
        while (j >= 0 && compare(&v[j], &x) > 0) {
            v[j + 1] = v[j];
            --j;
        }
        v[j + 1] = x;
    }
}

int main(void) {
    int values[] = {5, -3, 12, 7, 0, 9, -8, 4};
    int n = (int)(sizeof values / sizeof values[0]);
    int total = 0;
    for (int k = 0; k < 4; ++k) {
        int r = fold(values, n, operations[k], k);
        tprintf("fold op%d = %d\n", k, r);
        total += r;
    }
    insertion_sort(values, n, ascending);
    for (int i = 0; i < n; ++i) tprintf("%d ", values[i]);
    tprintf("\n");
    insertion_sort(values, n, descending);
    for (int i = 0; i < n; ++i) tprintf("%d ", values[i]);
    tprintf("\n");
    return total & 0xff;
}
