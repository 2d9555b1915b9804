/* difftest: n32
 * Compares with zero look at the whole 64-bit register: values whose low word has the other
 * sign than the doubleword, through every branch form that compares with zero. */
#include "tinylibc.h"

unsigned classify(int64_t v);

__asm__(
    "    .text\n"
    "    .set noreorder\n"
    "    .macro TEST br, bit\n"
    "    \\br   $a0, 91f\n"
    "    nop\n"
    "    b      92f\n"
    "    nop\n"
    "91: ori    $v0, $v0, \\bit\n"
    "92:\n"
    "    .endm\n"
    "    .macro TESTL br, bit\n"
    "    \\br   $a0, 93f\n"
    "    ori    $v0, $v0, \\bit\n"
    "93:\n"
    "    .endm\n"
    "    .globl classify\n"
    "    .type classify, @function\n"
    "classify:\n"
    "    move   $v0, $zero\n"
    "    TEST bltz, 1\n"
    "    TEST bgez, 2\n"
    "    TEST blez, 4\n"
    "    TEST bgtz, 8\n"
    "    TESTL bltzl, 16\n"
    "    TESTL bgezl, 32\n"
    "    TESTL blezl, 64\n"
    "    TESTL bgtzl, 128\n"
    "    jr     $ra\n"
    "    nop\n"
    "    .size classify, .-classify\n"
    "    .set reorder\n");

static volatile int64_t values[] = {0, 1, -1, (int64_t)0xffffffff00000001ull, 0x00000001ffffffffll,
                                    (int64_t)0x8000000000000000ull, 0x7fffffffffffffffll, 0xffffffffll,
                                    (int64_t)0xffffffff00000000ull, 0x100000000ll};

int main(void) {
    for (unsigned i = 0; i < sizeof values / sizeof values[0]; ++i)
        tprintf("%llx: %x\n", (unsigned long long)values[i], classify(values[i]));
    return 0;
}
