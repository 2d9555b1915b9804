/* Host stand-ins for the start file's system calls, so an R5900 program's C source can be
 * built natively to give its expected output. */
#include <unistd.h>
#include <stdlib.h>

int sys_write(int fd, const void* buffer, unsigned long count) { return (int)write(fd, buffer, count); }
void sys_exit(int code) { _exit(code); }
