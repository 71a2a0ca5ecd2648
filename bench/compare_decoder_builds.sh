#!/usr/bin/env bash
# Whether a change to the decoder makes it faster, on a machine whose load comes and goes: two
# decoder_bench binaries (one built before the change, one after) take turns, round after round,
# each running Alternate/<input> a few times, and the script prints, per binary and input, the
# median, upper quartile and highest of the vs_zlib ratios of all its runs. A change that helps
# moves the median of the new binary above the old one's in every round of the script; a
# difference of a percent or two is within what the machine's load does to the two in turn.
# Usage: bench/compare_decoder_builds.sh OLD_BENCH NEW_BENCH [ROUNDS] [INPUT_REGEX]
#   (ROUNDS default 4, INPUT_REGEX default audio|text, random_stored for the engine's copy of a
#   stored entry; copy build/bin/decoder_bench aside before and after the change to get the two
#   binaries.)
set -euo pipefail

if [ $# -lt 2 ]; then
  echo "usage: $0 OLD_BENCH NEW_BENCH [ROUNDS] [INPUT_REGEX]" >&2
  exit 2
fi
old=$1
new=$2
rounds=${3:-4}
inputs=${4:-audio|text}
for bin in "$old" "$new"; do
  [ -x "$bin" ] || { echo "compare_decoder_builds: $bin is not an executable" >&2; exit 1; }
done

results=$(mktemp /tmp/qv_compare_decoders.XXXXXX)
trap 'rm -f "$results"' EXIT

for ((round = 0; round < rounds; ++round)); do
  for which in old new; do
    bin=$old
    [ "$which" = new ] && bin=$new
    # One line per repetition (the aggregates are left out): name, times, iterations, ours,
    # vs_zlib, zlib.
    "$bin" --benchmark_filter="Alternate/($inputs)\$" --benchmark_repetitions=4 \
      --benchmark_min_time=0.2 2>/dev/null |
      awk -v which="$which" \
        '$1 ~ /^Alternate\/[a-z]+(_stored)?$/ && $3 == "us" { print which, $1, $8 }' >>"$results"
  done
done

sort -k1,1 -k2,2 -k3,3g "$results" |
  awk '
    function report() {
      if (n == 0) return
      median = n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
      q = int(n * 3 / 4) + 1
      if (q > n) q = n
      printf "%-4s %-24s runs %3d  median %.3f  p75 %.3f  max %.3f\n", key1, key2, n, median,
             v[q], v[n]
    }
    $1 != key1 || $2 != key2 { report(); key1 = $1; key2 = $2; n = 0 }
    { v[++n] = $3 }
    END { report() }'
