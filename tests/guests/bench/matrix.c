/* CPU-bound: integer matrix products. */
#include "tinylibc.h"

#ifndef SCALE
#define SCALE 1
#endif

#define N 96
static int32_t a[N][N], b[N][N], c[N][N];

int main(void) {
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            /* Entries of a start in -8 to 8, and those of b stay in -6 to 6. */
            a[i][j] = (i * 7 + j * 3) % 17 - 8;
            b[i][j] = (i * 5 + j * 11) % 13 - 6;
        }
    uint32_t check = 0;
    for (int round = 0; round < 4 * SCALE; ++round) {
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) {
                int32_t sum = 0;
                for (int k = 0; k < N; ++k) sum += a[i][k] * b[k][j];
                c[i][j] = sum;
            }
        /* The remainder brings a back to -30 to 30, so a later sum stays within 96 * 30 * 6 =
           17280 and cannot overflow however many rounds run. */
        for (int i = 0; i < N; ++i)
            for (int j = 0; j < N; ++j) a[i][j] = c[i][j] % 31;
        check = check * 131 + (uint32_t)c[round % N][(round * 7) % N];
    }
    tprintf("matrix check %x\n", check);
    return 0;
}
