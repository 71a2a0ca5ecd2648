#!/usr/bin/env bash
# What the one-file installer's check costs before it writes anything: qinstall reads the whole
# file once and computes the SHA-256 digests of its parts. Measured on a file whose package has
# its last byte changed (so the run ends right after the check, refused, without loading the
# package), against sha256sum over the same file, taking turns on one pinned core; prints the
# median wall time of each with its range, the throughput, and qinstall's peak memory (flat:
# the file is read in pieces). Also times `qpack sfx` and its peak memory.
#
#   bench/one_file_check.sh [BIN_DIR] [MIB] [ROUNDS] [CORE]
#
# BIN_DIR defaults to build/bin (a Release build), MIB (the package's payload) to 1024, ROUNDS to
# 5, CORE to 7. Everything is made in a temporary directory, removed at the end.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$here/build/bin}")"
mib="${2:-1024}"
rounds="${3:-5}"
core="${4:-7}"
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }
work="$(mktemp -d /tmp/one-file-check.XXXXXX)"
trap 'rm -rf "$work"' EXIT

head -c "$((mib << 20))" /dev/urandom >"$work/BIG.DAT"
printf 'date 1997-02-15 12:00:00\ngroup 0 .\n  lead BIG.DAT\n  file BIG.DAT %s\n' \
  "$work/BIG.DAT" >"$work/package.manifest"
"$bin/qpack" bin build --level store "$work/package.manifest" "$work/big.BIN" >/dev/null
rm "$work/BIG.DAT"
/usr/bin/time -f '%e %M' -o "$work/sfx.time" \
  "$bin/qpack" sfx "$bin/qinstall.HLP" "$work/big.BIN" "$work/setup.run" >/dev/null
read -r sfx_seconds sfx_kib <"$work/sfx.time"
size=$(stat -c %s "$work/setup.run")
# The package's last byte, changed: every digest is computed, then the file is refused.
offset=$((size - 192 - 1))
byte=$(od -An -tu1 -j "$offset" -N1 "$work/setup.run" | tr -d ' ')
printf "$(printf '\\%03o' $((byte ^ 1)))" |
  dd of="$work/setup.run" bs=1 seek="$offset" conv=notrunc 2>/dev/null
cat "$work/setup.run" >/dev/null  # in the page cache for both

ours=()
peer=()
peak=0
for ((i = 0; i < rounds; i++)); do
  /usr/bin/time -f '%e %M' -o "$work/t" taskset -c "$core" "$work/setup.run" --check \
    >/dev/null 2>&1 || true
  read -r seconds kib < <(tail -n 1 "$work/t")
  ours+=("$seconds")
  ((kib > peak)) && peak=$kib
  /usr/bin/time -f '%e %M' -o "$work/t" taskset -c "$core" sha256sum "$work/setup.run" >/dev/null
  read -r seconds kib < <(tail -n 1 "$work/t")
  peer+=("$seconds")
done
stats() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
  printf "median %.2f s (range %.2f-%.2f)", v[int((NR + 1) / 2)], v[1], v[NR] }'; }
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
mb=$((size >> 20))
echo "one file: $mb MiB ($size bytes), $rounds alternating rounds on core $core"
echo "qinstall check: $(stats "${ours[@]}"), $(awk -v m="$mb" -v s="$(median "${ours[@]}")" \
  'BEGIN { printf "%.0f", m / s }') MiB/s, peak $((peak / 1024)) MiB"
echo "sha256sum:      $(stats "${peer[@]}"), $(awk -v m="$mb" -v s="$(median "${peer[@]}")" \
  'BEGIN { printf "%.0f", m / s }') MiB/s"
echo "qpack sfx:      ${sfx_seconds} s, peak $((sfx_kib / 1024)) MiB"
