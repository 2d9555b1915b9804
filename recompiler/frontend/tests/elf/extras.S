# Sections a game ELF carries besides plain code: vector-unit microcode (executable, but not EE
# code), a static initializer table and a function only that table reaches.
        .set noreorder
        .section .vutext,"ax",@progbits
        .globl vu_microcode
vu_microcode:
        .word 0x000002ff, 0x8000033c

        .text
        .globl init_table_target
        .type init_table_target, @function
init_table_target:
        jr $ra
        nop
        .size init_table_target, . - init_table_target

        .section .init_array,"aw"
        .word init_table_target
