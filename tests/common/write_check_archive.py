#!/usr/bin/env python3
"""Writes a ZIP archive (deflated, made on Unix) from a list of entries, for
the archive check's tests.

Usage: write_check_archive.py ARCHIVE < ENTRIES

ENTRIES is a JSON list of objects:
  name     the entry's name as stored
  kind     "file" (default), "dir" or "link" (data is the link's target)
  data     the content (text)
  mtime    seconds since the epoch, stored as DOS time (default 1700000000)
  method   "bzip2" or "lzma" to compress it so (default deflate)
  lie      text whose deflated bytes overwrite the entry's after its headers
           were written for data: an archiver that writes correct headers
           over wrong data (the lie must deflate to the same length)
"""
import json
import sys
import time
import zipfile
import zlib

MODES = {"file": 0o100644, "dir": 0o040755, "link": 0o120777}
METHODS = {"deflate": zipfile.ZIP_DEFLATED, "bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}


def main():
    archive_path = sys.argv[1]
    entries = json.load(sys.stdin)
    lies = []
    with zipfile.ZipFile(archive_path, "w", zipfile.ZIP_DEFLATED) as archive:
        for entry in entries:
            kind = entry.get("kind", "file")
            info = zipfile.ZipInfo(entry["name"], date_time=time.localtime(entry.get("mtime", 1700000000))[:6])
            info.create_system = 3
            info.compress_type = METHODS[entry.get("method", "deflate")]
            info.external_attr = MODES[kind] << 16
            data = entry.get("data", "").encode()
            archive.writestr(info, data)
            if "lie" in entry:
                deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
                lie = deflate.compress(entry["lie"].encode()) + deflate.flush()
                assert len(lie) == info.compress_size, "the lie must deflate to the same length"
                lies.append((info.header_offset, lie))
    with open(archive_path, "r+b") as out:
        for header_offset, lie in lies:
            out.seek(header_offset + 26)
            name_length, extra_length = [int.from_bytes(out.read(2), "little") for _ in range(2)]
            out.seek(header_offset + 30 + name_length + extra_length)
            out.write(lie)


if __name__ == "__main__":
    main()
