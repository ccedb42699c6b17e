#!/bin/bash
# Times pkzip and pkunzip against Info-ZIP zip/unzip and 7-Zip on a copy of
# /usr/include, alternating the tools run by run, and prints the medians,
# the time ratios and the archive sizes.
#   bench/zip.sh [BIN_DIR] [RUNS]     (default build/bin, 5 runs)
# Goals: pkzip <= 0.2x zip's time at <= 3% more size; pkzip faster than
# 7-Zip at no larger size (pkzip-ex, the -ex level, is the row for that);
# pkunzip <= 0.4x unzip's time.
set -euo pipefail
bin=$(cd "${1:-$(dirname "$0")/../build/bin}" && pwd)
runs=${2:-5}
for tool in zip unzip 7zz; do
  command -v $tool >/dev/null || { echo "zip.sh: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a /usr/include "$work/tree"
# 7-Zip refuses to extract links that lead out of the tree: leave links out.
find "$work/tree" -type l -delete
echo "tree: $(find "$work/tree" -type f | wc -l) files, $(du -sb "$work/tree" | cut -f1) bytes; $(nproc) cores"

now() { date +%s.%N; }
# run NAME SETUP COMMAND: runs SETUP untimed, then COMMAND, and appends the
# seconds COMMAND took to $work/NAME.times.
run() {
  local name=$1 setup=$2 command=$3
  local start end
  $setup
  start=$(now)
  $command >/dev/null 2>&1 || { echo "zip.sh: $name failed" >&2; exit 1; }
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >> "$work/$name.times"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.6f", a / b }'; }
median() { sort -n "$work/$1.times" | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

fresh_archives() { rm -f "$work/pk.zip" "$work/pkx.zip" "$work/z.zip" "$work/7.zip"; }
fresh_output() { rm -rf "$work/out"; mkdir "$work/out"; sync; }
pack_pkzip() { cd "$work/tree" && "$bin/pkzip" -A -p -r ../pk.zip '*.*'; }
pack_pkzip_ex() { cd "$work/tree" && "$bin/pkzip" -ex -A -p -r ../pkx.zip '*.*'; }
pack_zip() { cd "$work/tree" && zip -q -r -6 -y ../z.zip .; }
pack_7zz() { cd "$work/tree" && 7zz a -tzip -mmt=on -snl ../7.zip .; }
unpack_pkunzip() { cd "$work/out" && "$bin/pkunzip" -d ../pk.zip '*.*'; }
unpack_unzip() { cd "$work/out" && unzip -q ../z.zip; }
unpack_7zz() { cd "$work/out" && 7zz x -y ../7.zip; }

# One warm-up round, not counted.
(fresh_archives; pack_pkzip; pack_pkzip_ex; pack_zip; pack_7zz) >/dev/null 2>&1
for ((i = 0; i < runs; i++)); do
  run pkzip fresh_archives pack_pkzip; run pkzip-ex : pack_pkzip_ex; run zip : pack_zip; run 7zz-a : pack_7zz
  run pkunzip fresh_output unpack_pkunzip; run unzip fresh_output unpack_unzip; run 7zz-x fresh_output unpack_7zz
done
cd "$work"

size() { stat -c %s "$work/$1"; }
zip_t=$(median zip); unzip_t=$(median unzip)
printf "%-10s %9s %9s %12s %9s\n" tool median-s vs-info-zip archive-bytes vs-zip
for row in "pkzip pk.zip" "pkzip-ex pkx.zip" "zip z.zip" "7zz-a 7.zip"; do
  set -- $row
  printf "%-10s %9.3f %9.3f %12d %9.4f\n" "$1" "$(median $1)" "$(ratio "$(median $1)" "$zip_t")" \
    "$(size $2)" "$(ratio "$(size $2)" "$(size z.zip)")"
done
for name in pkunzip unzip 7zz-x; do
  printf "%-10s %9.3f %9.3f\n" "$name" "$(median $name)" "$(ratio "$(median $name)" "$unzip_t")"
done
