#!/usr/bin/env python3
"""The Windows launcher under Wine on a virtual X screen (Xvfb), looked at with the X tools.

One layout case per run (--case): BrackwenLauncher.exe is copied into a fresh folder of its own,
which is then its launcher folder, and started there. The window must sit where the layout puts
it and be as large as it says (xwininfo), decorated or not (the Motif hints Wine sets), and, on
the desktop, refuse to shrink below its minimum when Windows itself asks it to; the footer and
header must read right (tesseract); closed as Windows closes a window (taskkill without /f), the
launcher must end with exit code 0 and leave exactly the launcher.ini it was given, or the default
one. The screenshot stays under screens/ to be looked at.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

TITLE = "Brackwen Launcher"
LAYOUT_VARIABLES = ["BRACKWEN_LAUNCHER_UI", "GAMESCOPE_WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP", "SteamDeck",
                    "SteamTenfoot", "DISPLAY", "XAUTHORITY"]

# screen, Windows DPI, variables, expected (x, y, width, height), minimum client size or None
# for the undecorated couch window, and whether a launcher.ini names a game executable saved in
# a folder whose name goes beyond ASCII, as code-page text (the footer then shows the settings'
# summary).
CASES = {
    "desktop_dpi1": ((1920, 1080), 96, {}, (550, 220, 820, 640), (640, 480), False),
    "desktop_dpi1_5": ((1920, 1080), 144, {}, (345, 60, 1230, 960), (960, 720), False),
    "couch_1280x800": ((1280, 800), 96, {"BRACKWEN_LAUNCHER_UI": "couch"}, (0, 0, 1280, 800), None, False),
    "couch_1920x1080": ((1920, 1080), 96, {"BRACKWEN_LAUNCHER_UI": "COUCH", "GAMESCOPE_WAYLAND_DISPLAY": "g"},
                        (0, 0, 1920, 1080), None, False),
    "desktop_saved_game": ((1920, 1080), 96, {}, (550, 220, 820, 640), (640, 480), True),
}
GAME_FOLDER = "Spiele \u00c4"
CODE_PAGE = "cp1252"  # Wine's ANSI code page in the C.UTF-8 locale that wine-run sets

SELECTED_TAB = (51, 97, 56)  # the selected tab's fill, (0.20, 0.38, 0.22)


# A busy machine takes its time to start Wine and the launcher and to draw each frame: every
# state the test needs is awaited, for this long at most.
AWAIT_SECONDS = 120


class Failure(Exception):
    pass


def await_state(holds, seconds=AWAIT_SECONDS, pause=0.25):
    """Whether holds() came true before the time allowed ran out."""
    end = time.monotonic() + seconds
    while not holds():
        if time.monotonic() >= end:
            return False
        time.sleep(pause)
    return True


def check(condition, message):
    if not condition:
        raise Failure(message)


class Session:
    def __init__(self, args, screen):
        self.args = args
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", "1", "-noreset", "-nolisten", "tcp", "-screen", "0", "%dx%dx24" % screen],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.display = ":" + self.server.stdout.readline().decode().strip()
        check(self.display != ":", "Xvfb did not start")
        self.launcher = None

    def x_tool(self, *command):
        return subprocess.run(list(command), env=dict(os.environ, DISPLAY=self.display, OMP_THREAD_LIMIT="1"),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True).stdout

    def wine(self, *command, extra=None):
        environment = {k: v for k, v in os.environ.items() if k not in LAYOUT_VARIABLES}
        environment.update(DISPLAY=self.display, LP_NUM_THREADS="2", **(extra or {}))
        return [self.args.wine_run, self.args.prefix, *command], environment

    def run_wine(self, *command):
        line, environment = self.wine(*command)
        return subprocess.run(line, env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)

    def start_launcher(self, folder, extra):
        # The exit code is the one the program gives on the Windows side, which a batch file
        # notes down. The Unix process's own status can differ: Wine's server kills the Unix
        # process of an ended program that has not gone half a second later, and on a busy
        # machine the Unix libraries under its OpenGL take longer than that to tear down.
        (folder / "run.bat").write_text("@BrackwenLauncher.exe\r\n@echo %errorlevel% > exit_code.txt\r\n")
        line, environment = self.wine("cmd.exe", "/c", "run.bat", extra=extra)
        self.launcher = subprocess.Popen(line, cwd=folder, env=environment, stdout=subprocess.DEVNULL,
                                         stderr=subprocess.DEVNULL)
        found = []

        def shown():
            found[:] = self.x_tool("xdotool", "search", "--onlyvisible", "--name", "^%s$" % TITLE).split()
            check(found or self.launcher.poll() is None, "the launcher ended with %s before it showed a window"
                  % self.launcher.returncode)
            return bool(found)

        check(await_state(shown, pause=0.1), "no window named %r appeared" % TITLE)
        return found[0]

    def close(self):
        if self.launcher and self.launcher.poll() is None:
            self.run_wine("taskkill", "/f", "/im", "BrackwenLauncher.exe")
            self.launcher.kill()
            self.launcher.wait()
        self.server.kill()
        self.server.wait()


def geometry(session, window):
    info = session.x_tool("xwininfo", "-id", window)
    values = [re.search(label + r"\s*(-?\d+)", info) for label in
              ("Absolute upper-left X:", "Absolute upper-left Y:", "Width:", "Height:")]
    return tuple(int(v.group(1)) if v else -1 for v in values)


def capture(session, path):
    session.x_tool("import", "-window", "root", str(path))
    ppm = subprocess.run(["convert", str(path), "-depth", "8", "ppm:-"], stdout=subprocess.PIPE).stdout
    header = ppm.split(b"\n", 3)
    width, height = (int(n) for n in header[1].split())
    return width, height, header[3]


def drawn_whole(session, window, path):
    """The selected tab is drawn, and so is the window's bottom right corner (the screen around it
    is black), so the drawing has caught up with the window's final size."""
    x, y, w, h = geometry(session, window)
    if w <= 0:
        return False
    width, height, pixels = capture(session, path)
    corner = (y + h - 2) * width + (x + w - 2)
    if corner * 3 + 3 > len(pixels) or sum(pixels[corner * 3:corner * 3 + 3]) == 0:
        return False
    tab = bytes(SELECTED_TAB)
    return pixels.count(tab) >= 50


