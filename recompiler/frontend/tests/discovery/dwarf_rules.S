# Debug information written by hand, one subprogram per rule of the DWARF reader: the two kinds
# of high pc, a lone low pc, range lists (relative to the entry's low pc, and after an address
# selection entry), entries that must give nothing, linkage names, an unnamed entry, and
# subprograms nested in a namespace and in another subprogram. Linked at 0x100000.
        .set noreorder
        .text
        .globl _start
_start:
f_const:        .space 0x40
f_addr:         .space 0x20
f_addr_end:     .space 0x20
f_single:       .space 0x10
f_ranges:       .space 0x60
f_select_low:   .space 0x10
f_select:       .space 0x20
f_only_ranges:  .space 0x10
f_declared:     .space 0x10
f_link:         .space 0x10
f_mipslink:     .space 0x10
f_unnamed:      .space 0x10
f_empty:        .space 0x10
f_in_namespace: .space 0x10
f_outer:        .space 0x20
f_inner:        .space 0x10
f_end:
        .globl f_end

        .data
d_object:       .space 0x20

        .section .debug_abbrev,"",@progbits
.Labbrev:
        .uleb128 1, 0x11; .byte 1                       # compile unit, children
        .uleb128 0x03, 0x08, 0, 0
        .uleb128 2, 0x2e; .byte 0                       # name, low pc, constant high pc
        .uleb128 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0, 0
        .uleb128 3, 0x2e; .byte 0                       # name, low pc, address high pc
        .uleb128 0x03, 0x08, 0x11, 0x01, 0x12, 0x01, 0, 0
        .uleb128 4, 0x2e; .byte 0                       # name, low pc
        .uleb128 0x03, 0x08, 0x11, 0x01, 0, 0
        .uleb128 5, 0x2e; .byte 0                       # name, low pc, ranges
        .uleb128 0x03, 0x08, 0x11, 0x01, 0x55, 0x17, 0, 0
        .uleb128 6, 0x2e; .byte 0                       # name, ranges
        .uleb128 0x03, 0x08, 0x55, 0x17, 0, 0
        .uleb128 7, 0x2e; .byte 0                       # name, declaration
        .uleb128 0x03, 0x08, 0x3c, 0x19, 0, 0
        .uleb128 8, 0x2e; .byte 0                       # linkage name, name, low pc, high pc
        .uleb128 0x6e, 0x08, 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0, 0
        .uleb128 9, 0x2e; .byte 0                       # MIPS linkage name, name, low pc, high pc
        .uleb128 0x2007, 0x08, 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0, 0
        .uleb128 10, 0x2e; .byte 0                      # low pc, high pc, no name
        .uleb128 0x11, 0x01, 0x12, 0x06, 0, 0
        .uleb128 11, 0x2e; .byte 1                      # name, low pc, high pc, children
        .uleb128 0x03, 0x08, 0x11, 0x01, 0x12, 0x06, 0, 0
        .uleb128 12, 0x39; .byte 1                      # namespace, children
        .uleb128 0x03, 0x08, 0, 0
        .byte 0

        .section .debug_ranges,"",@progbits
.Lranges_relative:
        .4byte 0x10, 0x20
        .4byte 0x30, 0x30                               # empty: not counted
        .4byte 0x40, 0x48
        .4byte 0, 0
.Lranges_selected:
        .4byte 0xffffffff, f_select
        .4byte 0x8, 0x18
        .4byte 0, 0

        .section .debug_info,"",@progbits
.Lcu1:
        .4byte .Lcu1_end - .Lcu1_version
.Lcu1_version:
        .2byte 4
        .4byte .Labbrev
        .byte 4
        .uleb128 1; .asciz "rules.c"
        .uleb128 2; .asciz "f_const"; .4byte f_const; .4byte 0x40
        .uleb128 3; .asciz "f_addr"; .4byte f_addr; .4byte f_addr_end
        .uleb128 4; .asciz "f_single"; .4byte f_single
        .uleb128 5; .asciz "f_ranges"; .4byte f_ranges; .4byte .Lranges_relative
        .uleb128 5; .asciz "f_select"; .4byte f_select_low; .4byte .Lranges_selected
        .uleb128 6; .asciz "f_only_ranges"; .4byte .Lranges_relative
        .uleb128 7; .asciz "f_declared"
        .uleb128 8; .asciz "_Z6f_linkv"; .asciz "f_link"; .4byte f_link; .4byte 0x10
        .uleb128 9; .asciz "_Z10f_mipslinkv"; .asciz "f_mipslink"; .4byte f_mipslink; .4byte 0x10
        .uleb128 10; .4byte f_unnamed; .4byte 0x10
        .uleb128 2; .asciz "d_object"; .4byte d_object; .4byte 0x20
        .uleb128 2; .asciz "f_empty"; .4byte f_empty; .4byte 0
        .byte 0
.Lcu1_end:
.Lcu2:
        .4byte .Lcu2_end - .Lcu2_version
.Lcu2_version:
        .2byte 4
        .4byte .Labbrev
        .byte 4
        .uleb128 1; .asciz "nested.c"
        .uleb128 12; .asciz "ns"
        .uleb128 2; .asciz "f_in_namespace"; .4byte f_in_namespace; .4byte 0x10
        .byte 0
        .uleb128 11; .asciz "f_outer"; .4byte f_outer; .4byte 0x30
        .uleb128 2; .asciz "f_inner"; .4byte f_inner; .4byte 0x10
        .byte 0
        .byte 0
.Lcu2_end:
