#!/usr/bin/env python3
"""Shrink through trovex's window against the same commands run bare.

trovex draws the archiver's output in the lower rectangle of the screen
(RunCommandInWindow, on a pseudo-terminal); this measures what that drawing
costs. For each run a fresh copy of a corpus (default /usr/include) is made
as subdirectory T; then either

  window: trovex on an 80x25 pseudo-terminal, keys "t", "T", Enter, timed
          from Enter until the erase script has come and gone again (the
          last step on disk; putting the screen back costs next to nothing), or
  cl:     trovexcl -Z T with its output thrown away: the same steps and the
          same archive check, on no screen, or
  bare:   the commands trovex runs, each through doscmd with its output
          thrown away: TREEWIPE >..\\SUBDEL.BAT and PKZIP -A -p -r T.drs *.*
          in T, then SUBDEL, then erasing SUBDEL.BAT; no archive check.

Window against cl is the cost of drawing; window against bare adds the
archive check, which is trovex's own work.

Usage: bench/window.py [BIN_DIR] [RUNS] [CORPUS]   (build/bin, 5, /usr/include)
Prints the medians and both ratios (target: window at most 1.2x bare).
"""
import os
import pty
import fcntl
import struct
import termios
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BIN = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/bin")
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
CORPUS = sys.argv[3] if len(sys.argv) > 3 else "/usr/include"
# Markers without blanks: the terminal backend sends only cells that
# changed, so a blank between two words may be skipped over.
MENU_HELP = b"designated"
PROMPT = b"Sub-Directory"


def environment():
    env = dict(os.environ, PATH=BIN + ":" + os.environ.get("PATH", ""), TERM="xterm-256color")
    env.pop("COMSPEC", None)
    return env


def fresh_tree(work):
    run = os.path.join(work, "run")
    shutil.rmtree(run, ignore_errors=True)
    os.mkdir(run)
    subprocess.run(["cp", "-a", CORPUS, os.path.join(run, "T")], check=True)
    return run


def drain(fd, wait):
    """Reads what the terminal has for up to wait seconds; the last bytes read."""
    ready, _, _ = select.select([fd], [], [], wait)
    if not ready:
        return b""
    try:
        chunk = os.read(fd, 65536)
    except OSError:
        chunk = b""
    if not chunk:
        raise RuntimeError("trovex ended early")
    return chunk


def read_until(fd, marker, timeout=600):
    """Reads the terminal's output until marker appears."""
    buffer = b""
    deadline = time.monotonic() + timeout
    while marker not in buffer:
        if time.monotonic() > deadline:
            raise TimeoutError(marker)
        buffer = (buffer + drain(fd, 0.5))[-4096:]


def wait_for_script_round_trip(fd, script, timeout=600):
    """Keeps the terminal drained until the script file has appeared and gone."""
    deadline = time.monotonic() + timeout
    appeared = False
    while not (appeared and not os.path.exists(script)):
        if time.monotonic() > deadline:
            raise TimeoutError(script)
        drain(fd, 0.002)
        appeared = appeared or os.path.exists(script)


def shrink_in_window(work):
    run = fresh_tree(work)
    # The terminal has its size before trovex starts and asks for it.
    fd, terminal = pty.openpty()
    fcntl.ioctl(terminal, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    trovex = subprocess.Popen([os.path.join(BIN, "trovex")], cwd=run, env=environment(),
                              stdin=terminal, stdout=terminal, stderr=terminal, start_new_session=True,
                              preexec_fn=lambda: fcntl.ioctl(0, termios.TIOCSCTTY, 0))
    os.close(terminal)
    read_until(fd, MENU_HELP)
    os.write(fd, b"t")
    read_until(fd, PROMPT)
    os.write(fd, b"T")
    start = time.monotonic()
    os.write(fd, b"\r")
    wait_for_script_round_trip(fd, os.path.join(run, "SUBDEL.BAT"))
    elapsed = time.monotonic() - start
    os.write(fd, b"e")
    while trovex.poll() is None:
        try:
            drain(fd, 0.1)
        except RuntimeError:
            break
    trovex.wait()
    os.close(fd)
    if not os.path.exists(os.path.join(run, "T", "T.drs")):
        raise RuntimeError("no archive made through the window")
    return elapsed


def shrink_bare(work):
    run = fresh_tree(work)
    env = environment()
    doscmd = os.path.join(BIN, "doscmd")
    quiet = dict(stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, env=env)
    start = time.monotonic()
    subprocess.run([doscmd, "/C", "TREEWIPE >..\\SUBDEL.BAT"], cwd=os.path.join(run, "T"), **quiet)
    subprocess.run([doscmd, "/C", "PKZIP -A -p -r T.drs *.*"], cwd=os.path.join(run, "T"), **quiet)
    subprocess.run([doscmd, "/C", "SUBDEL"], cwd=run, **quiet)
    os.unlink(os.path.join(run, "SUBDEL.BAT"))
    return time.monotonic() - start


def shrink_command_line(work):
    run = fresh_tree(work)
    start = time.monotonic()
    subprocess.run([os.path.join(BIN, "trovexcl"), "-Z", "T"], cwd=run, env=environment(),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    elapsed = time.monotonic() - start
    if not os.path.exists(os.path.join(run, "T", "T.drs")):
        raise RuntimeError("no archive made by trovexcl")
    return elapsed


def main():
    work = tempfile.mkdtemp(prefix="trovex-window-")
    try:
        window, cl, bare = [], [], []
        for _ in range(RUNS):  # alternating, so all see the same machine
            bare.append(shrink_bare(work))
            cl.append(shrink_command_line(work))
            window.append(shrink_in_window(work))
        w, c, b = statistics.median(window), statistics.median(cl), statistics.median(bare)
        listed = lambda xs: ", ".join(f"{x:.3f}" for x in xs)
        print(f"corpus {CORPUS}, {RUNS} runs each, {os.cpu_count()} cores")
        print(f"bare commands:     median {b:.3f} s  (all: {listed(bare)})")
        print(f"trovexcl -Z:       median {c:.3f} s  (all: {listed(cl)})")
        print(f"through the window median {w:.3f} s  (all: {listed(window)})")
        print(f"window / trovexcl -Z {w / c:.2f}x: the cost of drawing (both run the archive check)")
        print(f"window / bare        {w / b:.2f}x: drawing and the archive check (target: 1.20x or less)")
    finally:
        subprocess.run(["chmod", "-R", "u+w", work])
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
