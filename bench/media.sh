#!/bin/bash
# Large and incompressible files: pkzip and pkunzip (pack, test, restore)
# and the whole shrink (trovexcl -Z, whose check decodes every entry) on
#   media     3 x 500 MiB of random data, 8 already-compressed files (gzip
#             of text, about 9 MB each) and a 5 GiB sparse file with 4 MB of data;
#   text1     512 MiB of text as one file,
#   text64    the same bytes as 64 files of 8 MiB,
#   text2048  and as 2,048 files of 256 KiB;
# side by side with zip -6 / unzip, 7-Zip's ZIP mode and tar | pigz, on all
# processors and pinned to two (taskset -c 0,1). Wall and CPU (user + sys)
# seconds are medians of RUNS runs (peers: PEER_RUNS), archive bytes last.
#
# Usage: bench/media.sh [BIN_DIR] [RUNS]       (default build/bin, 3 runs)
#        BEFORE=DIR bench/media.sh             (an earlier build/bin, timed beside)
#        CORPORA="media text1" CPUS="all" PEERS="zip 7zip pigz" PEER_RUNS=1
# Data goes into a directory under TMPDIR (or /tmp), about 20 GB at most
# while unzip fills the sparse file, removed at the end. Not part of
# `make test`: it takes half an hour and a quiet machine.
set -euo pipefail

BIN=$(realpath "${1:-build/bin}")
RUNS=${2:-3}
BEFORE=${BEFORE:-}
CORPORA=${CORPORA:-media text1 text64 text2048}
CPUS=${CPUS:-all 0,1}
PEERS=${PEERS:-zip 7zip pigz}
PEER_RUNS=${PEER_RUNS:-1}
unset COMSPEC

for tool in zip unzip 7zz tar pigz /usr/bin/time taskset; do
  command -v "$tool" >/dev/null || { echo "media.sh: $tool is needed (apt-get install zip unzip 7zip pigz time)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/trovex-media-XXXXXX")
trap 'rm -rf "$WORK"' EXIT
RESULTS=$WORK/results
: > "$RESULTS"

make_corpora() {
  mkdir -p "$WORK/src"
  if [[ " $CORPORA " == *" text"* ]]; then
    # 512 MiB of C headers, read again from the start as often as needed.
    local bytes
    bytes=$(find /usr/include -type f -print0 | du -cb --files0-from=- | tail -1 | cut -f1)
    for ((i = 0; i * bytes < 536870912; i++)); do
      find /usr/include -type f -print0 | sort -z | xargs -0 cat 2>/dev/null || true
    done | head -c 536870912 > "$WORK/src/text.all" || true
  fi
  for corpus in $CORPORA; do
    local dir=$WORK/src/$corpus/GAMES
    mkdir -p "$dir"
    case $corpus in
      media)
        for i in 1 2 3; do head -c 524288000 /dev/urandom > "$dir/video$i.bin"; done
        for i in 1 2 3 4 5 6 7 8; do
          find /usr/include -type f -print0 | sort -z | xargs -0 cat 2>/dev/null | tail -c +$((i * 9000000)) | head -c 48000000 |
            gzip -6 | head -c 12000000 > "$dir/archive$i.gz" || true
        done
        truncate -s 5G "$dir/disk.img"
        for at in 0 1500 3000 5000; do
          head -c 1000000 /dev/urandom | dd of="$dir/disk.img" bs=1M seek="$at" conv=notrunc status=none
        done ;;
      text1) cp "$WORK/src/text.all" "$dir/big.txt" ;;
      text64) (cd "$dir" && split -b 8M -d -a 2 "$WORK/src/text.all" part) ;;
      text2048) (cd "$dir" && split -b 256K -d -a 4 "$WORK/src/text.all" part) ;;
    esac
  done
  rm -f "$WORK/src/text.all"
  sync
}

# timed NAME CPUS COMMAND...: runs COMMAND in the current directory, pinned
# unless CPUS is all, and appends "wall cpu" to $WORK/times/NAME.
timed() {
  local name=$1 cpus=$2
  shift 2
  local pin=()
  [[ $cpus == all ]] || pin=(taskset -c "$cpus")
  mkdir -p "$WORK/times"
  "${pin[@]}" /usr/bin/time -f "%e %U %S" -o "$WORK/time.out" "$@" >/dev/null 2>"$WORK/errors" ||
    { echo "media.sh: $name failed:" >&2; cat "$WORK/errors" >&2; exit 1; }
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' "$WORK/time.out" >> "$WORK/times/$name"
}

