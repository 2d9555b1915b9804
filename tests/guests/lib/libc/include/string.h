/*
 * Declares the memory and string routines; those taking a count work on raw bytes or bounded text,
 * and the others depend on a terminating zero.
 */
#ifndef LIBC_STRING_H
#define LIBC_STRING_H
#include <libc_names.h>
#include <stddef.h>

/* The two ranges must not overlap; use memmove when they may. */
void* memcpy(void* dest, const void* src, size_t count) LIBC_NAME(memcpy);
void* memmove(void* dest, const void* src, size_t count) LIBC_NAME(memmove);
void* memset(void* dest, int value, size_t count) LIBC_NAME(memset);
int memcmp(const void* a, const void* b, size_t count) LIBC_NAME(memcmp);
void* memchr(const void* block, int value, size_t count) LIBC_NAME(memchr);
size_t strlen(const char* text) LIBC_NAME(strlen);
int strcmp(const char* a, const char* b) LIBC_NAME(strcmp);
int strncmp(const char* a, const char* b, size_t count) LIBC_NAME(strncmp);
int strcoll(const char* a, const char* b) LIBC_NAME(strcoll);
char* strcpy(char* dest, const char* src) LIBC_NAME(strcpy);
/* Leaves dest without a terminating zero when src has count or more characters, so callers that
   need a string must add one. */
char* strncpy(char* dest, const char* src, size_t count) LIBC_NAME(strncpy);
char* strcat(char* dest, const char* src) LIBC_NAME(strcat);
char* strchr(const char* text, int c) LIBC_NAME(strchr);
char* strrchr(const char* text, int c) LIBC_NAME(strrchr);
char* strstr(const char* text, const char* part) LIBC_NAME(strstr);
size_t strspn(const char* text, const char* accept) LIBC_NAME(strspn);
size_t strcspn(const char* text, const char* reject) LIBC_NAME(strcspn);
char* strpbrk(const char* text, const char* accept) LIBC_NAME(strpbrk);
/* The returned text belongs to the library, so callers must not modify or free it. */
char* strerror(int error) LIBC_NAME(strerror);

#endif
