# The linking branches: BLTZAL and BGEZAL taken and not taken (the link is written either way),
# their likely forms, BAL, JALR with a link register other than $ra, and a JAL to a subroutine
# inside the same function.
    .set noreorder
    .text

    .globl main
    .ent main
main:
    addiu $sp, $sp, -40
    sw $ra, 36($sp)
    sw $s0, 32($sp)
    sw $s1, 28($sp)
    sw $s2, 24($sp)
    move $s0, $zero

    li $t0, -3
    bltzal $t0, add_one          # taken
    nop
    li $t0, 3
    bltzal $t0, add_ten          # not taken, but $ra is still written
    nop
after_bltzal:
    la $t1, after_bltzal
    subu $t1, $ra, $t1           # 0 when the link pointed just past the delay slot
    sll $t1, $t1, 8
    addu $s0, $s0, $t1
    bgezal $t0, add_one          # taken
    nop
    li $t0, -1
    bgezal $t0, add_ten          # not taken
    nop
    bal add_one
    nop
    li $t0, -5
    bltzall $t0, add_ten         # taken
    addiu $s0, $s0, 100          # runs when taken
    li $t0, 5
    bltzall $t0, add_ten         # not taken
    addiu $s0, $s0, 1000         # annulled
after_bltzall:
    la $t1, after_bltzall
    subu $s1, $ra, $t1           # the likely form's link when not taken
    bgezall $t0, add_one
    addiu $s0, $s0, 2000

    la $t9, add_one
    jalr $s2, $t9                # link into $s2; add_one returns through $ra, so set it
    move $ra, $s2
    jal local_subroutine         # a call into this same function
    addiu $s0, $s0, 4
    la $t9, add_ten
    jalr $t9
    nop

    la $a0, format
    move $a1, $s0
    jal tprintf
    move $a2, $s1
    andi $v0, $s0, 0x7f
    lw $s2, 24($sp)
    lw $s1, 28($sp)
    lw $s0, 32($sp)
    lw $ra, 36($sp)
    jr $ra
    addiu $sp, $sp, 40

local_subroutine:
    jr $ra
    addiu $s0, $s0, 20000
    .end main

    .globl add_one
    .ent add_one
add_one:
    jr $ra
    addiu $s0, $s0, 1
    .end add_one

    .globl add_ten
    .ent add_ten
add_ten:
    jr $ra
    addiu $s0, $s0, 10
    .end add_ten

    .data
format: .asciz "linking: %d, likely link offset when not taken: %d\n"
