/* Calls made with linking branches: BAL and BGEZAL to another function, BAL to a local
 * subroutine, and BLTZALL/BGEZALL that are not taken but must still write $ra. The callee
 * loops, so checkpoints can interrupt it; control must come back after each call. */
#include "tinylibc.h"

/* Three assembly callers and a local subroutine test that a linking branch leaves $ra pointing
   just past its delay slot, whether or not it is taken. main passes each result straight to one
   tprintf, so a wrong return address or a wrongly executed delay slot changes the printed line or
   loses control. */
int bal_caller(int n);
int bgezal_caller(int n);
int local_bal(int x);
int link_after_untaken(void);

/* Stays a real function because the assembly branches to it by symbol. The volatile sum keeps the
   loop running; n of zero or less returns 0. */
__attribute__((noinline)) int sum_to(int n) {
    volatile int s = 0;
    for (int i = 1; i <= n; ++i) s += i;
    return s;
}

/* With noreorder, delay slots stay as written. bgezal_caller presets $v0 to -1, which survives
   only if the call is skipped. In link_after_untaken, bits 1 and 2 mean $ra matched labels 2 and
   5; bit 4 means the second likely branch annulled its slot, since -5 + 5 is zero but an executed
   slot would give 100. */
__asm__(
    "    .text\n"
    "    .set noreorder\n"
    "    .globl bal_caller\n"
    "    .type bal_caller, @function\n"
    "bal_caller:\n"
    "    addiu  $sp, $sp, -16\n"
    "    sw     $ra, 12($sp)\n"
    "    bal    sum_to\n"
    "    nop\n"
    "    addiu  $v0, $v0, 1\n"
    "    lw     $ra, 12($sp)\n"
    "    jr     $ra\n"
    "    addiu  $sp, $sp, 16\n"
    "    .size bal_caller, .-bal_caller\n"
    "\n"
    "    .globl bgezal_caller\n"
    "    .type bgezal_caller, @function\n"
    "bgezal_caller:\n"
    "    addiu  $sp, $sp, -16\n"
    "    sw     $ra, 12($sp)\n"
    "    li     $v0, -1\n"
    "    bgezal $a0, sum_to\n"
    "    nop\n"
    "    lw     $ra, 12($sp)\n"
    "    jr     $ra\n"
    "    addiu  $sp, $sp, 16\n"
    "    .size bgezal_caller, .-bgezal_caller\n"
    "\n"
    "    .globl local_bal\n"
    "    .type local_bal, @function\n"
    "local_bal:\n"
    "    move   $t0, $ra\n"
    "    bal    1f\n"
    "    sll    $v0, $a0, 1\n"
    "    addiu  $v0, $v0, 3\n"
    "    move   $ra, $t0\n"
    "    jr     $ra\n"
    "    nop\n"
    "1:  jr     $ra\n"
    "    addiu  $v0, $v0, 100\n"
    "    .size local_bal, .-local_bal\n"
    "\n"
    "    .globl link_after_untaken\n"
    "    .type link_after_untaken, @function\n"
    "link_after_untaken:\n"
    "    move   $t0, $ra\n"
    "    li     $v0, 0\n"
    "    li     $t1, 5\n"
    "    bltzall $t1, 3f\n"
    "    addiu  $t1, $t1, 100\n"
    "2:  move   $t2, $ra\n"
    "    lui    $t3, %hi(2b)\n"
    "    addiu  $t3, $t3, %lo(2b)\n"
    "    bne    $t2, $t3, 4f\n"
    "    nop\n"
    "    ori    $v0, $v0, 1\n"
    "4:  li     $t1, -5\n"
    "    bgezall $t1, 3f\n"
    "    addiu  $t1, $t1, 100\n"
    "5:  move   $t2, $ra\n"
    "    lui    $t3, %hi(5b)\n"
    "    addiu  $t3, $t3, %lo(5b)\n"
    "    bne    $t2, $t3, 6f\n"
    "    nop\n"
    "    ori    $v0, $v0, 2\n"
    "6:  addiu  $t1, $t1, 5\n"
    "    bnez   $t1, 3f\n"
    "    nop\n"
    "    ori    $v0, $v0, 4\n"
    "3:  move   $ra, $t0\n"
    "    jr     $ra\n"
    "    nop\n"
    "    .size link_after_untaken, .-link_after_untaken\n"
    "    .set reorder\n");

int main(void) {
    /* Expected values are 56 (55 plus 1), 15 and -1, then 117 (14 in the slot, plus 100, plus 3),
       and 7 for all three link bits. */
    tprintf("bal %d, bgezal %d %d, local %d, links %d\n", bal_caller(10), bgezal_caller(5), bgezal_caller(-5),
            local_bal(7), link_after_untaken());
    return 0;
}
