"""Writes a file through a shared writable mapping twice, as a program that
keeps a file mapped would.

    write_through_mapping.py FILE hold|let-go MARK

Maps FILE and writes its first byte again with itself, which makes the page
dirty (and gives the file new times); writes MARK.ready and waits. On
SIGUSR1 it writes b'EVIL' over the first bytes through the same mapping (a
page already dirty: no new times), undoes the mapping when told let-go, and
writes MARK. Then it waits until killed.
"""
import mmap
import os
import signal
import sys


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in ('hold', 'let-go'):
        sys.exit(__doc__)
    path, keep, mark = sys.argv[1:]
    fd = os.open(path, os.O_RDWR)
    mapping = mmap.mmap(fd, 0)
    os.close(fd)  # the mapping keeps the file open for writing
    mapping[0:1] = mapping[0:1]

    def write_again(*_):
        mapping[0:4] = b'EVIL'
        if keep == 'let-go':
            mapping.close()
        open(mark, 'w').close()

    signal.signal(signal.SIGUSR1, write_again)
    open(mark + '.ready', 'w').close()
    while True:
        signal.pause()


if __name__ == '__main__':
    main()
