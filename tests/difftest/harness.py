"""Differential execution of guest programs: the guest under QEMU (or, for R5900-only code, the
same C source built natively) against the guest recompiled by quomp and built with the test
runtime. Shared by scripts/difftest and scripts/bench-runtime."""

import concurrent.futures
import dataclasses
import hashlib
import os
import pathlib
import re
import shutil
import subprocess
import threading
import time

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[2]
RUNTIME_DIR = SOURCE_DIR / "tests" / "runtime"
GUEST_LIB_DIR = SOURCE_DIR / "tests" / "guests" / "lib"
FULL_LIBC_DIR = GUEST_LIB_DIR / "libc"

GUEST_CC = "mipsel-linux-gnu-gcc"
# Guests are linked low so that every segment lies in the 32 MiB of main RAM (the n32 default
# text address would land on the hardware registers).
GUEST_COMMON_FLAGS = ["-O2", "-ffreestanding", "-nostdlib", "-static", "-fno-pic", "-mno-abicalls",
                      "-Wl,-Ttext-segment=0x100000", "-Wl,--build-id=none"]
ABI_FLAGS = {
    "o32": ["-march=mips2", "-mabi=32", "-msingle-float", "-mno-odd-spreg"],
    "n32": ["-march=mips3", "-mabi=n32"],
    "r5900": ["-march=r5900", "-mabi=32", "-msingle-float"],
}
QEMU = {"o32": ["qemu-mipsel"], "n32": ["qemu-mipsn32el", "-cpu", "R4000"]}

RUNTIME_SOURCES = ["src/runtime.cpp", "src/top_loop.cpp", "src/handlers.cpp", "src/guest_runner_main.cpp"]
# The sanitized variant also switches on the generated code's optional paths: returns through the
# runtime's dispatch and the entry-log lines.
VARIANT_FLAGS = {
    "plain": ["-O3"],
    "asan": ["-O1", "-g", "-fsanitize=address,undefined", "-fno-sanitize-recover=undefined",
             "-fno-omit-frame-pointer", "-DTAVX_STRICT_RETURN_DIAGNOSTICS=1", "-DPS2_FUNCTION_LOG_TRACKER",
             "-D_DEBUG"],
}
CHECKPOINT_POLICIES = ["never", "always", "every:7"]
MODES = ["combined", "per-function"]
RUN_TIMEOUT = 300
# A compile is bounded by the processor time it uses, not by the clock: on a busy machine one
# large file takes many times its usual minutes. The clock's limit only stops a compile that
# hangs without working.
COMPILE_CPU_SECONDS = 1800
COMPILE_TIMEOUT = 4 * 3600
FETCH_TIMEOUT = 1800
# Generated code of more files than this is compiled file by file, this many at a time.
COMPILE_SPLIT = 64
COMPILE_WORKERS = 4
MARKER = re.compile(r"difftest:\s*(o32|n32|r5900)\b")


class HarnessError(Exception):
    """A step failed; the message says which and why."""


@dataclasses.dataclass
class Outcome:
    exit_code: int
    stdout: bytes
    stderr: bytes = b""
    seconds: float = 0.0


