#!/usr/bin/env bash
# Time and peak memory of qpack on a large package, beside tar on the same payload in the same
# run: `qpack bin build --level store`, `bin verify`, `bin extract` and `scramble`, against
# `tar -cf` and `tar -xf`. Prints each command's wall time and peak resident set size, and the
# ratio of each qpack time to tar's (build and scramble to `tar -cf`, verify and extract to
# `tar -xf`). Everything is made in a temporary directory, removed at the end.
#
#   bench/qpack_flat_memory.sh [QPACK] [MIB]
#
# QPACK defaults to build/bin/qpack, MIB (the payload size) to 1024. The payload is four large
# random files (three quarters of it) and 64 KiB random files for the rest, in three groups.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
qpack="$(realpath "${1:-$here/build/bin/qpack}")"
mib="${2:-1024}"
[[ -x "$qpack" ]] || { echo "no qpack at $qpack (build first)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }

work="$(mktemp -d /tmp/qpack-flat.XXXXXX)"
trap 'rm -rf "$work"' EXIT
need_kib=$((mib * 1024 * 5))
free_kib="$(df -Pk "$work" | awk 'NR == 2 { print $4 }')"
if ((free_kib < need_kib)); then
  echo "needs $((need_kib / 1024)) MiB free under /tmp, has $((free_kib / 1024))" >&2
  exit 2
fi

# ---- payload and manifest ----------------------------------------------------------------------
large_files=4
large_mib=$((mib * 3 / 4 / large_files))
small_kib=64
small_count=$(((mib - large_mib * large_files) * 1024 / small_kib))
mkdir -p "$work/payload"
{
  echo "date 1997-02-15 12:00:00"
  echo "group 0 ."
  echo "  lead BIG0.DAT"
  for ((i = 0; i < large_files; i++)); do
    head -c "$((large_mib << 20))" /dev/urandom >"$work/payload/BIG$i.DAT"
    echo "  file BIG$i.DAT payload/BIG$i.DAT"
  done
  half=$((small_count / 2))
  for part in 0 1; do
    first=$((part * half))
    last=$((part == 0 ? half : small_count))
    echo "group $((part + 1)) TEMPLATE"
    echo "  lead S$(printf '%06d' "$first").DAT"
    for ((i = first; i < last; i++)); do
      name="S$(printf '%06d' "$i").DAT"
      echo "  file $name payload/$name"
    done
  done
} >"$work/package.manifest"
# The small files from one random stream, cut in pieces.
head -c "$((small_count * small_kib * 1024))" /dev/urandom |
  (cd "$work/payload" && split -a 6 -d -b "${small_kib}K" - S && for f in S[0-9]*; do mv "$f" "$f.DAT"; done)
payload_bytes="$(du -sb "$work/payload" | cut -f1)"

# ---- measuring ---------------------------------------------------------------------------------
# run NAME COMMAND...: runs the command under /usr/bin/time, keeps its seconds and peak KiB.
declare -A seconds kib
run() {
  local name="$1"
  shift
  sync
  if ! /usr/bin/time -v -o "$work/time.txt" "$@" >"$work/out.txt" 2>&1; then
    echo "$name failed:" >&2
    cat "$work/out.txt" >&2
    exit 1
  fi
  seconds[$name]="$(awk -F': ' '/Elapsed \(wall clock\)/ {
      n = split($2, t, ":"); s = 0; for (i = 1; i <= n; i++) s = s * 60 + t[i]; print s }' "$work/time.txt")"
  kib[$name]="$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$work/time.txt")"
}

cd "$work"
run "tar -cf" tar -cf "$work/payload.tar" -C "$work" payload
mkdir "$work/untar"
run "tar -xf" tar -xf "$work/payload.tar" -C "$work/untar"
rm -rf "$work/untar"
run "bin build --level store" "$qpack" bin build --level store "$work/package.manifest" "$work/pkg.BIN"
run "bin verify" "$qpack" bin verify "$work/pkg.BIN"
run "bin extract" "$qpack" bin extract "$work/pkg.BIN" "$work/out"
cmp -s "$work/payload/BIG1.DAT" "$work/out/BIG1.DAT" || { echo "extract differs" >&2; exit 1; }
rm -rf "$work/out"
run "scramble" "$qpack" scramble "$work/payload.tar" "$work/payload.scr"
rm -f "$work/payload.scr"

# ---- report ------------------------------------------------------------------------------------
echo "payload: $((payload_bytes >> 20)) MiB in $((large_files + small_count)) files," \
  "package $(($(stat -c %s "$work/pkg.BIN") >> 20)) MiB ($(date -u +%FT%TZ), $(nproc) cores)"
printf '%-26s %9s %12s %10s\n' command seconds "peak MiB" "x tar"
for name in "tar -cf" "tar -xf" "bin build --level store" "bin verify" "bin extract" "scramble"; do
  case "$name" in
    "bin build"* | scramble) base="tar -cf" ;;
    "bin"*) base="tar -xf" ;;
    *) base="" ;;
  esac
  ratio="-"
  [[ -n "$base" ]] && ratio="$(awk -v a="${seconds[$name]}" -v b="${seconds[$base]}" \
    'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }')"
  printf '%-26s %9s %12s %10s\n' "$name" "${seconds[$name]}" "$((${kib[$name]} / 1024))" "$ratio"
done
