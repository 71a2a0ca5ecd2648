#!/usr/bin/env bash
# qinstall and qpack under an address-space limit (ulimit -v): memory that runs out ends the run
# with runtime error 216 and its clean-up, never with an abort, and the documentation export
# needs no room that grows with its source.
# 1. A package whose documentation source is 24 MiB, installed unattended under a limit that
#    holds what the demo package needs, the package and the source, with 8 MiB to spare, but not
#    the source's text held whole as well: it installs, with the .DOC of a run without limit, or
#    ends with runtime error 216. It never aborts, and leaves no .qv-* file and no alias under
#    /tmp.
# 2. Under limits just below the lowest at which that package installs, every run that fails
#    ends with a fatal runtime error (216, or 203 for the decoder's work block) reported on
#    stderr, with the same clean-up: whatever allocation is the one that fails.
# 3. qpack doc build of the source's text under a limit that cannot hold it three times: one line
#    "qpack: ... out of memory (runtime error 216)", exit 1, nothing written.
# Usage: memory_limit_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: memory_limit_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "memory_limit_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
bin_dir=$(cd "$bin_dir" && pwd)

scratch=$(mktemp -d /tmp/qv_memory_limit_e2e.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A sanitizer build reserves more address space than any limit here allows.
if ! (ulimit -v $((1 << 20)) && "$bin_dir/qinstall" --version) >/dev/null 2>&1; then
  echo "memory_limit_e2e: skipped: qinstall does not start under a 1 GiB address-space limit"
  exit 77
fi

setup() { # setup DIR PACKAGE
  mkdir -p "$1"
  cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$1/"
  cp "$2" "$1/qinstall.BIN"
}

# Installs from DIR into DIR/target (emptied first) unattended, documentation switched on, under
# a limit of KIB KiB (0: none); sets $code.
install() { # install DIR KIB
  local dir=$1 kib=$2
  rm -rf "$dir/target"
  set +e
  (
    [ "$kib" = 0 ] || ulimit -v "$kib"
    cd "$dir" && exec ./qinstall --target "$dir/target" --accept-licence --components 5
  ) </dev/null >"$dir/stdout" 2>"$dir/stderr"
  code=$?
  set -e
}

# The lowest limit in KiB (to 64 KiB) under which DIR installs: installs at and above it.
lowest_limit() { # lowest_limit DIR
  local low=0 high=$((4 << 20)) middle
  install "$1" "$high"
  [ "$code" = 0 ] || { echo "memory_limit_e2e: $1 does not install under 4 GiB" >&2; exit 1; }
  while ((high - low > 64)); do
    middle=$(((low + high) / 2))
    install "$1" "$middle"
    if [ "$code" = 0 ]; then high=$middle; else low=$middle; fi
  done
  echo "$high"
}

# The run in DIR ended with one of CODES, cleanly: the error on stderr, no file in progress and
# no alias left, and a .DOC only when it is whole.
check_clean_end() { # check_clean_end WHAT DIR CODES...
  local what=$1 dir=$2
  shift 2
  local expected=" $* "
  if [[ "$expected" != *" $code "* ]]; then
    fail "$what: exit code $code, not one of $*: $(head -c 300 "$dir/stderr")"
    return
  fi
  if [ "$code" != 0 ] && ! grep -q "^Runtime error $code at Addr [0-9A-F]\{8\}\$" "$dir/stderr"; then
    fail "$what: no runtime error line: $(head -c 300 "$dir/stderr")"
  fi
  if [ -d "$dir/target" ] && [ -n "$(find "$dir/target" -name '.qv-*')" ]; then
    fail "$what: files in progress were left: $(find "$dir/target" -name '.qv-*')"
  fi
  if [ -n "$(find /tmp -maxdepth 2 -path '/tmp/qv-*' -lname "$dir/target*" 2>/dev/null)" ]; then
    fail "$what: an alias was left under /tmp"
  fi
  local doc=$dir/target/DOCUMENT/MANUAL.DOC
  if [ -e "$doc" ] && ! cmp -s "$doc" "$scratch/reference.DOC"; then
    fail "$what: MANUAL.DOC differs from the one written without a limit"
  fi
  return 0
}

# ---- the package: a program file, and 24 MiB of manual as its documentation -------------------
source_mib=24
mkdir -p "$scratch/payload"
echo "A program file" >"$scratch/payload/program.cmd"
awk -v bytes_wanted=$((source_mib << 20)) 'BEGIN {
  print "Quorvane manual"
  for (n = 0; bytes < bytes_wanted; n++) {
    if (n % 40 == 0) line = "{" n "} Chapter " n
    else if (n % 40 == 20) line = "{Part} of chapter " n
    else line = "Line " n " of the manual, with ~highlighted~ words and some plain ones."
    print line
    bytes += length(line) + 2
  }
}' >"$scratch/payload/manual.txt"
cat >"$scratch/package.manifest" <<MANIFEST
date 1997-02-15 12:00:00
level store
group 0 .
  lead PROGRAM.CMD
  file PROGRAM.CMD payload/program.cmd
