/*
 * Turns a failed check into a call that reports the condition's text and place and does not
 * return.
 */
#ifndef LIBC_ASSERT_H
#define LIBC_ASSERT_H
#include <libc_names.h>

#ifdef NDEBUG
/* The condition is not evaluated in this mode, so it must not carry side effects the program
   needs. */
#define assert(condition) ((void)0)
#else
void assert_failed(const char* condition, const char* file, int line) LIBC_NAME(assert_failed) __attribute__((noreturn));
#define assert(condition) ((condition) ? (void)0 : assert_failed(#condition, __FILE__, __LINE__))
#endif

#endif
