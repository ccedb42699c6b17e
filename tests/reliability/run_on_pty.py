#!/usr/bin/env python3
"""Runs a full-screen program on an 80 x 25 pseudo-terminal, types KEYS once
the program has drawn something, reads everything it writes, and exits with
its status (128 + signal when a signal ended it).

Usage: run_on_pty.py KEYS PROGRAM [ARGS...]
"""
import fcntl
import os
import pty
import struct
import sys
import termios


def main():
    keys = sys.argv[1].encode()
    pid, fd = pty.fork()
    if pid == 0:
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
        os.environ["TERM"] = "xterm"
        os.execv(sys.argv[2], sys.argv[2:])
    typed = False
    while True:
        try:
            data = os.read(fd, 65536)
        except OSError:
            break
        if not data:
            break
        sys.stdout.buffer.write(data)
        if not typed:
            os.write(fd, keys)
            typed = True
    _, status = os.waitpid(pid, 0)
    if os.WIFSIGNALED(status):
        sys.exit(128 + os.WTERMSIG(status))
    sys.exit(os.WEXITSTATUS(status))


if __name__ == "__main__":
    main()
