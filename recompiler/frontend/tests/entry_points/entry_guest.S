# Guest for entry-point discovery: two symbol functions around an unnamed gap of code, a leaf,
# and a data word. The configuration names addresses in all of these places.
    .set noreorder
    .set noat
    .text

    .globl _start
    .type _start, @function
_start:
    jal     worker
    nop
    jal     leaf
    nop
1:  b       1b
    nop
    .size _start, .-_start

    .type worker, @function
worker:
    addiu   $v0, $zero, 1
    addiu   $v0, $v0, 2          # configured: resumable inside worker
    addiu   $v0, $v0, 3
    jr      $ra
    nop
    .size worker, .-worker

# No symbol covers these words; nothing calls them or takes their address.
    addiu   $v1, $zero, 5
    addiu   $v1, $v1, 6          # configured: a standalone entry function
    addiu   $v1, $v1, 7
    jal     leaf                 # a stub address without a runtime handler
    nop                          # a stub address the runtime serves (memcpy)
    addiu   $v1, $v1, 10         # where the call returns to

    .type leaf, @function
leaf:
    jr      $ra
    nop
    .size leaf, .-leaf

    .data
    .globl table
table:
    .word   0x12345678           # configured, but data: ignored
