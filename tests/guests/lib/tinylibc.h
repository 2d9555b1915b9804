/* The tiny libc of the guest programs: just enough to compute and print results. */
#ifndef TINYLIBC_H
#define TINYLIBC_H

typedef __SIZE_TYPE__ size_t;
typedef unsigned int uint32_t;
typedef int int32_t;
typedef unsigned short uint16_t;
typedef short int16_t;
typedef unsigned char uint8_t;
typedef signed char int8_t;
typedef unsigned long long uint64_t;
typedef long long int64_t;

int sys_write(int fd, const void* buffer, size_t count);
void sys_exit(int code) __attribute__((noreturn));

void* memcpy(void* dest, const void* src, size_t count);
void* memset(void* dest, int value, size_t count);
size_t strlen(const char* text);

/* printf subset: %d %u %x %c %s %%, the length modifier ll (64-bit) and a field width with
 * optional 0 flag. Output is buffered and flushed at the end of each call. */
int tprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

#endif
