#!/usr/bin/env bash
# `qpack bin build` of a tree of headers and programs (about 48 MB, taken from this machine)
# beside `tar -c | gzip -6` of the same files, both pinned to the same cores. Rounds alternate
# (ours, then tar | gzip); the script prints each one's size, the median elapsed time with its
# range, and the ratio of our time to theirs per round (median and range). It also checks that a
# build limited to one core (taskset on one core) gives the same bytes as one on all of them.
#
# Usage: bench/bin_build_tree.sh [QPACK] [ROUNDS] [CORES] [LEVEL]
#   QPACK default build/bin/qpack, ROUNDS default 3, CORES (a taskset list) default every core,
#   LEVEL default normal. The tree's list is kept in ${QV_TREE_DIR:-/tmp/qv_tree}.
set -euo pipefail
cd "$(dirname "$0")/.."

qpack=$(realpath "${1:-build/bin/qpack}")
rounds=${2:-3}
cores=${3:-0-$(($(nproc) - 1))}
level=${4:-normal}
dir=${QV_TREE_DIR:-/tmp/qv_tree}
[ -x "$qpack" ] || { echo "bin_build_tree: $qpack is not an executable" >&2; exit 1; }

# Two groups: the headers and the programs, each file under an 8.3 name of its own.
make_tree() {
  rm -rf "$dir"
  mkdir -p "$dir"
  local share=$((24 * 1000 * 1000))
  {
    echo "date 2026-01-01 00:00:00"
    local n used f size
    for part in headers programs; do
      if [ $part = headers ]; then
        echo "group 0 ."
        list=$(find /usr/include -name '*.h' -type f | sort)
      else
        echo "group 2 TEMPLATE"
        list=$( (find /usr/bin -maxdepth 1 -type f; find /usr/lib/x86_64-linux-gnu -maxdepth 1 \
          -name '*.so*' -type f) | sort)
      fi
      n=0 used=0
      while IFS= read -r f; do
        [ -r "$f" ] || continue
        size=$(stat -c %s "$f")
        [ "$size" -gt 0 ] || continue
        [ $((used + size)) -le "$share" ] || { [ $((share - used)) -gt 65536 ] && continue || break; }
        n=$((n + 1))
        [ $n = 1 ] && printf '  lead F%05d.DAT\n' $n
        printf '  file F%05d.DAT %s\n' $n "$f"
        echo "$f" >>"$dir/files"
        used=$((used + size))
      done <<<"$list"
    done
  } >"$dir/tree.manifest"
}

[ -f "$dir/tree.manifest" ] || make_tree
bytes=$(xargs -d '\n' stat -c %s <"$dir/files" | awk '{ s += $1 } END { print s }')
echo "tree: $(wc -l <"$dir/files") files, $bytes bytes; cores $cores; level $level"

results=$(mktemp /tmp/qv_bin_tree.XXXXXX)
work=$(mktemp -d /tmp/qv_bin_tree_out.XXXXXX)
trap 'rm -rf "$results" "$work"' EXIT

timed() {  # timed NAME OUTPUT COMMAND...
  local name=$1 out=$2; shift 2
  local start end
  start=$(date +%s.%N)
  "$@"
  end=$(date +%s.%N)
  echo "$name $(echo "$end - $start" | bc -l) $(stat -c %s "$out")" >>"$results"
}

for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds" >&2
  rm -f "$work/p.BIN"
  timed qpack "$work/p.BIN" taskset -c "$cores" "$qpack" bin build --level "$level" \
    "$dir/tree.manifest" "$work/p.BIN" >/dev/null
  timed tar_gzip "$work/t.tar.gz" taskset -c "$cores" sh -c \
    "tar -cf - -T '$dir/files' 2>/dev/null | gzip -6 >'$work/t.tar.gz'"
done

# One core gives the same bytes.
rm -f "$work/one.BIN"
taskset -c "${cores%%[-,]*}" "$qpack" bin build --level "$level" "$dir/tree.manifest" \
  "$work/one.BIN" >/dev/null
if cmp -s "$work/one.BIN" "$work/p.BIN"; then
  echo "one core: the same bytes"
else
  echo "bin_build_tree: a build on one core differs from one on $cores" >&2
  exit 1
fi

python3 - "$results" <<'EOF'
import statistics, sys
from collections import defaultdict
runs = defaultdict(list)
size = {}
for line in open(sys.argv[1]):
    name, seconds, packed = line.split()
    runs[name].append(float(seconds))
    size[name] = int(packed)
for name in ["qpack", "tar_gzip"]:
    t = runs[name]
    print("%-9s %11d bytes  %6.2f s median (%.2f-%.2f)" %
          (name.replace("_", "|"), size[name], statistics.median(t), min(t), max(t)))
ratios = [o / p for o, p in zip(runs["qpack"], runs["tar_gzip"])]
print("qpack time / tar|gzip -6 time: %.2f (%.2f-%.2f)" %
      (statistics.median(ratios), min(ratios), max(ratios)))
EOF
