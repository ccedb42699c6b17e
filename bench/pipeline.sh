#!/bin/bash
# Whole shrink and restore, side by side with the tools a user would pick
# instead: trovexcl -Z / -U against zip -rmqy / unzip, 7-Zip's ZIP mode with
# all threads (-sdel) / 7zz x, and tar --remove-files -czf / tar -xzf.
# Corpora built from what any Debian machine holds: a copy of /usr/include
# (small text files), a few hundred MB of /usr/lib (binaries), a generated
# tree of 100,000 small files, and (only when asked for) a copy of /usr/share
# with its symbolic links. Also the scaling of the shrink from 10,000 to
# 100,000 small files, and peak memory of every run. The floor of a shrink is
# the erase alone: the same synced tree, files and links, erased by 16
# parallel rm (find | xargs -P 16). Every timed run starts from a fresh copy.
#
# Usage: bench/pipeline.sh [BIN_DIR] [RUNS]     (default build/bin, 3 runs)
#        CORPORA="include share" bench/pipeline.sh    (only some corpora, no scaling runs)
#        CPUS="all 0,1" bench/pipeline.sh       (every timed command on all processors,
#                                                then pinned by taskset -c 0,1)
#        OTHERS="NAME=DIR ..." bench/pipeline.sh  (other builds, DIR as build/bin,
#                                                timed beside, each as the tool NAME)
#        PEERS="zip" bench/pipeline.sh          (only some of zip, 7zip and tar)
# An earlier build against this one on /usr/share, in about ten minutes:
#   CORPORA=share CPUS="all 0,1" PEERS=zip OTHERS="before=DIR" bench/pipeline.sh
# Not part of `make test`: it needs a few minutes and a quiet machine.
set -euo pipefail

BIN=$(realpath "${1:-build/bin}")
RUNS=${2:-3}
LIB_MB=${LIB_MB:-300}
CORPORA=${CORPORA:-include lib small}
CPUS=${CPUS:-all}
PEERS=${PEERS:-zip 7zip tar}
OTHERS=${OTHERS:-}
# The programs look for each other on PATH first, so each build's directory
# leads PATH for its own runs only (see trovex_runs).
unset COMSPEC

for tool in zip unzip 7zz tar /usr/bin/time python3 taskset; do
  command -v "$tool" >/dev/null || { echo "pipeline.sh: $tool is needed (apt-get install zip unzip 7zip time)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/trovex-pipeline-XXXXXX")
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src" "$WORK/run"

# --- corpora -----------------------------------------------------------------
wanted() { [[ " $CORPORA " == *" $1 "* ]]; }
wanted include && cp -a /usr/include "$WORK/src/include"
wanted share && cp -a /usr/share "$WORK/src/share"
mkdir -p "$WORK/src/lib"
# Regular files of /usr/lib, largest directories first, up to LIB_MB megabytes.
wanted lib && python3 - "$WORK/src/lib" "$LIB_MB" <<'PY'
import os, shutil, sys
dest, limit = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
total = 0
for root, dirs, files in os.walk('/usr/lib'):
    dirs.sort(); files.sort()
    for name in files:
        path = os.path.join(root, name)
        if os.path.islink(path) or not os.path.isfile(path):
            continue
        size = os.path.getsize(path)
        if total + size > limit:
            continue
        target = os.path.join(dest, os.path.relpath(path, '/usr/lib'))
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            shutil.copy2(path, target)
        except OSError:
            continue
        total += size
    if total >= limit:
        break
