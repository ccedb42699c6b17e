#!/usr/bin/env python3
"""Writes hostile ZIP archives for the extractor tests into DIR.

Usage: make_hostile.py DIR OUTSIDE
OUTSIDE is an absolute directory that no extraction may write into.
"""
import os
import struct
import sys
import warnings
import zipfile
import zlib


def write(path, entries):
    """entries: (name, data, unix_mode or None) in order."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            info.compress_type = zipfile.ZIP_DEFLATED
            if mode is not None:
                info.create_system = 3
                info.external_attr = mode << 16
            archive.writestr(info, data)


def patch_all(path, old, new):
    """Replaces every occurrence of the bytes old (e.g. a CRC field) by new."""
    with open(path, "rb") as f:
        data = f.read()
    assert old in data
    with open(path, "wb") as f:
        f.write(data.replace(old, new))


def central_offset(data):
    end = data.rfind(b"PK\x05\x06")
    return struct.unpack_from("<I", data, end + 16)[0]


def main():
    out, outside = sys.argv[1], sys.argv[2]
    j = lambda name: os.path.join(out, name)
    write(j("dotdot.zip"), [("ok.txt", b"ok", None), ("../evil.txt", b"evil", None), ("a/../../evil2.txt", b"evil", None)])
    write(j("backslash.zip"), [("ok.txt", b"ok", None), ("..\\evil.txt", b"evil", None)])
    write(j("absolute.zip"), [("ok.txt", b"ok", None), (outside + "/evil.txt", b"evil", None)])
    write(j("drive.zip"), [("ok.txt", b"ok", None), ("C:evil.txt", b"evil", None), ("c:\\evil2.txt", b"evil", None)])
    write(j("link_then_file.zip"), [("ok.txt", b"ok", None), ("lnk", outside.encode(), 0o120777),
                                    ("lnk/evil.txt", b"evil", 0o100644)])
    write(j("file_then_link.zip"), [("ok.txt", b"ok", None), ("lnk/evil.txt", b"evil", 0o100644),
                                    ("lnk", outside.encode(), 0o120777)])
    write(j("self.zip"), [("ok.txt", b"ok", None), ("self.zip", b"replaced", None)])
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        write(j("duplicate.zip"), [("dup.txt", b"first", None), ("dup.txt", b"second!", None)])

    # A CRC that doesn't match the data, in both headers.
    write(j("crc.zip"), [("ok.txt", b"ok", None), ("bad.txt", b"some content " * 100, None)])
    crc = struct.pack("<I", zlib.crc32(b"some content " * 100))
    patch_all(j("crc.zip"), crc, struct.pack("<I", zlib.crc32(b"other")))

    # Declared sizes that lie: compressed size too small, size too small.
    content = os.urandom(100000) + b"x" * 100000
    write(j("liar_compressed.zip"), [("ok.txt", b"ok", None), ("cut.bin", content, None)])
    with zipfile.ZipFile(j("liar_compressed.zip")) as archive:
        packed = archive.getinfo("cut.bin").compress_size
    patch_all(j("liar_compressed.zip"), struct.pack("<I", packed), struct.pack("<I", packed // 2))
    write(j("liar_size.zip"), [("ok.txt", b"ok", None), ("long.bin", content, None)])
    patch_all(j("liar_size.zip"), struct.pack("<I", len(content)), struct.pack("<I", 1000))

    # Declared size of about 4 GiB for a few hundred bytes of data.
    write(j("huge.zip"), [("ok.txt", b"ok", None), ("huge.bin", b"\0" * 100000, None)])
    patch_all(j("huge.zip"), struct.pack("<I", 100000), struct.pack("<I", 0xFFFFFFF0))

    # The first half of a good archive.
    write(j("truncated_full.zip"), [("a.txt", os.urandom(5000), None), ("b.txt", os.urandom(5000), None)])
    with open(j("truncated_full.zip"), "rb") as f:
        data = f.read()
    with open(j("truncated.zip"), "wb") as f:
        f.write(data[: len(data) // 2])
    os.remove(j("truncated_full.zip"))


if __name__ == "__main__":
    main()
