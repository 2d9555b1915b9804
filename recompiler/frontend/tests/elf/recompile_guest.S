# Guest for the recompile pass: one function for each stub, skip and initializer decision, words
# to patch, and initializer-table targets with and without a function.
        .set noreorder
        .set noat
        .text

        .globl _start
        .type _start, @function
_start:
        addiu $sp, $sp, -16
        jr $ra
        addiu $sp, $sp, 16
        .size _start, . - _start

        # Named like a runtime library call: a stub without any configuration.
        .globl memcpy
        .type memcpy, @function
memcpy:
        jr $ra
        move $v0, $a0
        .size memcpy, . - memcpy

        .globl skip_me
        .type skip_me, @function
skip_me:
        jr $ra
        nop
        .size skip_me, . - skip_me

        # An initializer by its name; the skip list must not drop it.
        .globl _GLOBAL__sub_I_setup
        .type _GLOBAL__sub_I_setup, @function
_GLOBAL__sub_I_setup:
        jr $ra
        nop
        .size _GLOBAL__sub_I_setup, . - _GLOBAL__sub_I_setup

        # An initializer only through the .init_array table.
        .globl init_target
        .type init_target, @function
init_target:
        jr $ra
        nop
        .size init_target, . - init_target

        # Bound in the configuration to a handler the runtime does not know.
        .globl bound_unknown
        .type bound_unknown, @function
bound_unknown:
        jr $ra
        nop
        .size bound_unknown, . - bound_unknown

        # Words the configuration patches: SYSCALL, a COP0 move, CACHE and a plain ALU word.
        .globl patched
        .type patched, @function
patched:
        syscall
        mfc0 $t0, $12
        cache 0x18, 0($a0)
        addu $v0, $a0, $a1
        jr $ra
        nop
        .size patched, . - patched

        # A table target that no function symbol names. It neither looks like a function start
        # nor reaches a return, so function discovery leaves it uncovered.
orphan_target:
        b orphan_target
        nop

        .section .init_array,"aw"
        .word init_target
        .word orphan_target

        # Code with no bytes in the file: it cannot be decoded.
        .section .textbss,"awx",@nobits
        .globl nobits_fn
        .type nobits_fn, @function
nobits_fn:
        .space 8
        .size nobits_fn, 8
        .globl __sinit_nobits
        .type __sinit_nobits, @function
__sinit_nobits:
        .space 8
        .size __sinit_nobits, 8

        .bss
        .globl zeroed
zeroed:
        .space 64
