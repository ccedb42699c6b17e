#!/usr/bin/env python3
"""Python's zipfile as another tool writing and reading archives of a tree,
links as links (which zipfile's own helpers follow or write as files).

zipfile_tool.py plain|zip64|stream ARCHIVE   the current directory into ARCHIVE
  plain    deflated entries, sizes in the local headers
  zip64    every entry with ZIP64 size fields, even small ones
  stream   written to a pipe: no seeking back, so sizes follow the data
           in data descriptors (flag bit 3)
zipfile_tool.py test ARCHIVE                 every entry checked (testzip):
           exit status 1 when one fails
zipfile_tool.py extract ARCHIVE              checked, then every entry
           extracted into the current directory with its mode
"""
import os
import stat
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


def test(archive):
    with zipfile.ZipFile(archive) as z:
        if z.testzip() is not None:
            sys.exit(1)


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
    with zipfile.ZipFile(target, 'w', zipfile.ZIP_DEFLATED) as z:
        for path, st in entries():
            if stat.S_ISLNK(st.st_mode):
                info = zipfile.ZipInfo(path, time.localtime(st.st_mtime)[:6])
                info.external_attr = (st.st_mode & 0xFFFF) << 16
                z.writestr(info, os.readlink(path))
                continue
            info = zipfile.ZipInfo.from_file(path)
            info.compress_type = zipfile.ZIP_DEFLATED
            if stat.S_ISDIR(st.st_mode):
                z.writestr(info, b'')
            else:
                with open(path, 'rb') as source, z.open(info, 'w', force_zip64=mode == 'zip64') as entry:
                    while chunk := source.read(1 << 20):
                        entry.write(chunk)
    out.close()


main()
