#!/usr/bin/env bash
# qpack's levels beside gzip -1/-6/-9 and zstd -3 on one mixed set of real files made from this
# machine (licences, man pages, Python sources, headers, ELF programs and libraries, and JSON and
# CSV generated here), about 32 MB put into one tar file so that every tool packs the same bytes.
#
# Each round runs every tool once, each of ours followed by its peer (fast then gzip -1, normal
# then gzip -6, best then gzip -9), all pinned to the same core with taskset. The table gives each
# packed size and its ratio to the peer's, and the speed (MB of input per second of elapsed time)
# as the median of the rounds with their range, with the speed ratio to the peer taken per round
# (median and range). Every archive of ours is tested with `qpack t` once.
#
# Usage: bench/compress_mixed.sh [QPACK] [ROUNDS] [CORE]
#   QPACK default build/bin/qpack, ROUNDS default 3, CORE default 2. The set is kept in
#   ${QV_MIXED_DIR:-/tmp/qv_mixed} and made again only when missing; QV_MIXED_MB sets its size.
set -euo pipefail
cd "$(dirname "$0")/.."

qpack=$(realpath "${1:-build/bin/qpack}")
rounds=${2:-3}
core=${3:-2}
dir=${QV_MIXED_DIR:-/tmp/qv_mixed}
target_mb=${QV_MIXED_MB:-32}
[ -x "$qpack" ] || { echo "compress_mixed: $qpack is not an executable" >&2; exit 1; }
for tool in gzip zstd taskset tar python3; do
  command -v "$tool" >/dev/null || { echo "compress_mixed: $tool is needed" >&2; exit 1; }
done

# ---- The set ----------------------------------------------------------------------------------
# Takes files from a sorted list until the category's share (in bytes) is full.
take() {  # take SHARE_BYTES DEST_SUBDIR < list of files
  local share=$1 dest=$2 used=0 f size
  mkdir -p "$dir/src/$dest"
  while IFS= read -r f; do
    [ -f "$f" ] && [ -r "$f" ] || continue
    size=$(stat -c %s "$f")
    [ "$size" -gt 0 ] || continue
    [ $((used + size)) -le "$share" ] || { [ $((share - used)) -gt 65536 ] && continue || break; }
    cp "$f" "$dir/src/$dest/$(echo "$f" | tr / _)"
    used=$((used + size))
  done
}

make_set() {
  rm -rf "$dir"
  mkdir -p "$dir/src"
  local total=$((target_mb * 1000 * 1000))
  find /usr/share/common-licenses -type f | sort | take $((total * 3 / 100)) licences
  # Man pages as the text they hold, not their gzip form.
  mkdir -p "$dir/src/man"
  local used=0 f out
  while IFS= read -r f; do
    out="$dir/src/man/$(basename "$f" .gz)"
    zcat "$f" >"$out" 2>/dev/null || { rm -f "$out"; continue; }
    used=$((used + $(stat -c %s "$out")))
    [ "$used" -lt $((total * 12 / 100)) ] || break
  done < <(find /usr/share/man/man1 /usr/share/man/man3 -name '*.gz' -type f | sort)
  find /usr/lib/python3*/ -name '*.py' -type f | sort | take $((total * 25 / 100)) python
  find /usr/include -name '*.h' -type f | sort | take $((total * 12 / 100)) headers
  find /usr/bin -maxdepth 1 -type f -size +100k | sort | take $((total * 18 / 100)) programs
  find /usr/lib/x86_64-linux-gnu -maxdepth 1 -name '*.so*' -type f -size +100k | sort |
    take $((total * 15 / 100)) libraries
  # JSON and CSV: records as a program writes them, from a fixed seed.
  python3 - "$dir/src" "$((total * 15 / 100))" <<'EOF'
import json, random, sys
out, share = sys.argv[1], int(sys.argv[2])
r = random.Random(21)
words = "alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima".split()
cities = ["Amsterdam", "Berlin", "Chicago", "Dublin", "Espoo", "Florence", "Geneva", "Helsinki"]
with open(out + "/records.json", "w") as f:
    rows = []
    size = 0
    while size < share // 2:
        row = {"id": len(rows) + 1, "name": r.choice(words).title() + " " + r.choice(words),
               "city": r.choice(cities), "score": round(r.uniform(0, 100), 3),
               "tags": r.sample(words, r.randint(0, 4)), "active": r.random() < 0.7,
               "created": "2026-%02d-%02dT%02d:%02d:%02dZ" % (r.randint(1, 12), r.randint(1, 28),
                                                               r.randint(0, 23), r.randint(0, 59),
                                                               r.randint(0, 59))}
        size += len(json.dumps(row)) + 4
        rows.append(row)
    json.dump(rows, f, indent=2)
with open(out + "/measures.csv", "w") as f:
    f.write("date,station,temperature,humidity,pressure,wind\n")
    size = 0
    n = 0
    while size < share // 2:
        line = "2026-%02d-%02d,%s,%.1f,%d,%.1f,%.1f\n" % (
            n // 28 % 12 + 1, n % 28 + 1, r.choice(cities), r.gauss(12, 8), r.randint(20, 100),
            r.gauss(1013, 9), abs(r.gauss(4, 3)))
        f.write(line)
        size += len(line)
        n += 1
EOF
  (cd "$dir/src" && tar --sort=name --mtime=@0 --owner=0 --group=0 -cf "$dir/mixed.tar" .)
}

