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
  declared_method
           a method number written into both headers over the one used
           (the data is then stored): an entry of a method no reader here
           decodes, such as 6 (imploded)
  flags    general-purpose flag bits set in both headers
"""
import json
import struct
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
    forged = []
    with zipfile.ZipFile(archive_path, "w", zipfile.ZIP_DEFLATED) as archive:
        for entry in entries:
            kind = entry.get("kind", "file")
            info = zipfile.ZipInfo(entry["name"], date_time=time.localtime(entry.get("mtime", 1700000000))[:6])
            info.create_system = 3
            info.compress_type = zipfile.ZIP_STORED if "declared_method" in entry else METHODS[entry.get("method", "deflate")]
            info.external_attr = MODES[kind] << 16
            data = entry.get("data", "").encode()
            archive.writestr(info, data)
            if "declared_method" in entry or "flags" in entry:
                # The central directory, written at the end, takes them from info.
                info.compress_type = entry.get("declared_method", info.compress_type)
                info.flag_bits |= entry.get("flags", 0)
                forged.append(info)
            if "lie" in entry:
                deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
                lie = deflate.compress(entry["lie"].encode()) + deflate.flush()
                assert len(lie) == info.compress_size, "the lie must deflate to the same length"
                lies.append((info.header_offset, lie))
    with open(archive_path, "r+b") as out:
        for info in forged:
            out.seek(info.header_offset + 6)  # flags and method of the local header
            out.write(struct.pack("<HH", info.flag_bits, info.compress_type))
        for header_offset, lie in lies:
            out.seek(header_offset + 26)
            name_length, extra_length = [int.from_bytes(out.read(2), "little") for _ in range(2)]
            out.seek(header_offset + 30 + name_length + extra_length)
            out.write(lie)


if __name__ == "__main__":
    main()
