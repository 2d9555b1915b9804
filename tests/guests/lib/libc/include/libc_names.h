#ifndef LIBC_NAMES_H
#define LIBC_NAMES_H

/* Every function of this library is known to the linker as "libc_" + its C name. Code calls
 * memcpy or malloc as usual, but no guest symbol bears a name from the recompiler's table of
 * runtime handlers, so the library is recompiled like the rest of the guest instead of being
 * replaced by handlers; a native build does not displace the host's C library either. */
#define LIBC_NAME(name) __asm__("libc_" #name)

#endif
