#!/bin/bash
# Times pkzip -U on a foreign archive of 70,000 small files (made by
# Info-ZIP's zip and by Python's zipfile) with two builds of pkzip, run by
# run in turn, and prints the medians: the update adds one file, replaces
# one and keeps every other entry.
#   bench/foreign_update.sh NEW_BIN_DIR [OLD_BIN_DIR] [RUNS] [FILES]
# (defaults: no second build, 5 runs, 70000 files)
set -euo pipefail
new=$(cd "$1" && pwd)
old=${2:+$(cd "$2" && pwd)}
runs=${3:-5}
files=${4:-70000}
for tool in zip python3; do
  command -v $tool >/dev/null || { echo "foreign_update.sh: $tool is not installed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/G"
python3 - "$work/G" "$files" <<'PY'
import os, sys
root, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    directory = os.path.join(root, 'dir-%03d' % (i // 1000))
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, 'file-%06d.txt' % i), 'w') as f:
        f.write('file %d\n' % i * (1 + i % 7))
PY
find "$work/G" -exec touch -d '2021-06-01 12:00:00' {} +
(cd "$work/G" && zip -q -r ../infozip.zip .)
(cd "$work/G" && python3 -c "
import os, zipfile
with zipfile.ZipFile('../python.zip', 'w', zipfile.ZIP_DEFLATED) as z:
    for top, dirs, names in sorted(os.walk('.')):
        for name in sorted(dirs) + sorted(names):
            z.write(os.path.join(top, name)[2:])
")
echo "tree: $files files; archives: Info-ZIP $(stat -c %s "$work/infozip.zip") bytes," \
     "Python $(stat -c %s "$work/python.zip") bytes; $(nproc) cores"

now() { date +%s.%N; }
# update NAME BIN ARCHIVE: puts ARCHIVE at G/G.DRS, changes one file and
# adds one (untimed), then times BIN's pkzip -U.
update() {
  local name=$1 bin=$2 archive=$3 start end
  cp "$work/$archive" "$work/G/G.DRS"
  echo changed >> "$work/G/dir-000/file-000001.txt"
  echo new > "$work/G/added.txt"
  sync
  start=$(now)
  (cd "$work/G" && "$bin/pkzip" -U -R -p G.drs '*.*' >/dev/null) || { echo "foreign_update.sh: $name failed" >&2; exit 1; }
  end=$(now)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f\n", b - a }' >> "$work/$name.times"
  rm -f "$work/G/added.txt"
}
median() { sort -n "$work/$1.times" | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

builds="new"
[ -n "$old" ] && builds="new old"
update warm-up "$new" infozip.zip
for ((i = 0; i < runs; i++)); do
  for archive in infozip python; do
    update "new-$archive" "$new" $archive.zip
    [ -n "$old" ] && update "old-$archive" "$old" $archive.zip
  done
done
printf "%-8s %-8s %9s\n" build archive median-s
for build in $builds; do
  for archive in infozip python; do printf "%-8s %-8s %9s\n" $build $archive "$(median $build-$archive)"; done
done
