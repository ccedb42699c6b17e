#!/bin/bash
# Time and peak memory at scale: a synced tree of many small files (by
# default 100,000 and 1,000,000, in directories of 1,000) shrunk, checked and
# restored, beside zip -rmq, unzip, 7zz x and the floor of a shrink (the same
# tree erased by 16 parallel rm). Prints one table per tree size.
#   bench/scale.sh [BIN_DIR]          (default build/bin)
#   COUNTS="100000" WORK=/big/disk bench/scale.sh /work/base/build/bin
# Each process is measured alone: /usr/bin/time gives its wall time and the
# peak resident set of it or its largest child; the trovexcl process's own
# peak (the archive check inside the shrink) is its VmHWM, read while it runs.
# Goals at 1,000,000 files: pkunzip at most 64 MB and 0.6x unzip's time, the
# check at most 256 MB, pkzip at most zip's peak, the shrink at most 1.2x the
# floor, and 10x the files in at most 10.5x the time.
set -euo pipefail
bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
counts=${COUNTS:-"100000 1000000"}
for tool in zip unzip 7zz python3 /usr/bin/time; do
  command -v $tool >/dev/null || { echo "scale.sh: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d "${WORK:-${TMPDIR:-/tmp}}/scale.XXXXXX")
trap 'rm -rf "$work"' EXIT
table=$work/table

# make_tree DIR COUNT: COUNT files of 1 to 7 KiB of text-like bytes that
# compress about as source files do, 1,000 to a directory.
make_tree() {
  python3 - "$1" "$2" <<'EOF'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
random.seed(17)
words = [bytes(random.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(random.randint(2, 9))) for _ in range(4000)]
text = b" ".join(random.choice(words) for _ in range(400000))
for i in range(count):
    d = os.path.join(root, "D%04d" % (i // 1000))
    if i % 1000 == 0:
        os.makedirs(d)
    start = random.randrange(len(text) - 8192)
    with open(os.path.join(d, "F%07d.TXT" % i), "wb") as f:
        f.write(text[start:start + random.randint(1024, 7168)])
EOF
}

# fresh NAME: a copy of the tree at $work/W/NAME, synced and out of the cache
# of the writes.
fresh() {
  rm -rf "$work/W"
  mkdir -p "$work/W"
  cp -a "$work/master" "$work/W/$1"
  sync
}

# measure LABEL COMMAND...: runs COMMAND, adds its time and peak to the table.
measure() {
  local label=$1
  shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1 </dev/null || {
    echo "scale.sh: $label failed" >&2
    exit 1
  }
  read -r seconds kb <"$work/time"
  echo "$label $seconds $((kb / 1024))" >>"$table"
}

# The shrink, and the peak of the trovexcl process itself (VmHWM, polled).
measure_shrink() {
  local start end peak=0 hwm
  start=$(date +%s.%N)
  (cd "$work/W" && exec "$bin/trovexcl" -Z TREE >/dev/null 2>&1 </dev/null) &
  local pid=$!
  while kill -0 $pid 2>/dev/null; do
    hwm=$(awk '/^VmHWM/ {print $2}' /proc/$pid/status 2>/dev/null || true)
    [ -n "$hwm" ] && [ "$hwm" -gt $peak ] && peak=$hwm
    sleep 0.05
  done
  wait $pid || { echo "scale.sh: trovexcl -Z failed" >&2; exit 1; }
  end=$(date +%s.%N)
  echo "shrink(trovexcl-Z) $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }') -" >>"$table"
  echo "check(in-trovexcl) - $((peak / 1024))" >>"$table"
}

for count in $counts; do
  rm -rf "$work/master" && mkdir "$work/master"
  make_tree "$work/master" "$count"
  : >"$table"
  echo "tree: $count files, $(du -sb "$work/master" | cut -f1) bytes; $(nproc) cores; $bin"

  fresh TREE
  measure "floor(16-parallel-rm)" sh -c "find '$work/W/TREE' -type f -print0 | xargs -0 -P16 -n 1000 rm -f"
  fresh TREE
  measure_shrink
  cp "$work/W/TREE/TREE.drs" "$work/trovex.zip"
  fresh TREE
  measure "pkzip-A-p-r" sh -c "cd '$work/W/TREE' && exec '$bin/pkzip' -A -p -r TREE.drs '*.*'"
  fresh TREE
  measure "zip-rmq" sh -c "cd '$work/W/TREE' && exec zip -rmq ../zip.zip ."
  mv "$work/W/zip.zip" "$work/zip.zip"

  for tool in pkunzip-t restore pkunzip-d unzip 7zz-x; do
    rm -rf "$work/W" "$work/out" && mkdir -p "$work/out" && sync
    case $tool in
      pkunzip-t) measure "$tool" sh -c "cd '$work/out' && exec '$bin/pkunzip' -t ../trovex.zip" ;;
      restore)
        mkdir -p "$work/W/TREE" && cp "$work/trovex.zip" "$work/W/TREE/TREE.drs" && sync
        measure "restore(trovexcl-U)" sh -c "cd '$work/W' && exec '$bin/trovexcl' -U TREE" ;;
      pkunzip-d) measure "$tool" sh -c "cd '$work/out' && exec '$bin/pkunzip' -d ../trovex.zip '*.*'" ;;
      unzip) measure "$tool" sh -c "cd '$work/out' && exec unzip -q ../zip.zip" ;;
      7zz-x) measure "$tool" sh -c "cd '$work/out' && exec 7zz x -y ../zip.zip" ;;
    esac
  done

  printf "%-22s %9s %9s\n" process seconds peak-MB
  while read -r label seconds mb; do printf "%-22s %9s %9s\n" "$label" "$seconds" "$mb"; done <"$table"
  echo
done
