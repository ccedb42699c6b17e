"""Rewrites one entry of a ZIP archive in place, as a lying archiver would,
keeping every header valid.

    forge_archive_entry.py content|no-mode|other-mode ARCHIVE ENTRY

content:    the stored data of ENTRY gets other bytes of the same length and
            the same CRC-32 (four bytes set to match), so that sizes and CRC
            in both headers still hold;
no-mode:    the central header of ENTRY keeps no permission bits (made on
            MS-DOS, no Unix mode);
other-mode: the central header of ENTRY gives the mode 0644 whatever it was.
"""
import struct
import sys
import zlib

END_RECORD = b'PK\x05\x06'
CENTRAL_HEADER = b'PK\x01\x02'
LOCAL_HEADER = b'PK\x03\x04'
STORED = 0
PATCH_AT = 4  # the four bytes set to restore the CRC


def fail(message):
    sys.exit('forge_archive_entry: ' + message)


def central_header_of(data, entry):
    """The offset of the central header naming entry."""
    end = data.rfind(END_RECORD)
    if end < 0:
        fail('no end record')
    count, _size, at = struct.unpack_from('<HII', data, end + 10)
    for _ in range(count):
        if data[at:at + 4] != CENTRAL_HEADER:
            fail('damaged central directory')
        name_length, extra_length, comment_length = struct.unpack_from('<HHH', data, at + 28)
        if data[at + 46:at + 46 + name_length].decode() == entry:
            return at
        at += 46 + name_length + extra_length + comment_length
    fail('no entry ' + entry)


def crc_with_patch(content, patch):
    return zlib.crc32(bytes(content[:PATCH_AT]) + patch.to_bytes(4, 'little') + bytes(content[PATCH_AT + 4:]))


def match_crc(content, wanted):
    """Sets the four bytes at PATCH_AT so that the CRC-32 of content is wanted.
    For a fixed length the CRC is affine in those 32 bits: one column a bit,
    then Gaussian elimination over GF(2)."""
    base = crc_with_patch(content, 0)
    rows = [(1 << bit, crc_with_patch(content, 1 << bit) ^ base) for bit in range(32)]
    target = wanted ^ base
    solution = 0
    for bit in range(31, -1, -1):
        pivot = next((row for row in rows if row[1] >> bit & 1), None)
        if pivot is None:
            fail('the CRC can not be matched')
        rows.remove(pivot)
        rows = [(mask ^ pivot[0], value ^ pivot[1]) if value >> bit & 1 else (mask, value) for mask, value in rows]
        if target >> bit & 1:
            target ^= pivot[1]
            solution ^= pivot[0]
    content[PATCH_AT:PATCH_AT + 4] = solution.to_bytes(4, 'little')
    assert zlib.crc32(bytes(content)) == wanted


def forge_content(data, central):
    method, = struct.unpack_from('<H', data, central + 10)
    crc, compressed, size = struct.unpack_from('<III', data, central + 16)
    local, = struct.unpack_from('<I', data, central + 42)
    if method != STORED or compressed != size or size < PATCH_AT + 12:
        fail('the entry is not stored, or too short to forge')
    if data[local:local + 4] != LOCAL_HEADER:
        fail('damaged local header')
    name_length, extra_length = struct.unpack_from('<HH', data, local + 26)
    start = local + 30 + name_length + extra_length
    content = bytearray(data[start:start + size])
    content[PATCH_AT + 8:PATCH_AT + 12] = b'EVIL'
    match_crc(content, crc)
    data[start:start + size] = content


def forge_no_mode(data, central):
    data[central + 5] = 0  # made on MS-DOS
    attributes, = struct.unpack_from('<I', data, central + 38)
    struct.pack_into('<I', data, central + 38, attributes & 0xFFFF)


def forge_other_mode(data, central):
    attributes, = struct.unpack_from('<I', data, central + 38)
    mode = attributes >> 16
    struct.pack_into('<I', data, central + 38, ((mode & ~0o7777 | 0o644) << 16) | (attributes & 0xFFFF))


FORGERIES = {'content': forge_content, 'no-mode': forge_no_mode, 'other-mode': forge_other_mode}


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in FORGERIES:
        sys.exit(__doc__)
    kind, archive, entry = sys.argv[1:]
    with open(archive, 'rb') as f:
        data = bytearray(f.read())
    FORGERIES[kind](data, central_header_of(data, entry))
    with open(archive, 'r+b') as f:
        f.write(data)


if __name__ == '__main__':
    main()
