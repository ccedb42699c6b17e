#!/bin/bash
# ZIP64 with a file over 4 GiB, too slow for the test suite: a sparse
# 4.5 GiB file with data at its start, middle and end goes through pkzip,
# then Info-ZIP unzip -t, Python's zipfile and pkunzip (-t, then -d with a
# byte comparison) must all agree with it. Stored (-e0), the same tree also
# puts an entry and the central directory beyond 4 GiB.
#   bench/zip64_big.sh [BIN_DIR]     (default build/bin)
set -euo pipefail
bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tree" "$work/out"
big="$work/tree/big.bin"
truncate -s 4608M "$big"
printf 'start' | dd of="$big" conv=notrunc status=none
printf 'middle' | dd of="$big" bs=1 seek=$((3 << 30)) conv=notrunc status=none
printf 'end' | dd of="$big" bs=1 seek=$(((4608 << 20) - 3)) conv=notrunc status=none
echo small > "$work/tree/small.txt"

timed() {
  local start=$(date +%s.%N)
  "$@"
  awk -v a="$start" -v b="$(date +%s.%N)" -v what="$*" 'BEGIN { printf "  %.3f s: %s\n", b - a, what }' >&2
}
cd "$work/tree"
timed "$bin/pkzip" -a -p -r ../big.zip '*.*' >/dev/null
ls -l ../big.zip | awk '{print "  archive bytes: " $5}'
timed unzip -tqq ../big.zip
python3 - ../big.zip <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
sizes = {i.filename: i.file_size for i in z.infolist()}
assert sizes == {"big.bin": 4608 << 20, "small.txt": 6}, sizes
print("  zipfile reads the sizes")
PY
timed "$bin/pkunzip" -t ../big.zip >/dev/null
cd "$work/out"
timed "$bin/pkunzip" -d ../big.zip >/dev/null
timed cmp "$big" big.bin
rm -f big.bin ../big.zip

cd "$work/tree"
timed "$bin/pkzip" -e0 -a -p -r ../stored.zip '*.*' >/dev/null
timed unzip -tqq ../stored.zip
python3 - ../stored.zip <<'PY'
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1])
assert z.getinfo("small.txt").header_offset > 1 << 32
assert z.read("small.txt") == b"small\n"
print("  zipfile finds the entry beyond 4 GiB")
PY
timed "$bin/pkunzip" -t ../stored.zip >/dev/null
echo "zip64_big.sh: all agree"
