/* The standard streams over the write call; standard output is buffered until a flush or a
 * full buffer. Nothing can be opened or read. */
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* write_all takes a positive result as the number of bytes accepted, which may be fewer than
   asked, and anything else as a stop. */
int sys_write(int fd, const void* buffer, size_t count);

/* used counts the pending bytes at the start of buffer and never exceeds BUFSIZ. */
struct libc_file {
    int fd;
    size_t used;
    char buffer[BUFSIZ];
};

FILE libc_stdin = {0, 0, {0}}, libc_stdout = {1, 0, {0}}, libc_stderr = {2, 0, {0}};

/* Repeats after partial writes; on a zero or negative result it gives up without telling the
   caller. */
static void write_all(int fd, const char* data, size_t count) {
    while (count) {
        int n = sys_write(fd, data, count);
        if (n <= 0) return;
        data += n;
        count -= (size_t)n;
    }
}

int fflush(FILE* stream) {
    /* Only standard output holds buffered data, so flushing everything means flushing it. */
    if (!stream) stream = stdout;
    write_all(stream->fd, stream->buffer, stream->used);
    stream->used = 0;
    return 0;
}

size_t fwrite(const void* data, size_t size, size_t count, FILE* stream) {
    size_t bytes = size * count;
    /* Other streams write at once, so error text can appear before earlier standard output that is
       still buffered. */
    if (stream != stdout) {
        write_all(stream->fd, data, bytes);
        return count;
    }
    /* Flushing first keeps the output in order: with 500 bytes pending, 20 more would need 520 of
       the 512. */
    if (stream->used + bytes > sizeof stream->buffer) fflush(stream);
    /* Data larger than the whole buffer goes straight out; the flush above has already emptied the
       buffer. */
    if (bytes > sizeof stream->buffer) {
        write_all(stream->fd, data, bytes);
    } else {
        memcpy(stream->buffer + stream->used, data, bytes);
        stream->used += bytes;
    }
    return count;
}

int fputs(const char* text, FILE* stream) {
    fwrite(text, 1, strlen(text), stream);
    return 0;
}

int fputc(int c, FILE* stream) {
    char byte = (char)c;
    fwrite(&byte, 1, 1, stream);
    return (unsigned char)c;
}

int putchar(int c) { return fputc(c, stdout); }

int puts(const char* text) {
    fputs(text, stdout);
    return fputc('\n', stdout);
}

int vfprintf(FILE* stream, const char* format, va_list args) {
    char local[256];
    va_list again;
    /* The first formatting pass uses up args, so a second pass needs its own copy. */
    va_copy(again, args);
    int n = vsnprintf(local, sizeof local, format, args);
    /* n leaves out the terminating zero, so 255 characters fit in the local array and 256 do not. */
    if ((size_t)n < sizeof local) {
        fwrite(local, 1, (size_t)n, stream);
    } else {
        char* text = malloc((size_t)n + 1);
        if (text) {
            vsnprintf(text, (size_t)n + 1, format, again);
            fwrite(text, 1, (size_t)n, stream);
            free(text);
        }
    }
    va_end(again);
    return n;
}

int fprintf(FILE* stream, const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vfprintf(stream, format, args);
    va_end(args);
    return n;
}

int printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vfprintf(stdout, format, args);
    va_end(args);
    return n;
}

FILE* fopen(const char* path, const char* mode) {
    (void)path, (void)mode;
    errno = 2;
    return NULL;
}

FILE* freopen(const char* path, const char* mode, FILE* stream) {
    (void)stream;
    /* Fails like fopen, and leaves the given stream open and unchanged. */
    return fopen(path, mode);
}

/* Only flushes; the stream objects are static, so nothing is released and the stream still works
   afterwards. */
int fclose(FILE* stream) { return fflush(stream); }
size_t fread(void* data, size_t size, size_t count, FILE* stream) { return (void)data, (void)size, (void)count, (void)stream, 0; }
int getc(FILE* stream) { return (void)stream, EOF; }
int ungetc(int c, FILE* stream) { return (void)stream, c; }
/* Reports end of file from the start, so loops that read until feof stop. */
int feof(FILE* stream) { return (void)stream, 1; }
int ferror(FILE* stream) { return (void)stream, 0; }
void clearerr(FILE* stream) { (void)stream; }
