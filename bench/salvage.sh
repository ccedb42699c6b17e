#!/bin/bash
# Salvage of an archive without a central directory whose stored entries
# say "sizes follow the data" but have no data descriptor: every entry's
# end must be searched for, and the time to test such an archive must grow
# with its size, not with its square. Archives of 256 KiB, 1 MiB and 10 MiB
# of 100-byte entries are tested with pkunzip -t; a run past the time limit
# is cut off and shown as such.
#   bench/salvage.sh [BIN_DIR] [LIMIT_SECONDS]    (default build/bin, 300)
set -euo pipefail
bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
limit=${2:-300}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_archive() {  # BYTES PATH
  python3 - "$1" "$2" <<'PY'
import struct, sys
size, path = int(sys.argv[1]), sys.argv[2]
out = bytearray()
index = 0
while len(out) < size:
    name = b"f%06d.txt" % index
    data = (b"entry %d " % index).ljust(60, b".")
    # Flag bit 3, zero CRC and sizes, and no descriptor after the data.
    out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 8, 0, 0, 0x5021, 0, 0, 0, len(name), 0) + name + data
    index += 1
open(path, "wb").write(out)
PY
}

for size in 262144 1048576 10485760; do
  archive="$work/salvage-$size.zip"
  make_archive "$size" "$archive"
  start=$(date +%s.%N)
  status=0
  timeout "$limit" "$bin/pkunzip" -t "$archive" >/dev/null 2>&1 || status=$?
  end=$(date +%s.%N)
  if [ "$status" = 124 ]; then
    printf '  %8d bytes: over %s s (cut off)\n' "$size" "$limit"
  else
    awk -v a="$start" -v b="$end" -v n="$size" -v s="$status" \
      'BEGIN { printf "  %8d bytes: %.3f s (pkunzip status %d)\n", n, b - a, s }'
  fi
done
