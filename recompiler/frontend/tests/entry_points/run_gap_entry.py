#!/usr/bin/env python3
"""run_gap_entry.py BUILD_DIR WORK_DIR

Recompiles gap_entry.c with its unnamed code configured as an entry point, runs the result on
the test runtime under every checkpoint policy and compares with QEMU. Exits non-zero on any
difference."""

import pathlib
import subprocess
import sys

SOURCE_DIR = pathlib.Path(__file__).resolve().parents[4]
sys.path.insert(0, str(SOURCE_DIR / "tests" / "difftest"))
import harness  # noqa: E402


def main():
    build, work = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    work.mkdir(parents=True, exist_ok=True)
    source = pathlib.Path(__file__).with_name("gap_entry.c")
    elf = work / "guest.elf"
    harness.build_guest(source, "o32", elf)
    expected = harness.expected_outcome(source, "o32", elf, work)
    symbols = subprocess.run(["mipsel-linux-gnu-nm", str(elf)], capture_output=True, text=True, check=True).stdout
    anchor = next(int(line.split()[0], 16) for line in symbols.splitlines() if line.endswith(" anchor"))
    out = work / "recompiled"
    out.mkdir(exist_ok=True)
    for stale in out.glob("*"):
        stale.unlink()
    config = work / "gap_entry.toml"
    config.write_text(f'[general]\ninput = "{elf}"\noutput = "{out}"\nsingle_file_output = true\n'
                      f'entry_points = ["0x{anchor + 8:x}"]\n')
    report = harness.checked([str(build / "recompiler" / "quomp"), str(config)], "quomp").stdout
    if b"synthesized 1 standalone configured guest entry point(s)" not in report:
        print("FAIL: the gap did not become a standalone entry function")
        return 1
    runtime = harness.RuntimeBuild(build, work)
    binary = work / "gap_entry"
    runtime.link_guest(out, "plain", binary)
    failed = 0
    for policy in harness.CHECKPOINT_POLICIES:
        problem = harness.compare(expected, harness.run_recompiled(binary, elf, policy))
        print(f"{'FAIL' if problem else 'PASS'} checkpoints={policy}{': ' + problem if problem else ''}")
        failed += bool(problem)
    return 1 if failed else 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except harness.HarnessError as e:
        print(f"FAIL: {e}")
        sys.exit(1)
