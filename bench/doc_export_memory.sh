#!/usr/bin/env bash
# Peak memory of an unattended installation whose documentation group's source unpacks to a
# large size. Builds (with qpack) a package of two groups: one small program file, and a
# documentation group whose UTF-8 text becomes a scrambled source of MIB MiB; installs it with
# each qinstall given (unattended, documentation switched on) and prints, per qinstall, the
# source's size, the package's size, the peak resident set size (/usr/bin/time -f %M) and the
# wall time. Everything is made in a temporary directory, removed at the end.
#
#   bench/doc_export_memory.sh [MIB] [QINSTALL...]
#
# MIB defaults to 256; QINSTALL to build/bin/qinstall (give an older build's too, to compare).
# The control file is the demo's, build/bin/qinstall.HLP, and qpack is build/bin/qpack. The
# package archive is loaded whole, so the package's own size is part of every figure; the source
# is scrambled and so packs to its own size.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
mib="${1:-256}"
shift || true
installers=("$@")
[[ ${#installers[@]} -gt 0 ]] || installers=("$here/build/bin/qinstall")
qpack="$here/build/bin/qpack"
hlp="$here/build/bin/qinstall.HLP"
for file in "$qpack" "$hlp" "${installers[@]}"; do
  [[ -e "$file" ]] || { echo "no $file (build first)" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }

work="$(mktemp -d /tmp/doc-export-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT
need_kib=$((mib * 1024 * 5))
free_kib="$(df -Pk "$work" | awk 'NR == 2 { print $4 }')"
if ((free_kib < need_kib)); then
  echo "needs $((need_kib / 1024)) MiB free under /tmp, has $((free_kib / 1024))" >&2
  exit 2
fi

# ---- the package -------------------------------------------------------------------------------
# One mebibyte of manual (numbered and word headings, body lines, highlighting), repeated.
mkdir -p "$work/payload"
echo "A program file" >"$work/payload/program.cmd"
awk 'BEGIN {
  print "Quorvane manual"
  for (n = 0; bytes < 1048576 - 200; n++) {
    if (n % 40 == 0) line = "{" n "} Chapter " n
    else if (n % 40 == 20) line = "{Part} of chapter " n
    else line = "Line " n " of the manual, with ~highlighted~ words and some plain ones."
    print line
    bytes += length(line) + 2  # the source ends its lines in CR LF
  }
}' >"$work/block.txt"
tail -n +2 "$work/block.txt" >"$work/block-body.txt"
{
  cat "$work/block.txt"
  for ((i = 1; i < mib; i++)); do cat "$work/block-body.txt"; done
} >"$work/payload/manual.txt"
rm "$work/block.txt" "$work/block-body.txt"
cat >"$work/package.manifest" <<MANIFEST
date 1997-02-15 12:00:00
level store
group 0 .
  lead PROGRAM.CMD
  file PROGRAM.CMD payload/program.cmd
group 5 DOCUMENT doc
  lead MANUAL.SRC
  file MANUAL.SRC payload/manual.txt
MANIFEST
(cd "$work" && "$qpack" bin build package.manifest qinstall.BIN >/dev/null)
package_bytes="$(stat -c %s "$work/qinstall.BIN")"

# ---- installing --------------------------------------------------------------------------------
echo "documentation source: $mib MiB of text; package $((package_bytes >> 20)) MiB" \
  "($(date -u +%FT%TZ), $(nproc) cores)"
printf '%-48s %12s %12s %12s %9s\n' qinstall "source MiB" "package MiB" "peak MiB" seconds
for installer in "${installers[@]}"; do
  rm -rf "$work/run"
  mkdir -p "$work/run"
  cp "$installer" "$work/run/qinstall"
  cp "$hlp" "$work/qinstall.BIN" "$work/run/"
  sync
  if ! /usr/bin/time -f '%M %e' -o "$work/time.txt" "$work/run/qinstall" --target "$work/run/target" \
    --accept-licence --components 5 >"$work/out.txt" 2>&1 </dev/null; then
    echo "$installer failed:" >&2
    cat "$work/out.txt" "$work/time.txt" >&2
    continue
  fi
  read -r peak_kib seconds <"$work/time.txt"
  source_bytes="$(stat -c %s "$work/run/target/DOCUMENT/MANUAL.SRC")"
  [[ -s "$work/run/target/DOCUMENT/MANUAL.DOC" ]] || { echo "$installer wrote no .DOC" >&2; exit 1; }
  printf '%-48s %12s %12s %12s %9s\n' "$installer" "$((source_bytes >> 20))" \
    "$((package_bytes >> 20))" "$((peak_kib / 1024))" "$seconds"
done
