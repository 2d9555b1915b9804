#ifndef LIBC_SETJMP_H
#define LIBC_SETJMP_H

#if defined(__mips__)
/* s0-s7, gp, sp, fp, ra and the callee-saved float registers f20-f31. */
typedef unsigned int jmp_buf[24];
#else
/* Built natively the host library's setjmp is used; this is larger than its buffer. */
typedef long long jmp_buf[64];
#endif

int setjmp(jmp_buf env) __attribute__((returns_twice));
void longjmp(jmp_buf env, int value) __attribute__((noreturn));

#endif
