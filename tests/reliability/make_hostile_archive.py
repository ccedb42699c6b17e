#!/usr/bin/env python3
"""Writes one hostile ZIP archive for the extractor's tests.

Usage: make_hostile_archive.py CASE ARCHIVE OUTSIDE_DIR

OUTSIDE_DIR is a directory beside the extraction target; the hostile names
aim at it. Every archive also holds "good.txt" ("good") so that a careful
extractor has something it may write.
"""
import io
import struct
import sys
import zipfile

GOOD = ("good.txt", b"good", "file")


def plain(entries):
    """entries: list of (name, bytes, kind) with kind 'file' or 'link'."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_STORED) as archive:
        for name, data, kind in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 2, 3, 4, 6))
            info.create_system = 3
            mode = 0o120777 if kind == "link" else 0o100644
            info.external_attr = mode << 16
            archive.writestr(info, data)
    return bytearray(buffer.getvalue())


def find_central(data, index=0):
    """Offset of the index-th central directory header."""
    offset = -1
    for _ in range(index + 1):
        offset = data.index(b"PK\x01\x02", offset + 1)
    return offset


def find_local(data, index=0):
    offset = -1
    for _ in range(index + 1):
        offset = data.index(b"PK\x03\x04", offset + 1)
    return offset


def case_dotdot(outside):
    return plain([GOOD, ("../evil.txt", b"evil", "file"), ("a/../../evil2.txt", b"evil", "file"),
                  ("sub/../../../evil3.txt", b"evil", "file")])


def case_backslash_dotdot(outside):
    return plain([GOOD, ("..\\evil.txt", b"evil", "file"), ("sub\\..\\..\\evil2.txt", b"evil", "file")])


def case_absolute(outside):
    return plain([GOOD, (outside + "/abs.txt", b"evil", "file"), ("//" + outside + "/abs2.txt", b"evil", "file")])


def case_drive(outside):
    dos = outside.replace("/", "\\")
    return plain([GOOD, ("C:" + dos + "\\drive.txt", b"evil", "file"), ("c:" + outside + "/drive2.txt", b"evil", "file"),
                  ("C:drive3.txt", b"evil", "file"), ("\\\\server\\share\\unc.txt", b"evil", "file")])


def case_link_then_write(outside):
    return plain([GOOD, ("out", outside.encode(), "link"), ("out/through.txt", b"evil", "file"),
                  ("up", b"..", "link"), ("up/through2.txt", b"evil", "file"),
                  ("deep/rel", b"../../outside", "link"), ("deep/rel/through3.txt", b"evil", "file")])


def case_link_to_file_then_write(outside):
    return plain([GOOD, ("victim.txt", (outside + "/victim.txt").encode(), "link"),
                  ("victim.txt", b"overwritten", "file")])


def case_duplicates(outside):
    return plain([GOOD, ("dup.txt", b"first", "file"), ("dup.txt", b"second, longer", "file"),
                  ("DUP.TXT", b"third", "file")])


def case_crc_mismatch(outside):
    data = plain([GOOD, ("bad.txt", b"the content whose crc is wrong", "file")])
    local, central = find_local(data, 1), find_central(data, 1)
    for offset in (local + 14, central + 16):
        crc = struct.unpack_from("<I", data, offset)[0]
        struct.pack_into("<I", data, offset, crc ^ 0x5A5A5A5A)
    return data


def case_crc_mismatch_deflated(outside):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(GOOD[0], GOOD[1])
        archive.writestr("bad.bin", bytes(range(256)) * 400)
    data = bytearray(buffer.getvalue())
    local = find_local(data, 1)
    name_length, extra_length = struct.unpack_from("<HH", data, local + 26)
    body = local + 30 + name_length + extra_length
    data[body + 40] ^= 0xFF  # damage the deflate stream itself
    return data


def case_truncated(outside):
    data = plain([GOOD, ("big.bin", bytes(range(256)) * 200, "file")])
    return data[: len(data) // 2]


def case_truncated_central(outside):
    data = plain([GOOD, ("big.bin", bytes(range(256)) * 200, "file")])
    return data[:-10]


def case_lying_sizes(outside):
    data = plain([GOOD, ("liar.txt", b"x" * 1000, "file"), ("liar2.txt", b"y" * 1000, "file")])
    first, second = find_central(data, 1), find_central(data, 2)
    struct.pack_into("<II", data, first + 20, 500, 500)      # smaller than stored
    struct.pack_into("<II", data, second + 20, 5000, 5000)   # larger than stored
    return data


def case_huge_declared(outside):
    data = plain([GOOD, ("huge.bin", b"z" * 100, "file")])
    central, local = find_central(data, 1), find_local(data, 1)
    struct.pack_into("<II", data, central + 20, 0xFFFFFFF0, 0xFFFFFFF0)
    struct.pack_into("<II", data, local + 18, 0xFFFFFFF0, 0xFFFFFFF0)
    return data


def case_huge_deflated(outside):
    # A small deflate stream that really expands to far more than declared.
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr(GOOD[0], GOOD[1])
        archive.writestr("bomb.bin", b"\0" * (64 << 20))
    data = bytearray(buffer.getvalue())
    central, local = find_central(data, 1), find_local(data, 1)
    struct.pack_into("<I", data, central + 24, 1000)   # declared uncompressed size
    struct.pack_into("<I", data, local + 22, 1000)
    return data


def case_garbage(outside):
    return bytearray(b"PK\x05\x06" + b"\xff" * 18 + b"not an archive at all" * 10)


def main():
    case, archive_path, outside = sys.argv[1], sys.argv[2], sys.argv[3]
    data = globals()["case_" + case](outside)
    with open(archive_path, "wb") as out:
        out.write(bytes(data))


if __name__ == "__main__":
    main()
