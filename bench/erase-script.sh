#!/bin/sh
# Erase-script speed: makes COUNT files (100,000 unless given), erases them
# with an erase script run through doscmd, makes them again, erases them
# with rm through xargs, and prints both times and their ratio (goal: the
# script within 2x of rm). Each is timed ROUNDS times (3 unless set) and
# the best time counts, which keeps a busy machine's noise out of the ratio.
#   bench/erase-script.sh [COUNT]     DOSCMD=path picks the interpreter
set -eu

count=${1:-100000}
here=$(cd "$(dirname "$0")" && pwd)
doscmd=${DOSCMD:-$here/../build/bin/doscmd}
[ -x "$doscmd" ] || { echo "no interpreter at $doscmd (build it, or set DOSCMD)" >&2; exit 1; }
doscmd=$(cd "$(dirname "$doscmd")" && pwd)/$(basename "$doscmd")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/x"
seq -f "$work/x/FILE%06g.TXT" 1 "$count" > "$work/list"

make_files() { xargs touch < "$work/list"; }
now() { date +%s%N; }

# The script as the generator writes it: header, then one line per file
# with its full DOS path, CR LF line ends.
dosdir=$(printf 'C:%s' "$work/x" | tr '/' '\\')
{
  printf 'Echo off\r\nCLS\r\nEcho Trovex  \342\211\241  Subdirectory Shrinker\r\nEcho Cleanup in Process!\r\n'
  seq -f "Erase $dosdir\\FILE%06g.TXT" 1 "$count" | sed 's/$/\r/'
} > "$work/SUBDEL.BAT"

erase_with_script() { (cd "$work" && "$doscmd" /C SUBDEL > /dev/null); }
erase_with_rm() { xargs rm -- < "$work/list"; }

# best_of NAME: the shortest of ROUNDS timed runs of NAME, in nanoseconds;
# each run starts from a fresh set of files and must erase all of them.
best_of() {
  best=
  round=0
  while [ "$round" -lt "${ROUNDS:-3}" ]; do
    make_files
    start=$(now)
    "$1"
    took=$(( $(now) - start ))
    left=$(find "$work/x" -type f | wc -l)
    [ "$left" -eq 0 ] || { echo "$1 left $left files" >&2; exit 1; }
    if [ -z "$best" ] || [ "$took" -lt "$best" ]; then best=$took; fi
    round=$((round + 1))
  done
  echo "$best"
}

script_ns=$(best_of erase_with_script)
rm_ns=$(best_of erase_with_rm)

awk -v n="$count" -v s="$script_ns" -v r="$rm_ns" 'BEGIN {
  printf "files:           %d\n", n
  printf "erase script:    %.3f s\n", s / 1e9
  printf "rm via xargs:    %.3f s\n", r / 1e9
  printf "ratio:           %.2f (goal: 2.00 or less)\n", s / r
}'
