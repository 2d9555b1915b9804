ENTRY(_start)
SECTIONS
{
  .sbss 0x1000 (NOLOAD) : { *(.sbss) }
  .bss 0x2000 (NOLOAD) : { *(.bss) }
  .text 0x10000 : { *(.text) }
  .ctors : { KEEP(*(.ctors)) }
  .init_array : { KEEP(*(.init_array)) }
  .data 0x20000 : { *(.data) }
  _gp = 0x28000;
  /DISCARD/ : { *(.MIPS.abiflags) *(.reginfo) *(.pdr) *(.gnu.attributes) }
}
