# Start file of the guest programs: sets $gp, calls main and exits with its result.
# The system calls the tiny libc needs live here too, so the C side has no inline assembly.
#if _MIPS_SIM == _ABIN32
#define NR_write 6001
#define NR_exit 6058
#else
#define NR_write 4004
#define NR_exit 4001
#endif

    .text
    .set noreorder

    .globl __start
    .ent __start
__start:
    lui $gp, %hi(_gp)
    addiu $gp, $gp, %lo(_gp)
    addiu $sp, $sp, -32
    jal main
    nop
    move $a0, $v0
    li $v0, NR_exit
    syscall
    .end __start

    .globl sys_write
    .ent sys_write
sys_write:
    li $v0, NR_write
    syscall
    jr $ra
    nop
    .end sys_write

    .globl sys_exit
    .ent sys_exit
sys_exit:
    li $v0, NR_exit
    syscall
    .end sys_exit
