# setjmp and longjmp for the o32 guests: the callee-saved registers, the stack, global and frame
# pointers, the return address and the callee-saved float registers.
    .text
    .set noreorder
    .set oddspreg

    .globl setjmp
    .ent setjmp
setjmp:
    sw $16, 0($4)
    sw $17, 4($4)
    sw $18, 8($4)
    sw $19, 12($4)
    sw $20, 16($4)
    sw $21, 20($4)
    sw $22, 24($4)
    sw $23, 28($4)
    sw $28, 32($4)
    sw $29, 36($4)
    sw $30, 40($4)
    sw $31, 44($4)
    swc1 $f20, 48($4)
    swc1 $f21, 52($4)
    swc1 $f22, 56($4)
    swc1 $f23, 60($4)
    swc1 $f24, 64($4)
    swc1 $f25, 68($4)
    swc1 $f26, 72($4)
    swc1 $f27, 76($4)
    swc1 $f28, 80($4)
    swc1 $f29, 84($4)
    swc1 $f30, 88($4)
    swc1 $f31, 92($4)
    jr $31
    move $2, $0
    .end setjmp

    .globl longjmp
    .ent longjmp
longjmp:
    lw $16, 0($4)
    lw $17, 4($4)
    lw $18, 8($4)
    lw $19, 12($4)
    lw $20, 16($4)
    lw $21, 20($4)
    lw $22, 24($4)
    lw $23, 28($4)
    lw $28, 32($4)
    lw $29, 36($4)
    lw $30, 40($4)
    lw $31, 44($4)
    lwc1 $f20, 48($4)
    lwc1 $f21, 52($4)
    lwc1 $f22, 56($4)
    lwc1 $f23, 60($4)
    lwc1 $f24, 64($4)
    lwc1 $f25, 68($4)
    lwc1 $f26, 72($4)
    lwc1 $f27, 76($4)
    lwc1 $f28, 80($4)
    lwc1 $f29, 84($4)
    lwc1 $f30, 88($4)
    lwc1 $f31, 92($4)
    # setjmp answers the value given, or 1 for 0.
    move $2, $5
    bnez $2, 1f
    nop
    li $2, 1
1:  jr $31
    nop
    .end longjmp
