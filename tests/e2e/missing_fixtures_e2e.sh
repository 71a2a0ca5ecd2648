#!/usr/bin/env bash
# With the fixtures gone (QV_FIXTURE_DIR pointing at an empty folder), every test program still
# runs to its end: a test that needs a fixture fails with a message that names it, nothing
# crashes; a benchmark whose input is missing ends with a non-zero exit code; the qpack check
# refuses to start. Usage: missing_fixtures_e2e.sh BIN_DIR
set -euo pipefail
shopt -s nullglob

bin=$(cd "${1:?usage: missing_fixtures_e2e.sh BIN_DIR}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/no fixtures"
export QV_FIXTURE_DIR="$work/no fixtures"

failures=0
fail() { echo "missing_fixtures_e2e: $*" >&2; failures=$((failures + 1)); }

# GoogleTest exits with 1 when tests failed; anything else (a signal, an abort) is a crash.
programs=("$bin"/test_*)
[ ${#programs[@]} -gt 0 ] || fail "no test programs in $bin"
missing_reported=0
# The programs run side by side (each in its own scratch folders, as under ctest): one after the
# other they take longer than a test may under the sanitizers.
jobs=$(nproc 2>/dev/null || echo 2)
for program in "${programs[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  name=$(basename "$program")
  ( code=0; "$program" >"$work/$name.log" 2>&1 || code=$?; echo "$code" >"$work/$name.code" ) &
done
wait
for program in "${programs[@]}"; do
  name=$(basename "$program")
  code=$(cat "$work/$name.code")
  if [ "$code" -ne 0 ] && [ "$code" -ne 1 ]; then
    fail "$name ended with code $code (a crash?)"
    tail -n 20 "$work/$name.log" >&2
    continue
  fi
  # Each failed test must say which fixture it missed.
  unexplained=$(awk '
    /^\[ RUN      \] / { test = $4; said = 0 }
    /fixture missing or empty: / { said = 1 }
    /^\[  FAILED  \] / { failed = $4; sub(/,$/, "", failed); if (failed == test && !said) print test }
  ' "$work/$name.log")
  [ -z "$unexplained" ] || fail "$name: tests failed without naming a missing fixture: $unexplained"
  grep -q "fixture missing or empty: $QV_FIXTURE_DIR/" "$work/$name.log" && missing_reported=1
done
[ $missing_reported -eq 1 ] || fail "no test program reported a missing fixture"

# A benchmark that reports an error must end the program with a non-zero code.
bench_failed=0
for program in "$bin"/*_bench; do
  name=$(basename "$program")
  code=0
  "$program" --benchmark_min_time=0.01 >"$work/$name.log" 2>&1 || code=$?
  if grep -q "ERROR OCCURRED" "$work/$name.log"; then
    [ "$code" -ne 0 ] || fail "$name reported an error but exited 0"
    grep -q "fixture missing or empty: " "$work/$name.log" && bench_failed=1
  fi
done
if compgen -G "$bin/*_bench" >/dev/null && [ $bench_failed -eq 0 ]; then
  fail "no benchmark reported its missing fixture"
fi

# The qpack check stops at once and names what is missing.
if bash "$here/qpack_archive_e2e.sh" "$bin" >"$work/qpack.log" 2>&1; then
  fail "qpack_archive_e2e passed without fixtures"
fi
grep -q "fixture missing or empty: " "$work/qpack.log" ||
  fail "qpack_archive_e2e did not name the missing fixture: $(cat "$work/qpack.log")"

if [ $failures -ne 0 ]; then
  echo "missing_fixtures_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "missing_fixtures_e2e: ok"
