#!/usr/bin/env python3
"""Runs a full-screen program on an 80 x 25 pseudo-terminal and types keys
when the screen shows given texts; passes on everything the program writes and
exits with its status (128 + signal when a signal ended it).

Usage: run_on_pty.py [--step TEXT KEYS]... -- PROGRAM [ARGS...]

Each step waits until TEXT has appeared in the output written since the
previous step (an empty TEXT: any output at all), then types KEYS. After the
last step the program is left to end by itself.
"""
import fcntl
import os
import pty
import struct
import sys
import termios


def parse(argv):
    steps, i = [], 1
    while argv[i] != "--":
        assert argv[i] == "--step"
        steps.append((argv[i + 1].encode(), argv[i + 2].encode()))
        i += 3
    return steps, argv[i + 1:]


def main():
    steps, command = parse(sys.argv)
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ["TERM"] = "xterm"
        os.execv(command[0], command)
    seen = b""
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        sys.stdout.buffer.write(data)
        seen += data
        if steps and steps[0][0] in seen and seen:
            os.write(fd, steps[0][1])
            steps.pop(0)
            seen = b""
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
