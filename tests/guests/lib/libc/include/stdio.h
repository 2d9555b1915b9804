/*
 * Declares formatted and raw output plus the usual file calls. Formatted output is built in memory
 * by vsnprintf and then passed to fwrite, where standard output is buffered. The opening and
 * reading calls exist so that ordinary code links, but they report failure or end of file.
 */
#ifndef LIBC_STDIO_H
#define LIBC_STDIO_H
#include <libc_names.h>
#include <stdarg.h>
#include <stddef.h>

/* Only the standard streams exist; files cannot be opened. */
typedef struct libc_file FILE;
extern FILE libc_stdin, libc_stdout, libc_stderr;
#define stdin (&libc_stdin)
#define stdout (&libc_stdout)
#define stderr (&libc_stderr)
#define EOF (-1)
/* Also the size of the buffer inside each stream object, so changing it changes their memory use. */
#define BUFSIZ 512

/* Returns the full length the text needs even when cut short; vfprintf relies on this to size its
   second attempt. */
int vsnprintf(char* buffer, size_t size, const char* format, va_list args) LIBC_NAME(vsnprintf);
/* The attribute lets the compiler check the arguments from the fourth on against the format. */
int snprintf(char* buffer, size_t size, const char* format, ...) LIBC_NAME(snprintf) __attribute__((format(printf, 3, 4)));
int sprintf(char* buffer, const char* format, ...) LIBC_NAME(sprintf) __attribute__((format(printf, 2, 3)));
int vfprintf(FILE* stream, const char* format, va_list args) LIBC_NAME(vfprintf);
int fprintf(FILE* stream, const char* format, ...) LIBC_NAME(fprintf) __attribute__((format(printf, 2, 3)));
int printf(const char* format, ...) LIBC_NAME(printf) __attribute__((format(printf, 1, 2)));

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) LIBC_NAME(fwrite);
int fputs(const char* text, FILE* stream) LIBC_NAME(fputs);
int fputc(int c, FILE* stream) LIBC_NAME(fputc);
int putchar(int c) LIBC_NAME(putchar);
int puts(const char* text) LIBC_NAME(puts);
int fflush(FILE* stream) LIBC_NAME(fflush);

FILE* fopen(const char* path, const char* mode) LIBC_NAME(fopen);
FILE* freopen(const char* path, const char* mode, FILE* stream) LIBC_NAME(freopen);
int fclose(FILE* stream) LIBC_NAME(fclose);
size_t fread(void* data, size_t size, size_t count, FILE* stream) LIBC_NAME(fread);
int getc(FILE* stream) LIBC_NAME(getc);
int ungetc(int c, FILE* stream) LIBC_NAME(ungetc);
int feof(FILE* stream) LIBC_NAME(feof);
int ferror(FILE* stream) LIBC_NAME(ferror);
void clearerr(FILE* stream) LIBC_NAME(clearerr);

#endif
