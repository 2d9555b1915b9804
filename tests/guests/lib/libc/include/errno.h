/*
 * Makes errno one plain global int, not a per-thread value.
 */
#ifndef LIBC_ERRNO_H
#define LIBC_ERRNO_H

extern int libc_errno;
#define errno libc_errno
#define EDOM 33
#define ERANGE 34

#endif
