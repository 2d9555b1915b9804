/* Dense switch statements, which the compiler turns into jump tables read through JR. */
#include "tinylibc.h"

/* The missing label 8 leaves a hole inside the range, which must reach the default just as values
   below 0 or above 9 do. */
__attribute__((noinline)) static int classify(int v) {
    switch (v) {
    case 0: return 11;
    case 1: return 22;
    case 2: return 33 + v;
    case 3: return -4;
    case 4: return 55;
    case 5: return 66;
    case 6: return v * 7;
    case 7: return 88;
    case 9: return 99;
    default: return -1;
    }
}

/* The labels start at 10, so a table index needs that base subtracted first; 16 is the hole that
   gives "other". */
__attribute__((noinline)) static const char* name(unsigned v) {
    switch (v) {
    case 10: return "ten";
    case 11: return "eleven";
    case 12: return "twelve";
    case 13: return "thirteen";
    case 14: return "fourteen";
    case 15: return "fifteen";
    case 17: return "seventeen";
    default: return "other";
    }
}

int main(void) {
    int total = 0;
    /* Runs past both ends of the labels, including negative values. */
    for (int v = -2; v < 12; ++v) {
        int c = classify(v);
        total += c;
        tprintf("classify(%d) = %d\n", v, c);
    }
    for (unsigned v = 8; v < 19; ++v) tprintf("name(%u) = %s\n", v, name(v));
    return total & 0xff;
}
