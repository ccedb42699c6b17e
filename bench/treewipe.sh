#!/bin/sh
# Times treewipe against `find . -type f` on a copy of /usr/include.
# Usage: bench/treewipe.sh [path/to/treewipe] [repetitions]
# Prints the median of each and their ratio (goal: treewipe within 1.5x).
set -eu
treewipe=${1:-$(dirname "$0")/../build/bin/treewipe}
repetitions=${2:-7}
treewipe=$(cd "$(dirname "$treewipe")" && pwd)/$(basename "$treewipe")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -a /usr/include "$work/tree"
cd "$work/tree"

# Seconds (with nanoseconds) that one run of the command takes, output discarded.
time_once() {
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

median() {
  sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

# One warm-up run of each, so both read a cached tree.
"$treewipe" >/dev/null 2>&1
find . -type f >/dev/null

: >"$work/treewipe.times"
: >"$work/find.times"
i=0
while [ "$i" -lt "$repetitions" ]; do
  time_once "$treewipe" >>"$work/treewipe.times"
  time_once find . -type f >>"$work/find.times"
  i=$((i + 1))
done
tw=$(median <"$work/treewipe.times")
fd=$(median <"$work/find.times")
files=$(find . -type f | wc -l)
dirs=$(find . -type d | wc -l)
echo "tree: $files files, $dirs directories (copy of /usr/include)"
echo "treewipe: ${tw}s   find . -type f: ${fd}s   (median of $repetitions)"
echo "ratio: $(echo "scale=2; $tw / $fd" | bc)"