def read_text(path, box, folder, name):
    x, y, w, h = box
    crop = folder / (name + ".png")
    # Light text on a dark ground reads best inverted, and small text enlarged.
    subprocess.run(["convert", str(path), "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-negate",
                    "-resize", "200%" if h < 200 else "100%", str(crop)], check=True)
    return subprocess.run(["tesseract", str(crop), "stdout", "--psm", "6"], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, env=dict(os.environ, OMP_THREAD_LIMIT="1")).stdout


def motif_decorations(session, window):
    hints = re.search(r"_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)", session.x_tool("xprop", "-id", window))
    check(hints, "the window has no Motif hints")
    return int(hints.group(1).split(",")[2], 16)


def set_dpi(session, dpi):
    key = r"HKCU\Control Panel\Desktop"
    if dpi == 96:
        session.run_wine("reg", "delete", key, "/v", "LogPixels", "/f")
    else:
        result = session.run_wine("reg", "add", key, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(dpi), "/f")
        check(result.returncode == 0, "Wine's DPI could not be set")


def run_case(args, name):
    screen, dpi, variables, expected, minimum, saved_game = CASES[name]
    work = Path(args.work)
    folder = work / "fixtures" / name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    shutil.copy(args.launcher, folder / "BrackwenLauncher.exe")
    default_ini = Path(args.expected_ini).read_bytes()
    expected_ini = default_ini
    footer_texts = ["PLAY", "Game files not found"]
    if saved_game:
        game = folder / GAME_FOLDER / "SLES_912.07"
        game.parent.mkdir()
        shutil.copy("/bin/true", game)  # an ELF file
        # Wine shows the Unix root as drive Z:, and the program sees that path.
        elf_line = ("elf = Z:" + str(game).replace("/", "\\")).encode(CODE_PAGE)
        expected_ini = default_ini.replace(b"elf = \r\n", elf_line + b"\r\n")
        (folder / "launcher.ini").write_bytes(expected_ini)
        footer_texts = ["PLAY", "GPU", "3x", "windowed"]
    screens = work / "screens"
    screens.mkdir(exist_ok=True)
    shot = screens / ("wine_%s.png" % name)

    session = Session(args, screen)
    try:
        set_dpi(session, dpi)
        window = session.start_launcher(folder, variables)
        check(await_state(lambda: drawn_whole(session, window, shot)), "the window was never drawn whole")
        x, y, w, h = geometry(session, window)
        check((x, y, w, h) == expected, "geometry %s, expected %s" % ((x, y, w, h), expected))
        decorations = motif_decorations(session, window)
        check((decorations != 0) == (minimum is not None), "Motif decorations 0x%x" % decorations)

        texts = {}

        def read_right():
            capture(session, shot)
            texts["footer"] = read_text(shot, (x, y + h - h // 9, w, h // 9), folder, "footer")
            texts["header"] = read_text(shot, (x, y, w, h // 5), folder, "header")
            return all(text in texts["footer"] for text in footer_texts) and \
                "Brackwen" in texts["header"] and "Advanced" in texts["header"]

        await_state(read_right, pause=0.5)
        footer, header = texts["footer"], texts["header"]
        check(all(text in footer for text in footer_texts), "footer reads %r, expected %s" % (footer, footer_texts))
        check("Brackwen" in header and "Advanced" in header, "header reads %r" % header)

        if minimum:
            # Outer sizes far below the minimum: the window keeps its minimum client size.
            asked = session.run_wine(args.size_request, TITLE, "200", "150")
            check(asked.returncode == 0, "the size request found no window")
            # The window answers the request some frames later: it takes a size, which must be
            # its minimum.
            await_state(lambda: geometry(session, window)[2:] != (w, h))
            capture(session, screens / ("wine_%s_size_request.png" % name))
            check(geometry(session, window)[2:] == minimum, "shrunk to %s, minimum %s"
                  % (geometry(session, window)[2:], minimum))

        session.run_wine("taskkill", "/im", "BrackwenLauncher.exe")
        try:
            session.launcher.wait(timeout=20)
        except subprocess.TimeoutExpired:
            raise Failure("the launcher was still running 20 s after its window was closed")
        noted = folder / "exit_code.txt"
        code = noted.read_text().strip() if noted.exists() else "none noted"
        check(code == "0", "the launcher ended with exit code %s" % code)
        written = (folder / "launcher.ini").read_bytes()
        check(written == expected_ini, "launcher.ini is %r, expected %r" % (written, expected_ini))
    finally:
        if dpi != 96:
            set_dpi(session, 96)
        session.close()
    print("%s: geometry %d,%d %dx%d, screenshot %s" % (name, x, y, w, h, shot))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--case", required=True, choices=sorted(CASES))
    parser.add_argument("--launcher", required=True)
    parser.add_argument("--size-request", required=True)
    parser.add_argument("--wine-run", required=True)
    parser.add_argument("--prefix", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--expected-ini", required=True, help="the default launcher.ini")
    args = parser.parse_args()
    try:
        run_case(args, args.case)
    except Failure as failure:
        print("%s: %s" % (args.case, failure), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