median() { sort -n -k"$2" "$WORK/times/$1" | awk -v k="$2" '{ a[NR] = $k } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

fresh() { rm -rf "$WORK/out"; mkdir "$WORK/out"; }

# The three steps of one tool, each in its own directory: pack, test, restore.
ours() {
  local label=$1 bin=$2 corpus=$3 cpus=$4 archive=$WORK/$label-$corpus.zip
  rm -f "$archive"
  (cd "$WORK/src/$corpus/GAMES" && timed "$corpus.pack.$label.$cpus" "$cpus" "$bin/pkzip" -a -q -p -r "$archive" '*.*')
  (cd "$WORK" && timed "$corpus.test.$label.$cpus" "$cpus" "$bin/pkunzip" -t -q "$archive")
  fresh
  (cd "$WORK/out" && timed "$corpus.restore.$label.$cpus" "$cpus" "$bin/pkunzip" -d -q "$archive")
  echo "$corpus $label $(stat -c %s "$archive")" >> "$WORK/sizes"
}

# The whole shrink of a fresh copy: pkzip, the check, the erase.
shrink() {
  local label=$1 bin=$2 corpus=$3 cpus=$4
  rm -rf "$WORK/shrink"
  mkdir "$WORK/shrink"
  cp -a --sparse=always "$WORK/src/$corpus/GAMES" "$WORK/shrink/GAMES"
  sync
  (cd "$WORK/shrink" && PATH=$bin:$PATH timed "$corpus.shrink.$label.$cpus" "$cpus" "$bin/trovexcl" -Z GAMES)
}

peer() {
  local tool=$1 corpus=$2 cpus=$3 src=$WORK/src/$corpus/GAMES
  case $tool in
    zip)
      rm -f "$WORK/z.zip"
      (cd "$src" && timed "$corpus.pack.zip-6.$cpus" "$cpus" zip -q -r -6 "$WORK/z.zip" .)
      (cd "$WORK" && timed "$corpus.test.zip-6.$cpus" "$cpus" unzip -tqq z.zip)
      fresh
      (cd "$WORK/out" && timed "$corpus.restore.zip-6.$cpus" "$cpus" unzip -q ../z.zip)
      echo "$corpus zip-6 $(stat -c %s "$WORK/z.zip")" >> "$WORK/sizes" ;;
    7zip)
      rm -f "$WORK/7.zip"
      (cd "$src" && timed "$corpus.pack.7zz.$cpus" "$cpus" 7zz a -tzip -mmt=on -bd "$WORK/7.zip" .)
      (cd "$WORK" && timed "$corpus.test.7zz.$cpus" "$cpus" 7zz t -bd 7.zip)
      fresh
      (cd "$WORK/out" && timed "$corpus.restore.7zz.$cpus" "$cpus" 7zz x -bd ../7.zip)
      echo "$corpus 7zz $(stat -c %s "$WORK/7.zip")" >> "$WORK/sizes" ;;
    pigz)
      rm -f "$WORK/t.tgz"
      (cd "$src" && timed "$corpus.pack.tar-pigz.$cpus" "$cpus" sh -c "tar -cSf - . | pigz -6 > '$WORK/t.tgz'")
      (cd "$WORK" && timed "$corpus.test.tar-pigz.$cpus" "$cpus" pigz -t t.tgz)
      fresh
      (cd "$WORK/out" && timed "$corpus.restore.tar-pigz.$cpus" "$cpus" sh -c "pigz -dc ../t.tgz | tar -xSf -")
      echo "$corpus tar-pigz $(stat -c %s "$WORK/t.tgz")" >> "$WORK/sizes" ;;
  esac
  rm -rf "$WORK/out" "$WORK/z.zip" "$WORK/7.zip" "$WORK/t.tgz"
}

make_corpora
echo "$(nproc) processors (shared machine: timing noise expected); $(date -u)"
labels="after"
[[ -n $BEFORE ]] && labels="before after"
bin_of() { [[ $1 == before ]] && realpath "$BEFORE" || echo "$BIN"; }
for corpus in $CORPORA; do
  for cpus in $CPUS; do
    for ((run = 0; run < RUNS; run++)); do
      for label in $labels; do
        ours "$label" "$(bin_of "$label")" "$corpus" "$cpus"
        shrink "$label" "$(bin_of "$label")" "$corpus" "$cpus"
      done
    done
    for ((run = 0; run < PEER_RUNS; run++)); do
      for tool in $PEERS; do peer "$tool" "$corpus" "$cpus"; done
    done
    rm -f "$WORK"/before-*.zip "$WORK"/after-*.zip
  done
done

printf "%-9s %-8s %-9s %-5s %8s %8s\n" corpus step tool cpus wall-s cpu-s
for file in "$WORK"/times/*; do
  IFS=. read -r corpus step tool cpus <<< "$(basename "$file")"
  printf "%-9s %-8s %-9s %-5s %8s %8s\n" "$corpus" "$step" "$tool" "$cpus" "$(median "$(basename "$file")" 1)" \
    "$(median "$(basename "$file")" 2)"
done | sort -k1,1 -k2,2 -k4,4 -k3,3
echo
echo "archive bytes:"
sort -u "$WORK/sizes" | awk '{ printf "%-9s %-9s %14s\n", $1, $2, $3 }'