PY
make_small_files() {  # DIR COUNT: COUNT files of 100-2000 bytes in 100 per directory
  python3 - "$1" "$2" <<'PY'
import os, random, sys
root, count = sys.argv[1], int(sys.argv[2])
rng = random.Random(42)
words = [b'alpha', b'beta', b'gamma', b'delta', b'level', b'score', b'player', b'save', b'map', b'\n']
for i in range(count):
    d = os.path.join(root, 'd%04d' % (i // 100))
    os.makedirs(d, exist_ok=True)
    size = rng.randint(100, 2000)
    data = b' '.join(rng.choice(words) for _ in range(size // 5))
    with open(os.path.join(d, 'f%06d.txt' % i), 'wb') as f:
        f.write(data)
PY
}
if wanted small; then
  make_small_files "$WORK/src/small" 100000
  make_small_files "$WORK/src/small10k" 10000
fi

cores=$(nproc)
echo "machine: $cores cores; processor sets: $CPUS"
for c in $CORPORA; do
  # %.0f, not %d: mawk's %d stops at 2^31 - 1.
  find "$WORK/src/$c" \( -type f -o -type l \) -printf '%y %s\n' | awk -v c="$c" '
    { n[$1]++; if ($1 == "f") bytes += $2 }
    END { printf "corpus %-8s %8d files %6d links %14.0f bytes in files\n", c, n["f"], n["l"], bytes }'
done

# --- one timed run -----------------------------------------------------------
# measure LABEL COMMAND...: runs in $WORK/run on the processors $cpus ("all" or
# a taskset list), appends "cpus label seconds maxrss_kb" to results.
measure() {
  local label=$1 pin=(); shift
  [[ $cpus == all ]] || pin=(taskset -c "$cpus")
  if ! (cd "$WORK/run" && "${pin[@]}" /usr/bin/time -o "$WORK/time" -f '%e %M' "$@" </dev/null >/dev/null 2>"$WORK/err"); then
    echo "run failed: $cpus $label: $(head -3 "$WORK/err")" >&2
  fi
  echo "$cpus $label $(tail -1 "$WORK/time")" >> "$WORK/results"
}

fresh() {  # fresh CORPUS: a new copy of the corpus as $WORK/run/T
  chmod -R u+w "$WORK/run" 2>/dev/null || true
  rm -rf "$WORK/run" && mkdir -p "$WORK/run"
  cp -a "$WORK/src/$1" "$WORK/run/T"
  sync  # the copy's write-back is not charged to the run timed next
}

# What a peer leaves of the tree (empty directories) goes before its restore,
# which then starts from nothing; trovex keeps its archive inside the tree.
clear_tree() { rm -rf "$WORK/run/T"; }

archive_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

: > "$WORK/results"
: > "$WORK/sizes"
: > "$WORK/left"

# Files and links a shrink left in the tree, beside an archive kept there.
note_left() {  # CORPUS TOOL
  echo "$1 $2 $(find "$WORK/run/T" \( -type f -o -type l \) ! -iname T.DRS 2>/dev/null | wc -l)" >> "$WORK/left"
}

trovex_runs() {  # CORPUS TOOL BIN_DIR: one build's shrink, then its restore of that archive
  local corpus=$1 tool=$2 trovexcl=(env PATH="$3:$PATH" trovexcl)
  fresh "$corpus"; measure "$corpus shrink $tool" "${trovexcl[@]}" -Z T
  echo "$corpus $tool $(archive_size "$(find "$WORK/run/T" -maxdepth 1 -iname T.DRS | head -1)")" >> "$WORK/sizes"
  note_left "$corpus" "$tool"
  measure "$corpus restore $tool" "${trovexcl[@]}" -U T
}

peer_runs() {  # CORPUS PEER: the peer's shrink of a fresh copy, then its restore from nothing
  local corpus=$1 peer=$2 archive=T.zip shrink restore
  case $peer in
    zip) shrink=(zip -6 -rmqy T.zip T); restore=(unzip -q T.zip) ;;
    7zip) shrink=(7zz a -bd -bso0 -snl -tzip -mmt=on -sdel T.zip T); restore=(7zz x -bd -bso0 -snl -y T.zip) ;;
    tar) archive=T.tgz; shrink=(tar --remove-files -czf T.tgz T); restore=(tar -xzf T.tgz) ;;
    *) echo "pipeline.sh: no peer $peer" >&2; exit 1 ;;
  esac
  fresh "$corpus"; measure "$corpus shrink $peer" "${shrink[@]}"
  echo "$corpus $peer $(archive_size "$WORK/run/$archive")" >> "$WORK/sizes"
  note_left "$corpus" "$peer"
  clear_tree; measure "$corpus restore $peer" "${restore[@]}"
}

for corpus in $CORPORA; do
  for ((run = 1; run <= RUNS; run++)); do
    for cpus in $CPUS; do
      fresh "$corpus"; measure "$corpus shrink floor" sh -c 'find T \( -type f -o -type l \) -print0 | xargs -0 -P 16 -n 1000 rm -f'
      trovex_runs "$corpus" trovex "$BIN"
      for other in $OTHERS; do trovex_runs "$corpus" "${other%%=*}" "$(realpath "${other#*=}")"; done
      for peer in $PEERS; do peer_runs "$corpus" "$peer"; done
    done
  done
done
for ((run = 1; run <= RUNS; run++)); do
  wanted small || break
  for cpus in $CPUS; do
    fresh small10k; measure "scale shrink 10k" env PATH="$BIN:$PATH" trovexcl -Z T
    fresh small; measure "scale shrink 100k" env PATH="$BIN:$PATH" trovexcl -Z T
  done
done

# --- the table ---------------------------------------------------------------
python3 - "$WORK" "$CPUS" "$CORPORA" "$(for other in $OTHERS; do echo "${other%%=*}"; done)" "$PEERS" <<'PY'
import statistics, sys
from collections import defaultdict
work, cpu_sets, corpora = sys.argv[1], sys.argv[2].split(), sys.argv[3].split()
builds, peers = ['trovex'] + sys.argv[4].split(), sys.argv[5].split()
times, mems, sizes, left = defaultdict(list), defaultdict(list), {}, {}
for line in open(f'{work}/results'):
    cpus, corpus, *label, secs, rss = line.split()
    key = (corpus, cpus, *label)
    times[key].append(float(secs)); mems[key].append(int(rss))
for line in open(f'{work}/sizes'):
    corpus, tool, size = line.split()
    sizes[(corpus, tool)] = int(size)
for line in open(f'{work}/left'):
    corpus, tool, count = line.split()
    left[(corpus, tool)] = max(left.get((corpus, tool), 0), int(count))
nan = float('nan')
med = lambda key: statistics.median(times[key]) if times[key] else nan
print(f"\n{'corpus':8} {'cpus':5} {'step':8} {'tool':7} {'median s':>9} {'vs trovex':>10} {'peak MB':>8} "
      f"{'archive MB':>11} {'size vs trovex':>15} {'left':>6}")
for corpus in corpora:
    for step in ('shrink', 'restore'):
        for cpus in cpu_sets:
            base = med((corpus, cpus, step, 'trovex'))
            for tool in builds + peers + (['floor'] if step == 'shrink' else []):
                key = (corpus, cpus, step, tool)
                t = med(key)
                peak = max(mems[key]) / 1024 if mems[key] else nan
                row = f"{corpus:8} {cpus:5} {step:8} {tool:7} {t:9.2f} {t / base if base else nan:9.2f}x {peak:8.1f}"
                if step == 'shrink' and tool != 'floor':
                    size = sizes.get((corpus, tool), 0)
                    row += f" {size / 1e6:11.2f} {size / max(1, sizes.get((corpus, 'trovex'), 1)):14.3f}x {left.get((corpus, tool), 0):6}"
                print(row)
print("\nTargets: trovex shrink <= 0.30x zip, <= 1.5x the floor and < 7zip, archive <= 1.03x zip; "
      "restore <= 0.3x unzip; peak < 256 MB.")
print("share: shrink <= 1.5x the floor and <= 0.25x zip, on 0,1 <= 0.35x zip; restore <= 0.25x unzip, on 0,1 <= 0.3x.")
ratio = lambda a, b: f"{a / b:.3f}x" if b == b and b else "-"
for corpus in corpora:
    for cpus in cpu_sets:
        for build in builds:
            s = med((corpus, cpus, 'shrink', build)); r = med((corpus, cpus, 'restore', build))
            print(f"{corpus:8} {cpus:5} {build:7} shrink/floor {ratio(s, med((corpus, cpus, 'shrink', 'floor')))}  "
                  f"shrink/zip {ratio(s, med((corpus, cpus, 'shrink', 'zip')))}  "
                  f"shrink/7zip {ratio(s, med((corpus, cpus, 'shrink', '7zip')))}  "
                  f"size/zip {ratio(sizes.get((corpus, build), nan), sizes.get((corpus, 'zip'), nan))}  "
                  f"restore/unzip {ratio(r, med((corpus, cpus, 'restore', 'zip')))}")
if 'small' not in corpora:
    sys.exit(0)
for cpus in cpu_sets:
    a, b = med(('scale', cpus, 'shrink', '10k')), med(('scale', cpus, 'shrink', '100k'))
    print(f"scaling {cpus:5}: 10,000 files {a:.2f}s, 100,000 files {b:.2f}s, ratio {b / a:.2f}x (target <= 11x)")
PY
