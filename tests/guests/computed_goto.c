/* A threaded interpreter: GCC's labels-as-values give register jumps whose targets no table
 * describes, so the function is entered again at whichever label the guest jumps to. */
#include "tinylibc.h"

enum { PUSH, ADD, MUL, DUP, SWAP, JNZ, DEC, PRINT, HALT };

static const int program[] = {
    PUSH, 1, PUSH, 10,                      /* accumulator, counter */
    DUP, PRINT,                             /* loop: print the counter */
    SWAP, PUSH, 3, MUL, PUSH, 7, ADD, SWAP, /* accumulator = accumulator * 3 + 7 */
    DEC, DUP, JNZ, 4,                       /* counter - 1, loop while not zero */
    SWAP, DUP, PRINT, HALT,
};

__attribute__((noinline)) static int run(const int* code) {
    static void* const handlers[] = {&&push, &&add, &&mul, &&dup, &&swap, &&jnz, &&dec, &&print, &&halt};
    int stack[16], sp = 0, pc = 0;
#define NEXT goto *handlers[code[pc++]]
    NEXT;
push:
    stack[sp++] = code[pc++];
    NEXT;
add:
    --sp;
    stack[sp - 1] += stack[sp];
    NEXT;
mul:
    --sp;
    stack[sp - 1] *= stack[sp];
    NEXT;
dup:
    stack[sp] = stack[sp - 1];
    ++sp;
    NEXT;
swap: {
    int t = stack[sp - 1];
    stack[sp - 1] = stack[sp - 2];
    stack[sp - 2] = t;
    NEXT;
}
jnz:
    if (stack[--sp]) pc = code[pc];
    else ++pc;
    NEXT;
dec:
    stack[sp - 1] -= 1;
    NEXT;
print:
    tprintf("%d\n", stack[--sp]);
    NEXT;
halt:
    return stack[sp - 1];
#undef NEXT
}

int main(void) {
    int result = run(program);
    tprintf("result %d\n", result);
    return result & 0x7f;
}
