#ifndef LIBC_TIME_H
#define LIBC_TIME_H
#include <libc_names.h>

/* A clock that never moves, so that every run of a guest is the same. */
typedef long time_t;
typedef long clock_t;
#define CLOCKS_PER_SEC 1000000l
time_t time(time_t* now) LIBC_NAME(time);
clock_t clock(void) LIBC_NAME(clock);

#endif
