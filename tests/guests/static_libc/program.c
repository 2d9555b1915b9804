/* A real program of some size for comparing builds of quomp: the C library of the MIPS cross
 * toolchain, linked statically (sorting, number parsing, allocation, formatted output), with
 * debug information for the function discovery. It is recompiled and compared, never run. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int byText(const void* a, const void* b) {
    return strcmp(*(char* const*)a, *(char* const*)b);
}

int main(int argc, char** argv) {
    qsort(argv, (size_t)argc, sizeof *argv, byText);
    long total = 0;
    for (int i = 0; i < argc; ++i) total += strtol(argv[i], NULL, 0) + (long)strlen(argv[i]);
    char* line = malloc(64);
    if (!line) return 1;
    snprintf(line, 64, "%d arguments, total %ld\n", argc, total);
    fputs(line, stdout);
    free(line);
    return (int)(total & 0x7f);
}