[ -f "$dir/mixed.tar" ] || make_set
input=$dir/mixed.tar
bytes=$(stat -c %s "$input")
echo "set: $input, $bytes bytes ($(find "$dir/src" -type f | wc -l) files)"

# ---- The rounds -------------------------------------------------------------------------------
results=$(mktemp /tmp/qv_compress_mixed.XXXXXX)
work=$(mktemp -d /tmp/qv_compress_mixed_out.XXXXXX)
trap 'rm -rf "$results" "$work"' EXIT

# run NAME COMMAND...: one timed run, pinned; prints "NAME SECONDS SIZE" to the results.
run() {
  local name=$1; shift
  local out=$work/$name.out
  rm -f "$out"
  local start end
  start=$(date +%s.%N)
  taskset -c "$core" "$@"
  end=$(date +%s.%N)
  echo "$name $(echo "$end - $start" | bc -l) $(stat -c %s "$out")" >>"$results"
}

ours() {  # ours LEVEL
  run "qpack_$1" "$qpack" a --level "$1" "$work/qpack_$1.out" "$input" >/dev/null
  # The archive is named .out: qpack writes what it is given.
}
peer() {  # peer NAME TOOL ARGS...
  local name=$1; shift
  run "$name" sh -c "$* <'$input' >'$work/$name.out'"
}

for ((round = 1; round <= rounds; ++round)); do
  echo "round $round of $rounds" >&2
  ours fast; peer gzip_-1 gzip -1
  ours normal; peer gzip_-6 gzip -6
  ours best; peer gzip_-9 gzip -9
  peer zstd_-3 zstd -q -3
  if [ "$round" = 1 ]; then
    for level in fast normal best; do
      "$qpack" t "$work/qpack_$level.out" >/dev/null ||
        { echo "compress_mixed: the $level archive does not test good" >&2; exit 1; }
    done
  fi
done

python3 - "$results" "$bytes" <<'EOF'
import statistics, sys
from collections import defaultdict
runs = defaultdict(list)
size = {}
for line in open(sys.argv[1]):
    name, seconds, packed = line.split()
    runs[name].append(float(seconds))
    size[name] = int(packed)
total = int(sys.argv[2])
def mbs(s): return total / s / 1e6
peers = {"qpack_fast": "gzip_-1", "qpack_normal": "gzip_-6", "qpack_best": "gzip_-9"}
print("%-13s %11s %7s %9s %-13s %-9s %-17s" %
      ("tool", "size", "ratio", "vs peer", "MB/s median", "(range)", "speed vs peer"))
for name in ["qpack_fast", "gzip_-1", "qpack_normal", "gzip_-6", "qpack_best", "gzip_-9", "zstd_-3"]:
    speeds = [mbs(s) for s in runs[name]]
    line = "%-13s %11d %6.2f%% " % (name.replace("_", " "), size[name], 100 * size[name] / total)
    peer = peers.get(name)
    line += "%+8.2f%% " % (100 * (size[name] / size[peer] - 1)) if peer else "%9s " % ""
    line += "%-13.1f %-9s " % (statistics.median(speeds),
                                "%.1f-%.1f" % (min(speeds), max(speeds)))
    if peer:
        ratios = [p / o for o, p in zip(runs[name], runs[peer])]  # peer's time / ours
        line += "%.2fx (%.2f-%.2f)" % (statistics.median(ratios), min(ratios), max(ratios))
    print(line)
EOF
