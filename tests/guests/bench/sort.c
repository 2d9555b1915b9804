/* CPU-bound: quicksort and heap sort of pseudo-random words. */
#include "tinylibc.h"

#ifndef SCALE
#define SCALE 1
#endif

#define COUNT 60000
static uint32_t values[COUNT];

static void quicksort(uint32_t* v, int lo, int hi) {
    while (lo < hi) {
        /* Copied by value, because the swaps can move the pivot element. */
        uint32_t pivot = v[(lo + hi) / 2];
        int i = lo, j = hi;
        while (i <= j) {
            while (v[i] < pivot) ++i;
            while (v[j] > pivot) --j;
            /* Equality matters: when both scans stop on the same element, the swap still moves i
               and j apart and ends the loop. */
            if (i <= j) {
                uint32_t t = v[i];
                v[i++] = v[j];
                v[j--] = t;
            }
        }
        /* Recursing into the smaller part and looping on the larger keeps the depth near log2 of
           the count, about 16 for 60000. */
        if (j - lo < hi - i) {
            quicksort(v, lo, j);
            lo = i;
        } else {
            quicksort(v, i, hi);
            hi = j;
        }
    }
}

static void sift(uint32_t* v, int start, int end) {
    int root = start;
    while (2 * root + 1 <= end) {
        int child = 2 * root + 1;
        if (child + 1 <= end && v[child] < v[child + 1]) ++child;
        if (v[root] >= v[child]) return;
        uint32_t t = v[root];
        v[root] = v[child];
        v[child] = t;
        root = child;
    }
}

static void heapsort(uint32_t* v, int n) {
    /* (n - 2) / 2 is the last node with a child: for n = 6 it is 2, whose left child is 5. */
    for (int start = (n - 2) / 2; start >= 0; --start) sift(v, start, n - 1);
    for (int end = n - 1; end > 0; --end) {
        /* The largest value moves behind the shrinking heap, and sift repairs the root. */
        uint32_t t = v[0];
        v[0] = v[end];
        v[end] = t;
        sift(v, 0, end - 1);
    }
}

int main(void) {
    uint32_t seed = 7, check = 0;
    for (int round = 0; round < 3 * SCALE; ++round) {
        for (int i = 0; i < COUNT; ++i) values[i] = seed = seed * 1103515245u + 12345u;
        if (round & 1) heapsort(values, COUNT);
        else quicksort(values, 0, COUNT - 1);
        for (int i = 1; i < COUNT; ++i)
            if (values[i - 1] > values[i]) return 1;
        check = check * 31 + values[COUNT / 2];
    }
    tprintf("sorted, check %x\n", check);
    return 0;
}
