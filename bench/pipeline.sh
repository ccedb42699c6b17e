#!/bin/bash
# Whole shrink and restore, side by side with the tools a user would pick
# instead: trovexcl -Z / -U against zip -rmq / unzip, 7-Zip's ZIP mode with
# all threads (-sdel) / 7zz x, and tar --remove-files -czf / tar -xzf.
# Three corpora built from what any Debian machine holds: a copy of
# /usr/include (small text files), a few hundred MB of /usr/lib (binaries),
# and a generated tree of 100,000 small files. Also the scaling of the shrink
# from 10,000 to 100,000 small files, and peak memory of every run. The
# floor of a shrink is the erase alone: the same synced tree erased by 16
# parallel rm (find | xargs -P 16).
#
# Usage: bench/pipeline.sh [BIN_DIR] [RUNS]     (default build/bin, 3 runs)
#        CORPORA="include" bench/pipeline.sh    (only some corpora, no scaling runs)
# Not part of `make test`: it needs a few minutes and a quiet machine.
set -euo pipefail

BIN=$(realpath "${1:-build/bin}")
RUNS=${2:-3}
LIB_MB=${LIB_MB:-300}
CORPORA=${CORPORA:-include lib small}
export PATH="$BIN:$PATH"
unset COMSPEC

for tool in zip unzip 7zz tar /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "pipeline.sh: $tool is needed (apt-get install zip unzip 7zip time)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/trovex-pipeline-XXXXXX")
trap 'chmod -R u+w "$WORK" 2>/dev/null; rm -rf "$WORK"' EXIT
mkdir -p "$WORK/src" "$WORK/run"

# --- corpora -----------------------------------------------------------------
wanted() { [[ " $CORPORA " == *" $1 "* ]]; }
cp -a /usr/include "$WORK/src/include"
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
echo "machine: $cores cores"
for c in $CORPORA; do
  printf 'corpus %-8s %8s files %6s MB\n' "$c" "$(find "$WORK/src/$c" -type f | wc -l)" "$(du -sm "$WORK/src/$c" | cut -f1)"
done

# --- one timed run -----------------------------------------------------------
# measure LABEL COMMAND...: runs in $WORK/run, appends "label seconds maxrss_kb" to results.
measure() {
  local label=$1; shift
  if ! (cd "$WORK/run" && /usr/bin/time -o "$WORK/time" -f '%e %M' "$@" </dev/null >/dev/null 2>"$WORK/err"); then
    echo "run failed: $label: $(head -3 "$WORK/err")" >&2
  fi
  echo "$label $(tail -1 "$WORK/time")" >> "$WORK/results"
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
for corpus in $CORPORA; do
  for ((run = 1; run <= RUNS; run++)); do
    fresh "$corpus"; measure "$corpus shrink floor" sh -c 'find T -type f -print0 | xargs -0 -P 16 -n 1000 rm -f'

    fresh "$corpus"; measure "$corpus shrink trovex" trovexcl -Z T
    echo "$corpus trovex $(archive_size "$(find "$WORK/run/T" -maxdepth 1 -iname T.DRS | head -1)")" >> "$WORK/sizes"
    measure "$corpus restore trovex" trovexcl -U T

    fresh "$corpus"; measure "$corpus shrink zip" zip -6 -rmqy T.zip T
    echo "$corpus zip $(archive_size "$WORK/run/T.zip")" >> "$WORK/sizes"
    clear_tree; measure "$corpus restore zip" unzip -q T.zip

    fresh "$corpus"; measure "$corpus shrink 7zip" 7zz a -bd -bso0 -snl -tzip -mmt=on -sdel T.zip T
    echo "$corpus 7zip $(archive_size "$WORK/run/T.zip")" >> "$WORK/sizes"
    clear_tree; measure "$corpus restore 7zip" 7zz x -bd -bso0 -snl -y T.zip

    fresh "$corpus"; measure "$corpus shrink tar" tar --remove-files -czf T.tgz T
    echo "$corpus tar $(archive_size "$WORK/run/T.tgz")" >> "$WORK/sizes"
    clear_tree; measure "$corpus restore tar" tar -xzf T.tgz
  done
done
for ((run = 1; run <= RUNS; run++)); do
  wanted small || break
  fresh small10k; measure "scale shrink 10k" trovexcl -Z T
  fresh small; measure "scale shrink 100k" trovexcl -Z T
done

# --- the table ---------------------------------------------------------------
python3 - "$WORK/results" "$WORK/sizes" "$cores" "$CORPORA" <<'PY'
import statistics, sys
from collections import defaultdict
times, mems, sizes = defaultdict(list), defaultdict(list), {}
for line in open(sys.argv[1]):
    *label, secs, rss = line.split()
    key = tuple(label)
    times[key].append(float(secs)); mems[key].append(int(rss))
for line in open(sys.argv[2]):
    corpus, tool, size = line.split()
    sizes[(corpus, tool)] = int(size)
corpora = sys.argv[4].split()
med = lambda key: statistics.median(times[key]) if times[key] else float('nan')
print(f"\n{'corpus':8} {'step':8} {'tool':7} {'median s':>9} {'vs trovex':>10} {'peak MB':>8} {'archive MB':>11} {'size vs trovex':>15}")
for corpus in corpora:
    for step in ('shrink', 'restore'):
        base = med((corpus, step, 'trovex'))
        for tool in ('trovex', 'zip', '7zip', 'tar') + (('floor',) if step == 'shrink' else ()):
            key = (corpus, step, tool)
            t = med(key)
            peak = max(mems[key]) / 1024 if mems[key] else float('nan')
            size = sizes.get((corpus, tool), 0) / 1e6 if step == 'shrink' else None
            rel = sizes.get((corpus, tool), 0) / max(1, sizes.get((corpus, 'trovex'), 1))
            print(f"{corpus:8} {step:8} {tool:7} {t:9.2f} {t / base if base else float('nan'):9.2f}x {peak:8.1f}"
                  + (f" {size:11.2f} {rel:14.3f}x" if size is not None else ""))
print("\nTargets: trovex shrink <= 0.30x zip, <= 1.5x the floor and < 7zip, archive <= 1.03x zip; "
      "restore <= 0.3x unzip; peak < 256 MB.")
for corpus in corpora:
    s = med((corpus, 'shrink', 'trovex')); z = med((corpus, 'shrink', 'zip')); sz = med((corpus, 'shrink', '7zip'))
    r = med((corpus, 'restore', 'trovex')); u = med((corpus, 'restore', 'zip'))
    ratio = sizes.get((corpus, 'trovex'), 0) / max(1, sizes.get((corpus, 'zip'), 1))
    f = med((corpus, 'shrink', 'floor'))
    print(f"{corpus:8} shrink/zip {s / z:.3f}x  shrink/floor {s / f:.3f}x  shrink/7zip {s / sz:.3f}x  "
          f"size/zip {ratio:.4f}x  restore/unzip {r / u:.3f}x")
if 'small' not in corpora:
    sys.exit(0)
a, b = med(('scale', 'shrink', '10k')), med(('scale', 'shrink', '100k'))
print(f"scaling: 10,000 files {a:.2f}s, 100,000 files {b:.2f}s, ratio {b / a:.2f}x (target <= 11x)")
PY
