# Damaged debug information: a sibling link that points at its own entry, and in the next unit
# one that points back to an earlier entry. Readers that follow such links never finish.
        .set noreorder
        .text
        .globl _start
_start:
before_loop:    .space 0x10
looping:        .space 0x10
behind_loop:    .space 0x10
second_unit:    .space 0x10
pointing_back:  .space 0x10
behind_back:    .space 0x10

        .section .debug_abbrev,"",@progbits
.Labbrev:
        .uleb128 1, 0x11; .byte 1                       # compile unit, children
        .uleb128 0x03, 0x08, 0, 0
        .uleb128 2, 0x2e; .byte 0                       # name, low pc, high pc
        .uleb128 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0, 0
        .uleb128 3, 0x2e; .byte 0                       # the same with a sibling link
        .uleb128 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0x01, 0x13, 0, 0
        .byte 0

        .section .debug_info,"",@progbits
.Lcu1:
        .4byte .Lcu1_end - .Lcu1_version
.Lcu1_version:
        .2byte 4
        .4byte .Labbrev
        .byte 4
        .uleb128 1; .asciz "loop.c"
        .uleb128 2; .asciz "before_loop"; .4byte before_loop; .4byte 0x10
.Lself:
        .uleb128 3; .asciz "looping"; .4byte looping; .4byte 0x10; .4byte .Lself - .Lcu1
        .uleb128 2; .asciz "behind_loop"; .4byte behind_loop; .4byte 0x10
        .byte 0
.Lcu1_end:
.Lcu2:
        .4byte .Lcu2_end - .Lcu2_version
.Lcu2_version:
        .2byte 4
        .4byte .Labbrev
        .byte 4
        .uleb128 1; .asciz "back.c"
.Lfirst:
        .uleb128 2; .asciz "second_unit"; .4byte second_unit; .4byte 0x10
        .uleb128 3; .asciz "pointing_back"; .4byte pointing_back; .4byte 0x10; .4byte .Lfirst - .Lcu2
        .uleb128 2; .asciz "behind_back"; .4byte behind_back; .4byte 0x10
        .byte 0
.Lcu2_end:
