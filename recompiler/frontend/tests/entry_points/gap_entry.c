/* Code that no symbol covers, entered through a computed call at a configured entry address and
 * by a jump from another function into its middle. It calls a looping function, so under
 * checkpoints control leaves it and must come back through the function table at the call's
 * return address. */
#include "tinylibc.h"

__attribute__((noinline)) int sum_to(int n) {
    volatile int s = 0;
    for (int i = 1; i <= n; ++i) s += i;
    return s;
}

int call_gap(void);
int jump_in(void);

__asm__(
    "    .text\n"
    "    .set noreorder\n"
    "    .globl anchor\n"
    "    .type anchor, @function\n"
    "anchor:\n"
    "    jr     $ra\n"
    "    li     $v0, 1\n"
    "    .size anchor, .-anchor\n"
    ".Lgap:\n" /* anchor + 8: the configured entry */
    "    addiu  $sp, $sp, -16\n"
    "    sw     $ra, 12($sp)\n"
    ".Lmid:\n"
    "    li     $a0, 10\n"
    ".Lloop:\n"
    "    jal    sum_to\n"
    "    nop\n"
    "    addiu  $t0, $t0, -1\n"
    "    bgtz   $t0, .Lloop\n"
    "    nop\n"
    "    lw     $ra, 12($sp)\n"
    "    jr     $ra\n"
    "    addiu  $sp, $sp, 16\n"
    "    .globl jump_in\n"
    "    .type jump_in, @function\n"
    "jump_in:\n"
    "    addiu  $sp, $sp, -16\n"
    "    sw     $ra, 12($sp)\n"
    "    li     $a0, 4\n"
    "    li     $t0, 2\n"
    "    j      .Lmid\n"
    "    nop\n"
    "    .size jump_in, .-jump_in\n"
    "    .globl call_gap\n"
    "    .type call_gap, @function\n"
    "call_gap:\n"
    "    addiu  $sp, $sp, -16\n"
    "    sw     $ra, 12($sp)\n"
    "    lui    $t9, %hi(anchor)\n"
    "    addiu  $t9, $t9, %lo(anchor)\n"
    "    addiu  $t9, $t9, 8\n"
    "    li     $t0, 3\n"
    "    jalr   $t9\n"
    "    nop\n"
    "    lw     $ra, 12($sp)\n"
    "    jr     $ra\n"
    "    addiu  $sp, $sp, 16\n"
    "    .size call_gap, .-call_gap\n"
    "    .set reorder\n");

int main(void) {
    tprintf("gap %d\n", call_gap());
    tprintf("in %d\n", jump_in());
    return 0;
}
