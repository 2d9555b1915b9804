/* Two switches as a non-PIC compiler lowers them: `dispatch` bounds its index with SLTIU before
   the table load, `masked` bounds it with a mask, so its table can only be configured. */
volatile int sink;

void dispatch(int v) {
    switch (v) {
    case 0: sink = 3; break;
    case 1: sink = sink * 7; break;
    case 2: sink += 11; break;
    case 3: sink ^= 0x55; break;
    case 4: sink = sink >> 2; break;
    case 5: sink -= 9; break;
    case 7: sink = sink / 3; break;
    default: sink = 0;
    }
}

void masked(int v) {
    switch (v & 7) {
    case 0: sink = 3; break;
    case 1: sink = sink * 7; break;
    case 2: sink += 11; break;
    case 3: sink ^= 0x55; break;
    case 4: sink = sink >> 2; break;
    case 5: sink -= 9; break;
    case 6: sink = sink / 3; break;
    case 7: sink = sink * 13; break;
    }
}

void _start(void) {
    dispatch(sink);
    masked(sink);
    for (;;) {
    }
}
