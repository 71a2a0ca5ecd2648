#!/usr/bin/env bash
# An installation removed again, by the install record it keeps in the target:
# 1. unattended: the demo installed with --log, a file of the user's added beside the installed
#    ones (and one in an installed folder), one installed file changed; --uninstall removes
#    everything else, keeps and names the changed file, ends with 8; the target then holds what
#    it held before the installation plus the user's files and the changed one; once those go, a
#    second --uninstall ends with 0 and leaves the target as before the installation;
# 2. the full screen in tmux writes the same record (the same lines as the unattended run), and
#    the one-file installer removes that installation with nothing beside it;
# 3. a link planted at a recorded folder is not followed: what it points at stays.
# Usage: uninstall_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: uninstall_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "uninstall_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "uninstall_e2e: tmux is not installed" >&2; exit 1; }

name=uninstall_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"
chmod 755 "$scratch"

keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }

# Every name below a directory, with each file's checksum.
listing() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r entry; do
    if [ -d "$entry" ]; then echo "dir $entry"; else echo "file $entry $(sha256sum <"$entry" | cut -c1-64)"; fi
  done)
}

run() {  # run OUT ARGS...: sets $code
  local out=$1
  shift
  set +e
  env -u TERM "$@" </dev/null >"$out.stdout" 2>"$out.stderr"
  code=$?
  set -e
}

mkdir -p "$scratch/bin"
cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$bin_dir/qinstall.BIN" "$scratch/bin/"
qinstall=$scratch/bin/qinstall

# 1. Unattended, with files of the user's before and after.
target=$scratch/target
mkdir -p "$target/conf"
echo "the user's, from before" >"$target/conf/mine.conf"
before=$(listing "$target")
run "$scratch/install" "$qinstall" --target "$target" --accept-licence --log "$scratch/install.log"
[ "$code" = 0 ] || fail "install: exit code $code: $(cat "$scratch/install.stderr")"
[ -f "$target/.quorvane-install" ] || fail "install: no record"
head -n 1 "$target/.quorvane-install" | grep -qxF "quorvane-install-record 1" || fail "record header"
grep -qF "file QVUTIL.CMD: put in place" "$scratch/install.log" || fail "log: no file line"
grep -qxF "installed into $target/" "$scratch/install.log" || fail "log: no result line"
# Every recorded file is what sha256sum finds on disk.
while read -r kind size digest mode path; do
  [ "$kind" = file ] || continue
  [ "$(sha256sum <"$target/$path" | cut -c1-64)" = "$digest" ] || fail "record: $path differs"
  [ "$(stat -c %s "$target/$path")" = "$size" ] || fail "record: size of $path"
  [ "$(stat -c %04a "$target/$path")" = "$mode" ] || fail "record: mode of $path"
done <"$target/.quorvane-install"
echo "the user's, added" >"$target/USER.TXT"
echo "the user's, in an installed folder" >"$target/TEMPLATE/MINE.TPL"
echo "; changed by the user" >>"$target/QUORVANE.CFG"
changed=$(sha256sum <"$target/QUORVANE.CFG")
run "$scratch/uninstall" "$qinstall" --uninstall "$target" --log "$scratch/uninstall.log"
[ "$code" = 8 ] || fail "uninstall: exit code $code, not 8: $(cat "$scratch/uninstall.stderr")"
grep -qxF "kept $target/QUORVANE.CFG: changed since it was installed" "$scratch/uninstall.stdout" ||
  fail "uninstall: the changed file is not named: $(cat "$scratch/uninstall.stdout")"
head -n 1 "$scratch/uninstall.log" | grep -qxF "uninstall: $target" || fail "uninstall: log's first line"
cmp -s "$scratch/uninstall.stdout" <(tail -n +2 "$scratch/uninstall.log") ||
  fail "uninstall: the log differs from what was printed"
