#!/usr/bin/env bash
# qinstall without a terminal, held against the full-screen installer:
# 1. the demo package installed in tmux (F2, registration forms switched on, F10) and the same
#    choices installed unattended (--components 3, TERM unset, stdin and stdout pipes) give the
#    same tree: the same files and directories, the same contents, the same modification times;
# 2. a missing package, a damaged package, a read-only target and a full disk (ulimit -f) end
#    with their exit codes and messages on stderr, and leave no file below the target;
# 3. --help and --version print on stdout with code 0, an unknown option gives code 2.
# Usage: unattended_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: unattended_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "unattended_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "unattended_e2e: tmux is not installed" >&2; exit 1; }

name=unattended_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"
chmod 755 "$scratch"

keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }

setup() {  # setup DIR [PACKAGE]: qinstall with its companion files in DIR
  mkdir -p "$1"
  cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$1/"
  cp "${2:-$bin_dir/qinstall.BIN}" "$1/qinstall.BIN"
  chmod -R a+rX "$1"
}

# Runs qinstall in DIR without a terminal: TERM unset, stdin from /dev/null, stdout and stderr
# into files; sets $code.
quiet() {  # quiet DIR ARGS...
  local dir=$1
  shift
  set +e
  code=$(cd "$dir" && env -u TERM ./qinstall "$@" </dev/null 2>"$dir/stderr" | cat >"$dir/stdout"; echo "${PIPESTATUS[0]}")
  set -e
}

# The tree below a directory: one line per entry with its type, mode bits aside, size,
# modification time and content checksum.
tree_of() {
  # The install record is held against the other run's apart: its date is the run's own.
  (cd "$1" && find . -mindepth 1 ! -name .quorvane-install | LC_ALL=C sort | while read -r entry; do
    if [ -d "$entry" ]; then
      echo "dir $entry"
    else
      echo "file $entry $(stat -c '%s %Y' "$entry") $(sha256sum <"$entry" | cut -c1-64)"
    fi
  done)
}

# 1. The full-screen installation of the demo with the registration forms switched on.
setup "$scratch/screen"
tmux -L "$socket" send-keys -t e2e \
  "cd $(printf %q "$scratch/screen") && ./qinstall; echo \"EXIT=\$?\"" Enter
if wait_for "F2 = accept the licence" 20; then
  keys F2
  wait_for "Components and target directory" || fail "screen: no path form"
  keys Down
  keys Down
  keys Enter
  keys End
  keys Enter
  keys -l "target"
  keys Enter
  keys F10
  if wait_for "Quorvane has been installed." 30; then
    keys Enter
    wait_for "EXIT=0" || fail "screen: qinstall did not end with 0"
  else
    fail "screen: no Done box"
  fi
else
  fail "screen: no licence"
fi

setup "$scratch/quiet"
quiet "$scratch/quiet" --target "$scratch/quiet/target" --accept-licence --components 3
[ "$code" = 0 ] || fail "quiet: exit code $code: $(cat "$scratch/quiet/stderr")"
[ -s "$scratch/quiet/stderr" ] && fail "quiet: stderr: $(cat "$scratch/quiet/stderr")"
tail -n 1 "$scratch/quiet/stdout" | grep -qxF "installed into $scratch/quiet/target/" ||
  fail "quiet: no result line: $(cat "$scratch/quiet/stdout")"
[ "$(wc -l <"$scratch/quiet/stdout")" -eq 7 ] || fail "quiet: not one line per group"
screen_tree=$(tree_of "$scratch/screen/TARGET")
quiet_tree=$(tree_of "$scratch/quiet/target")
if [ "$screen_tree" != "$quiet_tree" ]; then
  fail "the trees differ: $(diff <(echo "$screen_tree") <(echo "$quiet_tree") || true)"
fi
[ "$(echo "$quiet_tree" | grep -c '^file')" -eq 14 ] || fail "quiet: not 14 files"
cmp -s "$scratch/screen/TARGET/.quorvane-install" "$scratch/quiet/target/.quorvane-install" ||
  fail "the install records differ"
echo "unattended_e2e: the two trees agree:"
echo "$quiet_tree" | sed 's/^/  /'

