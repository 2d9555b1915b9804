/*
 * Declares the allocator, program termination, and text-to-number conversion.
 */
#ifndef LIBC_STDLIB_H
#define LIBC_STDLIB_H
#include <libc_names.h>
#include <stddef.h>

#define EXIT_SUCCESS 0
#define EXIT_FAILURE 1

void* malloc(size_t size) LIBC_NAME(malloc);
void* calloc(size_t count, size_t size) LIBC_NAME(calloc);
/* Can move the block when shrinking as well as growing, because a block stays put only while its
   size class is unchanged. On failure it returns NULL and the old block remains valid. */
void* realloc(void* block, size_t size) LIBC_NAME(realloc);
void free(void* block) LIBC_NAME(free);

void abort(void) LIBC_NAME(abort) __attribute__((noreturn));
void exit(int code) LIBC_NAME(exit) __attribute__((noreturn));
char* getenv(const char* name) LIBC_NAME(getenv);
int abs(int value) LIBC_NAME(abs);
long labs(long value) LIBC_NAME(labs);

long strtol(const char* text, char** end, int base) LIBC_NAME(strtol);
unsigned long strtoul(const char* text, char** end, int base) LIBC_NAME(strtoul);
float strtof(const char* text, char** end) LIBC_NAME(strtof);

#endif
