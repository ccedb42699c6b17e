#!/usr/bin/env python3
"""Python's zipfile as another tool writing and reading archives of a tree,
links as links (which zipfile's own helpers follow or write as files).

zipfile_tool.py MODE ARCHIVE   the current directory into ARCHIVE
  plain    deflated entries, sizes in the local headers
  zip64    every entry with ZIP64 size fields, even small ones
  stream   written to a pipe: no seeking back, so sizes follow the data
           in data descriptors (flag bit 3)
  stored, bzip2, lzma   entries of that method
  windows  deflated entries made on Windows: no Unix mode, DOS attributes
           (read-only where the owner may not write)
  imploded deflated entries, and the file IMPLODED.BIN as an entry of
           method 6 (imploded, flag bits 1 and 2: an 8 KiB window, three
           trees), as old DOS archivers made them; its bytes are the file's,
           which no reader here can decode, but a copy must keep
zipfile_tool.py test ARCHIVE   every entry checked (testzip), imploded ones
           aside: exit status 1 when one fails
zipfile_tool.py extract ARCHIVE              checked, then every entry
           extracted into the current directory with its mode
"""
import os
import stat
import struct
import sys
import time
import zipfile


class Unseekable:
    """A file zipfile can only append to, as when writing to a pipe."""

    def __init__(self, raw):
        self.raw = raw

    def write(self, data):
        return self.raw.write(data)

    def flush(self):
        self.raw.flush()


def entries():
    for top, dirs, files in os.walk('.'):
        dirs.sort()
        for name in sorted(dirs) + sorted(files):
            path = os.path.join(top, name)[2:]
            yield path, os.lstat(path)


IMPLODED = 6
METHODS = {'plain': zipfile.ZIP_DEFLATED, 'zip64': zipfile.ZIP_DEFLATED, 'stream': zipfile.ZIP_DEFLATED,
           'windows': zipfile.ZIP_DEFLATED, 'imploded': zipfile.ZIP_DEFLATED, 'stored': zipfile.ZIP_STORED,
           'bzip2': zipfile.ZIP_BZIP2, 'lzma': zipfile.ZIP_LZMA}
READ_ONLY = 0x01
DIRECTORY = 0x10
MADE_ON_DOS = 0


def test(archive):
    with zipfile.ZipFile(archive) as z:
        for info in z.infolist():
            if info.compress_type == IMPLODED:
                continue
            with z.open(info) as entry:
                while entry.read(1 << 20):
                    pass


def central_header(data, start, name):
    """The offset of the central header of name, walking from start."""
    while True:
        name_length, extra_length, comment_length = struct.unpack_from('<HHH', data, start + 28)
        if data[start + 46:start + 46 + name_length] == name.encode():
            return start
        start += 46 + name_length + extra_length + comment_length


def forge_imploded(archive, name):
    """Turns the stored entry name into an imploded one, in both headers:
    flags and method sit 6 bytes into a local header, 8 into a central one."""
    with zipfile.ZipFile(archive) as z:
        local, start = z.getinfo(name).header_offset, z.start_dir
    with open(archive, 'r+b') as out:
        data = bytearray(out.read())
        for at in (local + 6, central_header(data, start, name) + 8):
            flags = struct.unpack_from('<H', data, at)[0] | 6
            struct.pack_into('<HH', data, at, flags, IMPLODED)
        out.seek(0)
        out.write(data)


def extract(archive):
    test(archive)
    with zipfile.ZipFile(archive) as z:
        directories = []
        for info in z.infolist():
            mode = info.external_attr >> 16
            if stat.S_ISLNK(mode):
                os.symlink(z.read(info).decode(), info.filename)
                continue
            z.extract(info)
            if info.is_dir():
                directories.append((info.filename, mode))
            elif mode:
                os.chmod(info.filename, stat.S_IMODE(mode))
        for name, mode in reversed(directories):
            if mode:
                os.chmod(name, stat.S_IMODE(mode))


def main():
    mode, archive = sys.argv[1], sys.argv[2]
    if mode in ('test', 'extract'):
        (test if mode == 'test' else extract)(archive)
        return
    out = open(archive, 'wb')
    target = Unseekable(out) if mode == 'stream' else out
    with zipfile.ZipFile(target, 'w', METHODS[mode]) as z:
        for path, st in entries():
            if stat.S_ISLNK(st.st_mode):
                info = zipfile.ZipInfo(path, time.localtime(st.st_mtime)[:6])
                info.external_attr = (st.st_mode & 0xFFFF) << 16
                z.writestr(info, os.readlink(path))
                continue
            info = zipfile.ZipInfo.from_file(path)
            info.compress_type = METHODS[mode]
            if mode == 'imploded' and path == 'IMPLODED.BIN':
                info.compress_type = zipfile.ZIP_STORED
            if mode == 'windows':
                info.create_system = MADE_ON_DOS
                info.external_attr = (DIRECTORY if stat.S_ISDIR(st.st_mode) else 0) | (
                    0 if st.st_mode & stat.S_IWUSR else READ_ONLY)
            if stat.S_ISDIR(st.st_mode):
                z.writestr(info, b'')
            else:
                with open(path, 'rb') as source, z.open(info, 'w', force_zip64=mode == 'zip64') as entry:
                    while chunk := source.read(1 << 20):
                        entry.write(chunk)
    out.close()
    if mode == 'imploded':
        forge_imploded(archive, 'IMPLODED.BIN')


main()
