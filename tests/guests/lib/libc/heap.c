/* A heap in one static arena: blocks come in power-of-two classes, each class keeps its own
 * free list, and the arena grows only at its end. No splitting or merging, so every run hands
 * out the same addresses in the same order. */
#include <stdlib.h>
#include <string.h>

#ifndef LIBC_HEAP_SIZE
#define LIBC_HEAP_SIZE (16u << 20)
#endif

enum { kHeader = 16, kSmallestClass = 4, kClasses = 32 };

/* The header keeps blocks 16-byte aligned, as a native build's callers expect. */
typedef struct block {
    struct block* next_free;
    unsigned size_class;
} block;

static unsigned char arena[LIBC_HEAP_SIZE] __attribute__((aligned(16)));
static size_t arena_used;
static block* free_lists[kClasses];

static unsigned class_for(size_t size) {
    unsigned c = kSmallestClass;
    while (c < kClasses && ((size_t)1 << c) < size + kHeader) ++c;
    return c;
}

void* malloc(size_t size) {
    unsigned c = class_for(size);
    if (c >= kClasses) return NULL;
    block* b = free_lists[c];
    if (b) {
        free_lists[c] = b->next_free;
    } else {
        size_t bytes = (size_t)1 << c;
        if (bytes > sizeof arena - arena_used) return NULL;
        b = (block*)(arena + arena_used);
        arena_used += bytes;
        b->size_class = c;
    }
    return (unsigned char*)b + kHeader;
}

void free(void* pointer) {
    if (!pointer) return;
    block* b = (block*)((unsigned char*)pointer - kHeader);
    b->next_free = free_lists[b->size_class];
    free_lists[b->size_class] = b;
}

void* calloc(size_t count, size_t size) {
    if (size && count > (size_t)-1 / size) return NULL;
    void* p = malloc(count * size);
    if (p) memset(p, 0, count * size);
    return p;
}

void* realloc(void* pointer, size_t size) {
    if (!pointer) return malloc(size);
    block* b = (block*)((unsigned char*)pointer - kHeader);
    size_t capacity = ((size_t)1 << b->size_class) - kHeader;
    if (size <= capacity && class_for(size) == b->size_class) return pointer;
    void* moved = malloc(size);
    if (!moved) return NULL;
    memcpy(moved, pointer, size < capacity ? size : capacity);
    free(pointer);
    return moved;
}
