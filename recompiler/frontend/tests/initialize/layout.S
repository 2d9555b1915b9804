# A guest laid out by layout.ld so that initialize has known numbers to find: two BSS pieces out
# of address order, initializer tables with the words initialize must drop, a _gp symbol and
# relocations that name two symbols at one address.
        .set    noreorder
        .text
        .globl  _start
        .type   _start, @function
_start:
        jal     helper
        nop
        jr      $ra
        nop
        .size   _start, .-_start

        .globl  helper
        .type   helper, @function
helper:
        jr      $ra
        nop
        .size   helper, .-helper

        .section .ctors, "aw"
        .word   0xffffffff, 0x1000, 0
        .section .init_array, "aw"
        .byte   1, 2, 3

        .data
        .globl  table
table:
        .word   0, 0, 0
        # Two names for one word, then the same name twice for the next one.
        .reloc  table, R_MIPS_32, _start
        .reloc  table, R_MIPS_32, helper
        .reloc  table + 4, R_MIPS_32, helper
        .reloc  table + 4, R_MIPS_32, helper

        .bss
        .space  0x100
        .section .sbss, "aw", @nobits
        .space  0x10
