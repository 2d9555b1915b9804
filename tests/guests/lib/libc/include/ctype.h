/*
 * Declares the character tests and case conversions, working on one character at a time. By the C
 * rules the argument is EOF or an unsigned char value, so cast a possibly negative char first.
 */
#ifndef LIBC_CTYPE_H
#define LIBC_CTYPE_H
#include <libc_names.h>

/* The "C" locale only. */
int isalpha(int c) LIBC_NAME(isalpha);
int isdigit(int c) LIBC_NAME(isdigit);
int isalnum(int c) LIBC_NAME(isalnum);
int isspace(int c) LIBC_NAME(isspace);
int isupper(int c) LIBC_NAME(isupper);
int islower(int c) LIBC_NAME(islower);
int isxdigit(int c) LIBC_NAME(isxdigit);
int ispunct(int c) LIBC_NAME(ispunct);
int iscntrl(int c) LIBC_NAME(iscntrl);
int isgraph(int c) LIBC_NAME(isgraph);
int isprint(int c) LIBC_NAME(isprint);
int tolower(int c) LIBC_NAME(tolower);
int toupper(int c) LIBC_NAME(toupper);

#endif
