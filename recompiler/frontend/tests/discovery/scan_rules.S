# Code for the scan written by hand, linked at 0x100000. Labels named found_* must be found,
# labels named missed_* must not. Every function that the scan should find only one way is
# reached only that way.
        .set noreorder
        .set noat
        .text
        .globl _start
_start:                                 # the entry point: taken without a prologue
        jal found_plain_target
        nop
        jal found_stub0
        nop
        lui $a0, %hi(found_passed)      # built and passed as an argument
        jal found_plain_target
        addiu $a0, $a0, %lo(found_passed)
        lui $t0, %hi(found_stored)      # built and stored
        addiu $t0, $t0, %lo(found_stored)
        lui $at, %hi(slot)
        sw $t0, %lo(slot)($at)
        lui $t1, %hi(found_called)      # built and called through
        addiu $t1, $t1, %lo(found_called)
        jalr $t1
        nop
        lui $t2, %hi(missed_unused)     # built, then overwritten before any use
        addiu $t2, $t2, %lo(missed_unused)
        addiu $t2, $zero, 5
        lui $t3, %hi(loaded_slot)       # loaded from data and called through
        lw $t9, %lo(loaded_slot)($t3)
        jalr $t9
        nop
        lui $t4, %hi(bss_slot)          # loaded from zeroed data: nothing to resolve
        lw $t9, %lo(bss_slot)($t4)
        jalr $t9
        nop
        jal data_word                   # a call into data adds nothing
        nop
        b .
        nop

found_plain_target:                     # a call target without any prologue
        addu $v0, $a0, $a1
        b .
        nop

found_stub0:                            # called; the three stubs behind it are found as a run
        jr $ra
        nop
found_stub1:
        jr $ra
        nop
found_stub2:
        jr $ra
        nop
found_stub3:
        jr $ra
        nop

body_after_stubs:                       # not a return stub, so the run ends here
        addu $v0, $a0, $a0
        b .
        nop

found_passed:
        jr $ra
        nop
        b .
        nop
found_stored:
        jr $ra
        nop
        b .
        nop
found_called:
        jr $ra
        nop
        b .
        nop
missed_unused:
        jr $ra
        nop
        b .
        nop
found_loaded:
        addiu $sp, $sp, -16
        jr $ra
        addiu $sp, $sp, 16
        b .
        nop
missed_lone:                            # a strong pointer alone in ordinary data
        jr $ra
        nop
        b .
        nop
found_ctor:                             # the same, in a constructor table
        jr $ra
        nop
        b .
        nop
found_pair_a:                           # two strong pointers close together
        jr $ra
        nop
        b .
        nop
found_pair_b:
        addiu $sp, $sp, -32
        b .
        nop
        .globl found_plain_target, found_stub0, found_stub1, found_stub2, found_stub3, found_passed
        .globl found_stored, found_called, missed_unused, found_loaded, missed_lone, found_ctor
        .globl found_pair_a, found_pair_b, body_after_stubs

        .data
slot:           .word 0
lone:           .word missed_lone
                .space 64
loaded_slot:    .word found_loaded
                .space 64
pairs:          .word found_pair_a, 0x1234, found_pair_b
                .space 64
data_word:      .word 0

        .section .ctors,"aw"
        .word found_ctor

        .bss
bss_slot:       .space 4