group 5 DOCUMENT doc
  lead MANUAL.SRC
  file MANUAL.SRC payload/manual.txt
MANIFEST
(cd "$scratch" && "$bin_dir/qpack" bin build package.manifest doc.BIN >/dev/null)
package_kib=$((($(stat -c %s "$scratch/doc.BIN") + 1023) / 1024))

setup "$scratch/doc" "$scratch/doc.BIN"
install "$scratch/doc" 0
[ "$code" = 0 ] || { echo "memory_limit_e2e: the package does not install: $(cat "$scratch/doc/stderr")" >&2; exit 1; }
cp "$scratch/doc/target/DOCUMENT/MANUAL.DOC" "$scratch/reference.DOC"

# 1. The export under a limit without room for the source held whole.
setup "$scratch/demo" "$bin_dir/qinstall.BIN"
demo_kib=$(lowest_limit "$scratch/demo")
limit=$((demo_kib + package_kib + (source_mib << 10) + (8 << 10)))
install "$scratch/doc" "$limit"
check_clean_end "documentation under $limit KiB" "$scratch/doc" 0 216
echo "memory_limit_e2e: the demo installs under $demo_kib KiB; the ${source_mib} MiB documentation" \
  "under $limit KiB ends with $code"

# 2. Just below the lowest limit that suffices, whichever request fails.
doc_kib=$(lowest_limit "$scratch/doc")
echo "memory_limit_e2e: the ${source_mib} MiB documentation installs under $doc_kib KiB"
# (Where the lowest limit lies on an edge that the layout of memory moves, a run just below it
# may still install; at least one run must have ended with 216.)
ended=""
for below in 64 128 256 512 768 1024 1536 2048 3072 4096; do
  install "$scratch/doc" $((doc_kib - below))
  check_clean_end "$below KiB below the lowest limit" "$scratch/doc" 216 203 0
  ended="$ended $code"
done
echo "memory_limit_e2e: just below it, the runs ended with:$ended"
[[ "$ended" == *" 216"* ]] || fail "no run just below the lowest limit ended with 216"

# 3. qpack, whose doc build holds the text and its scrambled form whole.
mkdir -p "$scratch/qpack"
qpack_low=0
qpack_high=$((1 << 20))
while ((qpack_high - qpack_low > 64)); do
  middle=$(((qpack_low + qpack_high) / 2))
  # In a shell of its own, which is the one to say that a start under too small a limit aborted.
  if bash -c 'ulimit -v "$1" && "$2" --version; exit $?' _ "$middle" "$bin_dir/qpack" \
    >/dev/null 2>&1; then
    qpack_high=$middle
  else
    qpack_low=$middle
  fi
done
set +e
(
  ulimit -v $((qpack_high + (source_mib << 10) + (8 << 10)))
  exec "$bin_dir/qpack" doc build "$scratch/payload/manual.txt" "$scratch/qpack/MANUAL.SRC"
) >"$scratch/qpack/stdout" 2>"$scratch/qpack/stderr"
code=$?
set -e
[ "$code" = 1 ] || fail "qpack doc build: exit code $code, not 1: $(head -c 300 "$scratch/qpack/stderr")"
grep -q "^qpack: .*out of memory (runtime error 216)\$" "$scratch/qpack/stderr" ||
  fail "qpack doc build: no out-of-memory line: $(head -c 300 "$scratch/qpack/stderr")"
[ "$(wc -l <"$scratch/qpack/stderr")" = 1 ] || fail "qpack doc build: more than one line on stderr"
[ -z "$(ls -A "$scratch/qpack" | grep -v '^std')" ] ||
  fail "qpack doc build left files: $(ls -A "$scratch/qpack")"

if [ "$failures" -gt 0 ]; then
  echo "memory_limit_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "memory_limit_e2e: passed"
