/* What a guest asks of its surroundings: errors, the clock, the environment, the locale. The
 * answers are fixed so that every run of a guest is the same. */
#include <assert.h>
#include <errno.h>
#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

void sys_exit(int code) __attribute__((noreturn));

int libc_errno;

void exit(int code) {
    fflush(stdout);
    sys_exit(code);
}

void abort(void) {
    fflush(stdout);
    fputs("abort\n", stderr);
    sys_exit(134);
}

void assert_failed(const char* condition, const char* file, int line) {
    fprintf(stderr, "%s:%d: assertion failed: %s\n", file, line, condition);
    abort();
}

char* getenv(const char* name) { return (void)name, NULL; }
int abs(int value) { return value < 0 ? -value : value; }
long labs(long value) { return value < 0 ? -value : value; }

time_t time(time_t* now) {
    time_t fixed = 1700000000;
    if (now) *now = fixed;
    return fixed;
}

clock_t clock(void) { return 0; }

struct lconv* localeconv(void) {
    static char point[] = ".";
    static struct lconv c = {point};
    return &c;
}

char* strerror(int error) { return (void)error, "error"; }
