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
IMPLODE_OPTIONS = 6  # flag bits 1 and 2: an 8 KiB window, three trees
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


def forge_imploded(out, info):
    """Declares the stored entry imploded: in its local header now (flags
    and method sit 6 bytes into it), in the central directory when the
    archive is closed, which takes them from info."""
    info.compress_type = IMPLODED
    info.flag_bits |= IMPLODE_OPTIONS
    end = out.tell()
    out.seek(info.header_offset + 6)
    out.write(struct.pack('<HH', info.flag_bits, info.compress_type))
    out.seek(end)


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
            imploded = mode == 'imploded' and path == 'IMPLODED.BIN'
            if imploded:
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
            if imploded:
                forge_imploded(out, info)
    out.close()


main()