# What is left: what was there before, the user's files, the changed one, the folder that holds
# a file of the user's, and the record (which now lists what was kept).
want=$( (echo "$before" | awk '{ print $1, $2 }'
  printf '%s\n' "dir ./TEMPLATE" "file ./.quorvane-install" "file ./QUORVANE.CFG" \
    "file ./TEMPLATE/MINE.TPL" "file ./USER.TXT") | sed '/^ *$/d' | LC_ALL=C sort)
got=$(listing "$target" | awk '{ print $1, $2 }' | LC_ALL=C sort)
[ "$got" = "$want" ] || fail "after uninstall: $(diff <(echo "$want") <(echo "$got") || true)"
[ "$(sha256sum <"$target/QUORVANE.CFG")" = "$changed" ] || fail "the changed file was altered"
grep -qxF "file ./conf/mine.conf $(sha256sum <"$target/conf/mine.conf" | cut -c1-64)" \
  <(echo "$before") || fail "the user's earlier file changed"
rm "$target/QUORVANE.CFG" "$target/TEMPLATE/MINE.TPL" "$target/USER.TXT"
run "$scratch/again" "$qinstall" --uninstall "$target"
[ "$code" = 0 ] || fail "second uninstall: exit code $code: $(cat "$scratch/again.stdout")"
[ "$(listing "$target")" = "$before" ] || fail "the target is not as before: $(listing "$target")"
run "$scratch/none" "$qinstall" --uninstall "$target"
[ "$code" = 9 ] || fail "no record: exit code $code, not 9"

# 2. The full screen writes the record; the one-file installer, alone, removes the installation.
tmux -L "$socket" send-keys -t e2e "cd $(printf %q "$scratch/bin") && ./qinstall --log screen.log; echo \"EXIT=\$?\"" Enter
if wait_for "F2 = accept the licence" 20; then
  keys F2
  wait_for "Components and target directory" || fail "screen: no path form"
  keys End
  keys Enter
  keys -l "screen"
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
screen_target=$scratch/bin/SCREEN
run "$scratch/quiet" "$qinstall" --target "$scratch/quiet" --accept-licence
cmp -s "$screen_target/.quorvane-install" "$scratch/quiet/.quorvane-install" ||
  fail "the two modes' records differ: $(diff "$screen_target/.quorvane-install" "$scratch/quiet/.quorvane-install" || true)"
grep -qxF "installed" "$scratch/bin/screen.log" || fail "screen log: $(cat "$scratch/bin/screen.log")"
mkdir -p "$scratch/alone"
"$bin_dir/qpack" sfx "$bin_dir/qinstall.HLP" "$bin_dir/qinstall.BIN" "$scratch/alone/setup.run" \
  >/dev/null || fail "qpack sfx failed"
run "$scratch/alone/out" "$scratch/alone/setup.run" --uninstall "$screen_target"
[ "$code" = 0 ] || fail "one file: exit code $code: $(cat "$scratch/alone/out.stderr")"
[ -z "$(ls -A "$screen_target")" ] || fail "one file: left $(ls -A "$screen_target")"

# 3. A link planted at a recorded folder.
run "$scratch/link" "$qinstall" --target "$scratch/linked" --accept-licence
mkdir -p "$scratch/outside"
cp "$scratch/linked/TEMPLATE/"* "$scratch/outside/"
rm -r "$scratch/linked/TEMPLATE"
ln -s "$scratch/outside" "$scratch/linked/TEMPLATE"
run "$scratch/link" "$qinstall" --uninstall "$scratch/linked"
[ "$code" = 8 ] || fail "link: exit code $code, not 8"
grep -qF "kept folder $scratch/linked/TEMPLATE: a symbolic link" "$scratch/link.stdout" ||
  fail "link: $(cat "$scratch/link.stdout")"
[ "$(ls "$scratch/outside" | wc -l)" = 3 ] || fail "link: files behind the link were removed"

[ "$failures" = 0 ] || exit 1
echo "uninstall_e2e: passed"
