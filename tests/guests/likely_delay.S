# Branch-likely forms taken and not taken (the delay slot runs only when taken), ordinary
# branches whose delay slot runs either way, a delay slot that overwrites the register its
# branch compares, a store in a delay slot, a branch that jumps straight into another branch's
# delay slot, and a delay slot that computes a function's return value.
    .set noreorder
    .text

    .globl main
    .ent main
main:
    addiu $sp, $sp, -32
    sw $ra, 28($sp)
    sw $s0, 24($sp)
    move $s0, $zero

    li $t0, 5
    li $t1, 5
    beql $t0, $t1, 1f
    addiu $s0, $s0, 1            # taken: runs
    addiu $s0, $s0, 100          # skipped
1:  li $t1, 6
    beql $t0, $t1, 2f
    addiu $s0, $s0, 1000         # not taken: annulled
    addiu $s0, $s0, 2
2:  bne $t0, $t0, 3f
    addiu $s0, $s0, 4            # not taken: runs anyway
    addiu $s0, $s0, 8
3:  li $t2, 3
    bnel $t2, $zero, 4f          # the condition is read before the slot clears t2
    move $t2, $zero
    addiu $s0, $s0, 10000
4:  addu $s0, $s0, $t2
    li $t3, -1
    blezl $t3, 5f
    addiu $s0, $s0, 16
    addiu $s0, $s0, 20000
5:  bgtzl $t3, 6f
    addiu $s0, $s0, 30000        # annulled
    addiu $s0, $s0, 32
6:  bltzl $t3, 7f
    addiu $s0, $s0, 64
    nop
7:  bgezl $t3, 8f
    addiu $s0, $s0, 4000         # annulled
8:  li $t4, 10
9:  addiu $t4, $t4, -1
    bnel $t4, $zero, 9b
    addiu $s0, $s0, 128          # runs on the nine taken iterations only

    la $t5, scratch
    li $t6, 0x1234
    b 10f
    sw $t6, 0($t5)               # a store in the delay slot of an unconditional branch
    li $t6, 0
10: lw $t7, 0($t5)
    addu $s0, $s0, $t7

    move $t8, $zero
    b 12f                        # enter the delay slot of the bne below directly
    nop
11: bne $t8, $zero, 13f
12: addiu $s0, $s0, 256          # runs twice: once entered directly, once as the delay slot
    addiu $t8, $t8, 1
    b 11b
    nop
    addiu $s0, $s0, 9999         # never reached
13: li $a0, 7
    jal plus_one
    addiu $a0, $a0, 2            # the argument is set in the call's delay slot
    addu $s0, $s0, $v0

    la $a0, format
    jal tprintf
    move $a1, $s0
    andi $v0, $s0, 0x7f
    lw $s0, 24($sp)
    lw $ra, 28($sp)
    jr $ra
    addiu $sp, $sp, 32
    .end main

    .globl plus_one
    .ent plus_one
plus_one:
    jr $ra
    addiu $v0, $a0, 1            # the result is computed in the return's delay slot
    .end plus_one

    .data
    .align 2
scratch: .word 0
format: .asciz "likely and delay slots: %d\n"
