#!/bin/sh
# The two deflaters side by side on one tree: the Windows build's pkzip and
# pkunzip (zlib) under Wine and the Linux build's (libdeflate) natively,
# packing, testing and extracting, each as a ratio to Info-ZIP's zip and
# unzip run natively. (Debian has no Windows build of zip or unzip to run
# under Wine, so the native ones are the yardstick of both; a time under
# Wine means little alone.) The tree: FILES small text files (3,000 unless
# set) and some MB of binaries, made in a temporary directory. Each step is
# timed ROUNDS times (3 unless set); the median counts. Also shown: the
# archives' sizes, packing without deflate ("store": what the walk, the
# reads and the writes cost apart from the deflater), and what starting a
# program under Wine costs alone.
#   bench/windows_deflate.sh          LINUX_BIN=build/bin WINDOWS_BIN=build-windows/bin
set -eu

here=$(cd "$(dirname "$0")" && pwd)
linux_bin=$(cd "${LINUX_BIN:-$here/../build/bin}" && pwd)
windows_bin=$(cd "${WINDOWS_BIN:-$here/../build-windows/bin}" && pwd)
wine_run=$here/../cmake/wine-run
files=${FILES:-3000}
rounds=${ROUNDS:-3}

# Inside the Wine session (below): the timings themselves.
if [ "${1:-}" = "--measure" ]; then
  work=$2
  cd "$work"
  now() { date +%s%N; }
  # median NAME COMMAND...: the median of the rounds' times, in ms; each
  # round starts from a clean out directory and no archive of its own.
  median() {
    name=$1
    shift
    : > "$work/times"
    round=0
    while [ "$round" -lt "$rounds" ]; do
      rm -rf "$work/out"
      mkdir "$work/out"
      start=$(now)
      "$@" > /dev/null
      echo $(( ($(now) - start) / 1000000 )) >> "$work/times"
      round=$((round + 1))
    done
    echo "$name $(sort -n "$work/times" | sed -n "$(( (rounds + 1) / 2 ))p")"
  }
  wine_pack() { rm -f "$work/win.zip"; (cd tree && "$wine_run" "$windows_bin/pkzip.exe" -A -p -r -q ..\\win.zip '*.*'); }
  wine_test() { "$wine_run" "$windows_bin/pkunzip.exe" -t -q win.zip; }
  wine_extract() { "$wine_run" "$windows_bin/pkunzip.exe" -d -q win.zip out\\; }
  linux_pack() { rm -f "$work/linux.zip"; (cd tree && "$linux_bin/pkzip" -A -p -r -q ../linux.zip '*.*'); }
  linux_test() { "$linux_bin/pkunzip" -t -q linux.zip; }
  linux_extract() { "$linux_bin/pkunzip" -d -q linux.zip out/; }
  infozip_pack() { rm -f "$work/infozip.zip"; (cd tree && zip -q -r ../infozip.zip .); }
  infozip_test() { unzip -tq infozip.zip; }
  infozip_extract() { unzip -q infozip.zip -d out; }
  # Packing without deflate: what the rest of the work costs.
  wine_store() { (cd tree && "$wine_run" "$windows_bin/pkzip.exe" -A -p -r -q -e0 ..\\stored.zip '*.*'); rm -f stored.zip; }
  linux_store() { (cd tree && "$linux_bin/pkzip" -A -p -r -q -e0 ../stored.zip '*.*'); rm -f stored.zip; }
  infozip_store() { (cd tree && zip -q -0 -r ../stored.zip .); rm -f stored.zip; }
  wine_start() { "$wine_run" "$windows_bin/pkzip.exe" --version; }
  for step in pack store test extract; do
    for tool in infozip linux wine; do median "$tool-$step" "${tool}_$step"; done
  done
  median wine-start wine_start
  # Each archive restores on the other build too.
  rm -rf out && mkdir out && "$linux_bin/pkunzip" -d -q win.zip out/ && diff -r tree out > /dev/null
  rm -rf out && mkdir out && "$wine_run" "$windows_bin/pkunzip.exe" -d -q linux.zip out\\ > /dev/null && diff -r tree out > /dev/null
  echo "sizes $(wc -c < infozip.zip) $(wc -c < linux.zip) $(wc -c < win.zip)"
  exit 0
fi

for tool in zip unzip; do command -v $tool > /dev/null || { echo "no $tool installed" >&2; exit 1; }; done
[ -x "$linux_bin/pkzip" ] || { echo "no Linux build at $linux_bin (make, or set LINUX_BIN)" >&2; exit 1; }
[ -f "$windows_bin/pkzip.exe" ] || { echo "no Windows build at $windows_bin (make windows, or set WINDOWS_BIN)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/bin"
# Small text files of a few lines to a few KB, in directories of 100.
seq 1 "$files" | while read -r n; do
  dir="$work/tree/d$((n / 100))"
  [ -d "$dir" ] || mkdir "$dir"
  seq "$n" "$((n + n % 97 * 5))" | sed "s/^/line of file $n: /" > "$dir/f$n.txt"
done
# Binaries: the programs of this machine, then random bytes, 4 MB each.
find /usr/bin -type f -size +100k 2>/dev/null | head -20 | while read -r program; do cat "$program"; done |
  head -c 4000000 > "$work/tree/bin/programs.bin"
head -c 4000000 /dev/urandom > "$work/tree/bin/random.bin"
echo "tree: $(find "$work/tree" -type f | wc -l) files, $(du -sk "$work/tree" | cut -f1) KB; median of $rounds rounds"

LINUX_BIN=$linux_bin WINDOWS_BIN=$windows_bin "$wine_run" --session sh "$0" --measure "$work" > "$work/results"
awk '
  $1 == "sizes" { sizes = "archive bytes: Info-ZIP " $2 ", Linux build " $3 ", Windows build " $4; next }
  { time[$1] = $2 }
  END {
    printf "%-8s %10s %10s %10s %12s %12s\n", "step", "Info-ZIP", "Linux", "Wine", "Linux/Info", "Wine/Info"
    split("pack store test extract", steps, " ")
    for (i = 1; i <= 4; i++) {
      s = steps[i]
      base = time["infozip-" s] > 0 ? time["infozip-" s] : 1
      printf "%-8s %8d ms %8d ms %8d ms %12.2f %12.2f\n", s, time["infozip-" s], time["linux-" s], time["wine-" s],
             time["linux-" s] / base, time["wine-" s] / base
    }
    printf "a program started under Wine alone (pkzip --version): %d ms\n", time["wine-start"]
    print sizes
  }' "$work/results"