def run(command, cwd=None, timeout=RUN_TIMEOUT, env=None, cpu_seconds=None):
    """Runs the command, killed after `timeout` seconds; with cpu_seconds, each of its processes
    also stops once it has used that much processor time."""
    if cpu_seconds:
        command = ["prlimit", f"--cpu={cpu_seconds}", "--", *command]
    started = time.monotonic()
    try:
        done = subprocess.run(command, cwd=cwd, capture_output=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        raise HarnessError(f"timed out after {timeout}s: {' '.join(map(str, command[:3]))} ...")
    return Outcome(done.returncode, done.stdout, done.stderr, time.monotonic() - started)


def checked(command, what, **kwargs):
    outcome = run(command, **kwargs)
    if outcome.exit_code != 0:
        tail = outcome.stderr.decode(errors="replace").strip().splitlines()[-12:]
        raise HarnessError(f"{what} failed (exit {outcome.exit_code}): " + " | ".join(tail))
    return outcome


def compiled(command, what):
    """A compile or link step, bounded as COMPILE_CPU_SECONDS says."""
    return checked(command, what, timeout=COMPILE_TIMEOUT, cpu_seconds=COMPILE_CPU_SECONDS)


def program_abi(path, override=None):
    if override:
        return override
    with open(path, errors="replace") as f:
        head = "".join(f.readline() for _ in range(20))
    match = MARKER.search(head)
    return match.group(1) if match else "o32"


@dataclasses.dataclass
class GuestProgram:
    """What one guest is made of besides the start file: its own C and assembly sources, and
    either the tiny libc of the small programs or the fuller one that real programs need (its
    own headers, a heap, formatted output with floats, setjmp/longjmp, maths and the few
    compiler helpers)."""
    name: str
    sources: list
    full_libc: bool = False
    include_dirs: list = dataclasses.field(default_factory=list)
    flags: list = dataclasses.field(default_factory=list)
    link_flags: list = dataclasses.field(default_factory=list)

    @staticmethod
    def single(source):
        return source if isinstance(source, GuestProgram) else GuestProgram(pathlib.Path(source).stem, [source])

    def libc_sources(self, native):
        if not self.full_libc:
            return [GUEST_LIB_DIR / "tinylibc.c"]
        sources = sorted(FULL_LIBC_DIR.glob("*.c"))
        return sources if native else sources + [FULL_LIBC_DIR / "setjmp.S"]

    def compile_flags(self):
        # The fuller libc keeps float code to plain IEEE single operations (no fused multiply-add,
        # no errno path around sqrt), so that a native build rounds like the guest.
        libc = [f"-I{FULL_LIBC_DIR / 'include'}", "-fno-math-errno", "-ffp-contract=off"] if self.full_libc \
            else [f"-I{GUEST_LIB_DIR}"]
        return [*libc, *(f"-I{d}" for d in self.include_dirs), *self.flags]


def build_guest(source, abi, output, extra_flags=()):
    program = GuestProgram.single(source)
    sources = [GUEST_LIB_DIR / "start.S", *program.libc_sources(native=False), *program.sources]
    command = [GUEST_CC, *ABI_FLAGS[abi], *GUEST_COMMON_FLAGS, *extra_flags, *program.compile_flags(),
               *program.link_flags, "-o", str(output), *map(str, sources)]
    compiled(command, "guest build")


def expected_outcome(source, abi, elf, workdir, extra_flags=()):
    """QEMU runs o32 and n32 guests; R5900-only code has no QEMU model, so its C source is built
    natively (its inline assembly stands under __mips__ with a C equivalent beside it)."""
    if abi in QEMU:
        return run([*QEMU[abi], str(elf)])
    program = GuestProgram.single(source)
    if any(not str(s).endswith(".c") for s in program.sources):
        raise HarnessError("an R5900 program must be C so that it can be built natively")
    native = workdir / "native"
    compiled(["gcc", "-O2", "-fno-builtin", "-fno-strict-aliasing", *extra_flags, *program.compile_flags(),
             "-o", str(native), *map(str, program.libc_sources(native=True)), str(GUEST_LIB_DIR / "native_shim.c"),
             *map(str, program.sources)], "native build")
    return run([str(native)])


def recompile(quomp, elf, outdir, mode):
    return recompile_with([str(quomp)], elf, outdir, mode)


def recompile_with(command, elf, outdir, mode):
    """Runs a quomp command (the program, possibly behind an emulator) on a fresh output folder."""
    outdir.mkdir(parents=True, exist_ok=True)
    for stale in outdir.glob("*"):
        stale.unlink()
    config = outdir.parent / f"{mode}.toml"
    config.write_text("[general]\n"
                      f"input = \"{elf}\"\n"
                      f"output = \"{outdir}\"\n"
                      f"single_file_output = {'true' if mode == 'combined' else 'false'}\n")
    return checked([*command, str(config)], f"quomp ({mode})")


class RuntimeBuild:
    """Compiles the test runtime once per variant; each recompiled guest links these objects."""

    def __init__(self, build_dir, workdir):
        self.generated = pathlib.Path(build_dir) / "tests" / "runtime" / "generated"
        if not (self.generated / "ps2_stubs.h").exists():
            raise HarnessError(f"{self.generated}/ps2_stubs.h is missing; build the project first")
        self.workdir = workdir
        self.objects = {}
        self.guard = threading.Lock()
        self.building = {}

    def includes(self):
        return [f"-I{RUNTIME_DIR / 'include'}", f"-I{self.generated}"]

    def objects_for(self, variant):
        if variant in self.objects:
            return self.objects[variant]
        outdir = self.workdir / f"runtime-{variant}"
        outdir.mkdir(parents=True, exist_ok=True)
        sources = [RUNTIME_DIR / s for s in RUNTIME_SOURCES] + [self.generated / "unimplemented_handlers.cpp"]
        objects = []
        for source in sources:
            obj = outdir / (source.stem + ".o")
            compiled(["g++", "-std=c++20", "-msse4.1", *VARIANT_FLAGS[variant], *self.includes(),
                     f"-I{RUNTIME_DIR / 'src'}", "-c", str(source), "-o", str(obj)], f"runtime build ({variant})")
            objects.append(str(obj))
        self.objects[variant] = objects
        return objects

    def link_guest(self, srcdir, variant, output):
        """Guests that differ only in their data (one interpreter around different scripts) give
        the same generated code, so a build is keyed by the generated text and made once."""
        sources = sorted(srcdir.glob("*.cpp"))
        key = hashlib.sha256(variant.encode())
        for path in sorted(srcdir.glob("*.h")) + sources:
            key.update(path.name.encode() + b"\0" + path.read_bytes())
        built = self.workdir / "linked" / key.hexdigest()
        with self.guard:
            lock = self.building.setdefault(built, threading.Lock())
        with lock:
            if not built.exists():
                built.parent.mkdir(exist_ok=True)
                partial = built.with_suffix(".partial")
                compile_flags = ["-std=c++20", "-msse4.1", "-w", *VARIANT_FLAGS[variant], *self.includes(), f"-I{srcdir}"]
                what = f"native build of generated code ({variant})"
                if len(sources) < COMPILE_SPLIT:
                    compiled(["g++", *compile_flags, *map(str, sources), *self.objects_for(variant), "-lfmt",
                             "-o", str(partial)], what)
                else:
                    objects = self.compile_apart(sources, compile_flags, built.with_suffix(".objects"), what)
                    compiled(["g++", *VARIANT_FLAGS[variant], *objects, *self.objects_for(variant), "-lfmt",
                             "-o", str(partial)], what)
                partial.rename(built)
        # A link, not a copy: a copy is open for writing while it is made, a process that another
        # thread starts in that moment holds the handle until it runs its own program, and
        # starting the copy then fails with "Text file busy".
        output.unlink(missing_ok=True)
        try:
            os.link(built, output)
        except OSError:  # another file system
            shutil.copyfile(built, output)
            output.chmod(0o755)


    @staticmethod
    def compile_apart(sources, flags, outdir, what):
        """One compiler per source file, a few at a time: a guest of hundreds of functions in
        per-function mode would otherwise compile them one after another."""
        outdir.mkdir(exist_ok=True)
        objects = [str(outdir / (source.stem + ".o")) for source in sources]
        with concurrent.futures.ThreadPoolExecutor(max_workers=COMPILE_WORKERS) as pool:
            for done in [pool.submit(compiled, ["g++", *flags, "-c", str(source), "-o", obj], what)
                         for source, obj in zip(sources, objects)]:
                done.result()
        return objects


def run_recompiled(binary, elf, policy):
    env = dict(os.environ, ASAN_OPTIONS="detect_leaks=1:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    return run([str(binary), str(elf), "--checkpoints", policy], env=env)


def compare(expected, seen):
    """An empty text when they agree, else what differs."""
    problems = []
    if expected.exit_code != seen.exit_code:
        problems.append(f"exit {seen.exit_code}, expected {expected.exit_code}")
    if expected.stdout != seen.stdout:
        want, got = expected.stdout.splitlines(), seen.stdout.splitlines()
        for i in range(max(len(want), len(got))):
            w = want[i] if i < len(want) else b"<missing>"
            g = got[i] if i < len(got) else b"<missing>"
            if w != g:
                problems.append(f"output line {i + 1}: got {g.decode(errors='replace')!r}, "
                                f"expected {w.decode(errors='replace')!r}")
                break
    if problems and seen.stderr.strip():
        lines = seen.stderr.decode(errors="replace").strip().splitlines()
        telling = [l for l in lines if any(k in l for k in ("ERROR", "runtime error", "guest fault", "runner:"))]
        problems.append("stderr: " + (telling or lines)[0][:300])
    return "; ".join(problems)