# 2. Failures: code, message, nothing below the target.
check_failure() {  # check_failure CASE CODE MESSAGE
  local dir=$scratch/$1
  [ "$code" = "$2" ] || fail "$1: exit code $code, not $2"
  grep -qF -- "$3" "$dir/stderr" || fail "$1: stderr lacks \"$3\": $(cat "$dir/stderr")"
  tail -n 1 "$dir/stdout" | grep -q "^not installed: " || fail "$1: no result line"
  if [ -d "$dir/target" ] && [ -n "$(find "$dir/target" -type f)" ]; then
    fail "$1: files were left: $(find "$dir/target" -type f)"
  fi
  if [ -d "$dir/target" ] && [ -n "$(find "$dir/target" -name '.qv-*')" ]; then
    fail "$1: a staging directory was left: $(find "$dir/target" -name '.qv-*')"
  fi
  true
}

setup "$scratch/nobin"
rm "$scratch/nobin/qinstall.BIN"
quiet "$scratch/nobin" --target "$scratch/nobin/target" --accept-licence
check_failure nobin 4 "qinstall.BIN: The package archive (the file ending in .BIN) was not found"

head -c 1000 "$bin_dir/qinstall.BIN" >"$scratch/cut.BIN"
setup "$scratch/badbin" "$scratch/cut.BIN"
quiet "$scratch/badbin" --target "$scratch/badbin/target" --accept-licence
check_failure badbin 4 "qinstall.BIN: The package archive is damaged or belongs to another release."

setup "$scratch/readonly"
mkdir "$scratch/readonly/target"
chmod 555 "$scratch/readonly/target"
as_user=()
if [ "$(id -u)" = 0 ]; then  # root writes anywhere: run it as nobody
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 777 "$scratch/readonly"
fi
set +e
code=$(cd "$scratch/readonly" && env -u TERM "${as_user[@]}" ./qinstall --target \
  "$scratch/readonly/target" --accept-licence </dev/null 2>stderr | cat >stdout
  echo "${PIPESTATUS[0]}")
set -e
check_failure readonly 5 "target/: A file cannot be created in the target directory."

setup "$scratch/full"
set +e
# No byte may be written: the first group's first file ends short, as on a full disk. The
# limit holds for every write of the process, so its output goes through pipes.
set +e
(cd "$scratch/full" && env -u TERM bash -c 'ulimit -f 0 && exec "$@"' limit ./qinstall \
  --target "$scratch/full/target" --accept-licence </dev/null 2> >(cat >stderr) | cat >stdout)
code=$?
set -e
sleep 0.5  # the stderr reader ends on its own
check_failure full 5 "target/QUORVANE.CMD: A file cannot be written completely: the disk may be full."

# 3. The command line itself.
set +e
version=$(env -u TERM "$bin_dir/qinstall" --version </dev/null)
[ $? = 0 ] || fail "--version: not 0"
help=$(env -u TERM "$bin_dir/qinstall" --help </dev/null)
[ $? = 0 ] || fail "--help: not 0"
env -u TERM "$bin_dir/qinstall" --no-such-option </dev/null >"$scratch/out" 2>"$scratch/err"
[ $? = 2 ] || fail "unknown option: not 2"
set -e
[ "$version" = "qinstall (Quorvane Install) $(sed -n 's/.*kProjectVersion = "\(.*\)".*/\1/p' \
  "$(dirname "$0")/../../platform/project_version.h")" ] || fail "--version printed \"$version\""
printf '%s\n' "$help" | grep -qF -- "--accept-licence" || fail "--help shows no usage"
[ -s "$scratch/out" ] && fail "unknown option: something on stdout"
head -n 1 "$scratch/err" | grep -qxF 'qinstall: unknown option "--no-such-option"' ||
  fail "unknown option: first line $(head -n 1 "$scratch/err")"
# An option where the directory belongs: a usage error, and nothing made in its name.
set +e
(cd "$scratch" && env -u TERM "$bin_dir/qinstall" --target --accept-licence </dev/null \
  >"$scratch/out" 2>"$scratch/err")
code=$?
set -e
[ $code = 2 ] || fail "--target --accept-licence: exit $code, not 2"
[ -e "$scratch/--accept-licence" ] && fail "--target --accept-licence made ./--accept-licence"
head -n 1 "$scratch/err" |
  grep -qF 'qinstall: --target needs a directory, and "--accept-licence"' ||
  fail "--target --accept-licence: first line $(head -n 1 "$scratch/err")"

if [ $failures -ne 0 ]; then
  echo "unattended_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "unattended_e2e: all cases passed"
