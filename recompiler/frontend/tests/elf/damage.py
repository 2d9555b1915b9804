#!/usr/bin/env python3
"""damage.py GUEST OUTDIR

Writes copies of a real little-endian ELF32 guest with one header field changed each, into
OUTDIR: sections and loadable segments whose bytes lie (partly) outside the file, which a reader
must refuse, and the cases real toolchains write, which it must accept (a no-bits section that
points past the end, an empty section at the very end of the file, no section headers). The
guest needs a .text, a .bss, an empty .mdebug.abi32 and a PT_LOAD segment."""

import pathlib
import struct
import sys

SHDR, PHDR = 40, 32
PT_LOAD = 1


def sections(elf):
    shoff, = struct.unpack_from("<I", elf, 0x20)
    shnum, shstrndx = struct.unpack_from("<HH", elf, 0x30)
    names_at = struct.unpack_from("<I", elf, shoff + shstrndx * SHDR + 16)[0]
    found = {}
    for i in range(shnum):
        at = shoff + i * SHDR
        name_offset, = struct.unpack_from("<I", elf, at)
        end = elf.index(b"\0", names_at + name_offset)
        found[elf[names_at + name_offset:end].decode()] = at
    return found


def first_load(elf):
    phoff, = struct.unpack_from("<I", elf, 0x1C)
    phnum, = struct.unpack_from("<H", elf, 0x2C)
    for i in range(phnum):
        at = phoff + i * PHDR
        if struct.unpack_from("<I", elf, at)[0] == PT_LOAD and struct.unpack_from("<I", elf, at + 16)[0] != 0:
            return at
    raise SystemExit("damage.py: the guest has no loadable segment with bytes")


def main():
    guest, outdir = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    elf = guest.read_bytes()
    size = len(elf)
    shdr = sections(elf)
    text, bss, empty = shdr[".text"], shdr[".bss"], shdr[".mdebug.abi32"]
    text_offset, = struct.unpack_from("<I", elf, text + 16)
    load = first_load(elf)
    load_offset, = struct.unpack_from("<I", elf, load + 4)

    # name: (field offset in the file, new 32-bit value) ...
    cases = {
        "text_offset_past_end": [(text + 16, size + 0x1000)],
        "text_runs_past_end": [(text + 20, size - text_offset + 4)],
        "text_huge_size": [(text + 20, 0xFFFFFFF0)],
        "segment_offset_past_end": [(load + 4, size + 0x1000)],
        "segment_runs_past_end": [(load + 16, size - load_offset + 4)],
        "segment_huge_size": [(load + 16, 0xFFFFFFF0), (load + 20, 0xFFFFFFF0)],
        "legal_nobits_past_end": [(bss + 16, size + 0x1000), (bss + 20, 0x100000)],
        "legal_empty_at_end": [(empty + 16, size)],
        "legal_no_section_headers": [(0x20, 0), (0x30, 0)],  # e_shoff; e_shnum and e_shstrndx
    }
    outdir.mkdir(parents=True, exist_ok=True)
    for name, patches in cases.items():
        damaged = bytearray(elf)
        for at, value in patches:
            struct.pack_into("<I", damaged, at, value)
        (outdir / f"{name}.elf").write_bytes(damaged)


if __name__ == "__main__":
    main()
