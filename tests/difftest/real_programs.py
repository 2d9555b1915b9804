"""Real programs from Debian source packages as guests: zlib, and the Lua interpreter around
any script. Their sources are fetched once into a cache (scripts/fetch-source) and never kept in
the tree. Each runs as an o32 guest against QEMU and as an R5900 guest against its native build."""

import pathlib
import shutil

import harness

FETCH_SOURCE = harness.SOURCE_DIR / "scripts" / "fetch-source"
GUESTS_DIR = harness.SOURCE_DIR / "tests" / "guests"
ABIS = ["o32", "r5900"]

ZLIB_SOURCES = ["adler32.c", "crc32.c", "deflate.c", "inflate.c", "inftrees.c", "inffast.c", "trees.c", "zutil.c"]
# The interpreter core and the libraries that need no operating system (no io, os, package or
# debug library).
LUA_SOURCES = ["lapi.c", "lcode.c", "lctype.c", "ldebug.c", "ldo.c", "ldump.c", "lfunc.c", "lgc.c", "llex.c",
               "lmem.c", "lobject.c", "lopcodes.c", "lparser.c", "lstate.c", "lstring.c", "ltable.c", "ltm.c",
               "lundump.c", "lvm.c", "lzio.c", "lauxlib.c", "lbaselib.c", "lcorolib.c", "lmathlib.c", "lstrlib.c",
               "ltablib.c", "lutf8lib.c"]
# Lua seeds its string hashes from the clock and from stack and heap addresses, which differ
# between QEMU and the test runtime; its own configuration macro fixes the seed.
LUA_FLAGS = ["-Dluai_makeseed(L)=0x2545f491u"]
# Settings of luaconf.h that are no macros to define from outside. Its stack limit is cut to a
# size that a Lua stack overflow reaches long before the guest heap (16 MiB) runs out.
LUA_SETTINGS = {"#define LUA_32BITS\t0": "#define LUA_32BITS\t1",
                "#define LUAI_MAXSTACK\t\t1000000": "#define LUAI_MAXSTACK\t\t100000"}
# The script stands alone at a fixed address, so that the code and every other datum lie where
# they lie for any script, and the generated code is the same for all of them.
LUA_SCRIPT_ADDRESS = 0x01800000


def source_tree(package, cache):
    done = harness.checked([str(FETCH_SOURCE), "--cache", str(cache), package], f"fetching {package}",
                           timeout=harness.FETCH_TIMEOUT)
    return pathlib.Path(done.stdout.decode().strip().splitlines()[-1])


def zlib_program(cache):
    tree = source_tree("zlib", cache)
    # Z_SOLO: zlib without its own use of the C library; the guest hands it the allocator.
    return harness.GuestProgram("zlib", [*(tree / f for f in ZLIB_SOURCES), GUESTS_DIR / "zlib" / "zlib_roundtrip.c"],
                                full_libc=True, include_dirs=[tree], flags=["-DZ_SOLO"])


def lua_tree(cache, workroot):
    """The interpreter sources, configured for 32-bit integers and single-precision floats (the
    R5900's FPU) in a copy of their configuration header."""
    tree = workroot / "lua-32bits"
    if tree.exists():
        return tree
    original = source_tree("lua5.4", cache) / "src"
    partial = workroot / "lua-32bits.partial"
    shutil.rmtree(partial, ignore_errors=True)
    shutil.copytree(original, partial)
    config = partial / "luaconf.h"
    text = config.read_text()
    for setting, value in LUA_SETTINGS.items():
        if setting not in text:
            raise harness.HarnessError(f"{original}/luaconf.h: no '{setting}' to change")
        text = text.replace(setting, value)
    config.write_text(text)
    # Debian's build writes this header; only the module search paths, unused here, read it.
    (partial / "lua5.4-deb-multiarch.h").write_text('#define DEB_HOST_MULTIARCH "guest"\n')
    partial.rename(tree)
    return tree


def lua_program(script, tree, workdir):
    """The interpreter around one script, which becomes lua_script.inc: its bytes and a NUL."""
    workdir.mkdir(parents=True, exist_ok=True)
    data = pathlib.Path(script).read_bytes() + b"\0"
    lines = (",".join(str(b) for b in data[i:i + 32]) + "," for i in range(0, len(data), 32))
    (workdir / "lua_script.inc").write_text("\n".join(lines) + "\n")
    return harness.GuestProgram(f"lua-{pathlib.Path(script).stem}",
                                [*(tree / f for f in LUA_SOURCES), GUESTS_DIR / "lua" / "lua_guest.c"],
                                full_libc=True, include_dirs=[tree, workdir], flags=LUA_FLAGS,
                                link_flags=[f"-Wl,--section-start=.lua_script={LUA_SCRIPT_ADDRESS:#x}"])
