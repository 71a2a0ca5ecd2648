#!/usr/bin/env bash
# The one-file installer: `qpack sfx` makes it from the demo package, and it is copied alone into
# an empty folder whose path holds a blank, a "'" and letters outside ASCII:
# 1. --help, --version, --check and --list answer there with exit code 0;
# 2. an unattended installation puts every file of the default components in place, and
#    --components switches one more on;
# 3. the full screen in an 80 x 25 tmux pane: F2, the target typed, F10, the Done box, exit 0;
# 4. the file cut short (by a byte, by its trailer, by half its package) or with one byte changed
#    (in the program, the control file, the package, the trailer): one line that says so, exit
#    code 4 and nothing written, unattended, for --check and for the full screen alike;
# 5. in a root that holds only the one file (static qinstall, chroot permitted): --check and an
#    unattended installation.
# Usage: one_file_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: one_file_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "one_file_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "one_file_e2e: tmux is not installed" >&2; exit 1; }
payload=$(cd "$(dirname "$0")/../../demo/payload" && pwd)

name=one_file_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"

keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }

# 0. The one file, from the demo package and the qinstall beside qpack.
made=$scratch/made.run
"$bin_dir/qpack" sfx "$bin_dir/qinstall.HLP" "$bin_dir/qinstall.BIN" "$made" >/dev/null ||
  { echo "one_file_e2e: qpack sfx failed" >&2; exit 1; }
folder="$scratch/one file's Ωmega ünïcode 日本"
mkdir -p "$folder"
cp "$made" "$folder/setup.run"
setup=$folder/setup.run
[ "$(ls -A "$folder")" = "setup.run" ] || fail "the folder holds more than the one file"

# 1. The modes that print and end.
out=$("$setup" --help) || fail "--help: exit code $?"
[[ $out == *"qinstall --check"* ]] || fail "--help: no usage text"
# An argument holding an escape sequence is named with it as escapes, never sent to the terminal.
err=$("$setup" $'a\e[31mb' 2>&1 >/dev/null) && fail "a stray argument: exit code 0"
[[ $err == 'qinstall: unexpected argument "a\x1b[31mb"'* ]] || fail "a stray argument: $err"
out=$("$setup" --version) || fail "--version: exit code $?"
[[ $out == "qinstall (Quorvane Install) "* ]] || fail "--version: $out"
out=$("$setup" --check) || fail "--check: exit code $?"
[[ $out == *"every SHA-256 matches"* && $out == *"6 groups, 13 files"* ]] || fail "--check: $out"
out=$("$setup" --list) || fail "--list: exit code $?"
for word in "3  off  Registration forms" "into REGISTER/" "QUORVANE.CMD" "NOTFOUND.TPL"; do
  [[ $out == *"$word"* ]] || fail "--list: no '$word' in: $out"
done

# 2. Unattended, into a target below the same folder.
declare -A sources=(
  [QUORVANE.CMD]=quorvane.cmd [QUORVANE.CFG]=quorvane.cfg [FILES.LST]=files.lst
  [QVUTIL.CMD]=qvutil.cmd [QVSTAT.CMD]=qvstat.cmd
  [TEMPLATE/REQUEST.TPL]=request.tpl [TEMPLATE/NOTFOUND.TPL]=notfound.tpl
  [TEMPLATE/STATUS.TPL]=status.tpl
  [DOCUMENT/WHATSNEW.TXT]=whatsnew.txt [DOCUMENT/FAQ.TXT]=faq.txt)
check_installed() {  # check_installed CASE TARGET
  local file
  for file in "${!sources[@]}"; do
    cmp -s "$2/$file" "$payload/${sources[$file]}" || fail "$1: $file is missing or differs"
  done
  [ -f "$2/DOCUMENT/QUORVANE.DOC" ] || fail "$1: no QUORVANE.DOC"
}
target="$folder/target ü"
"$setup" --target "$target" --accept-licence >"$scratch/unattended.out" 2>&1 ||
  fail "unattended: exit code $?: $(cat "$scratch/unattended.out")"
check_installed unattended "$target"
[ ! -e "$target/REGISTER" ] || fail "unattended: the registration forms (off) were installed"
"$setup" --target "$folder/with forms" --accept-licence --components 3 >/dev/null 2>&1 ||
  fail "--components 3: exit code $?"
cmp -s "$folder/with forms/REGISTER/ORDER.FRM" "$payload/order.frm" ||
  fail "--components 3: REGISTER/ORDER.FRM is missing or differs"

# 3. The full screen, started from that folder in the pane.
tmux -L "$socket" send-keys -t e2e "clear; cd $(printf '%q' "$folder"); ./setup.run; echo \"EXIT=\$?\"" Enter
if wait_for "Licence agreement" 10 && wait_for "F2 = accept the licence" 15; then
  keys F2
  if wait_for "Components and target directory"; then
    keys End
    keys Enter
    keys -l screen
    keys Enter
    keys F10
    if wait_for "Quorvane has been installed." 20; then
      keys Enter
      wait_for "EXIT=0" || fail "full screen: no exit code 0"
      check_installed "full screen" "$folder/SCREEN"
    else
      fail "full screen: no Done box"
    fi
  else
    fail "full screen: no path form"
  fi
else
  fail "full screen: no licence"
fi

# 4. Broken downloads.
size=$(stat -c %s "$made")
stub=$(stat -c %s "$bin_dir/qinstall")
control=$(stat -c %s "$bin_dir/qinstall.HLP")
package=$(stat -c %s "$bin_dir/qinstall.BIN")
control_at=$((stub + 24))
package_at=$((control_at + control))
trailer_at=$((package_at + package))
cut() { head -c "$1" "$made" >"$2"; }
flip() {  # flip OFFSET FILE: the byte at OFFSET with one bit changed
  cp "$made" "$2"
  local byte
  byte=$(od -An -tu1 -j "$1" -N1 "$made" | tr -d ' ')
  printf "$(printf '\\%03o' $((byte ^ 4)))" | dd of="$2" bs=1 seek="$1" conv=notrunc 2>/dev/null
}
declare -A broken=(
  ["cut by one byte"]="cut $((size - 1))|cut short"
  ["cut by its trailer"]="cut $trailer_at|cut short"
  ["cut by half the package"]="cut $((package_at + package / 2))|cut short"
  ["a byte of the program"]="flip $((stub - 1))|program part"
  ["a byte of the control file"]="flip $((control_at + control / 2))|control file"
  ["a byte of the package"]="flip $((package_at + package / 2))|package archive"
  ["a byte of the trailer"]="flip $((trailer_at + 50))|trailer"
)
for case_name in "${!broken[@]}"; do
  IFS='|' read -r how words <<<"${broken[$case_name]}"
  dir=$scratch/broken/${case_name// /_}
  mkdir -p "$dir"
  # shellcheck disable=SC2086
  ${how% *} ${how#* } "$dir/setup.run"
  chmod +x "$dir/setup.run"
  for mode in unattended check screen; do
    case $mode in
      unattended) args=(--target "$dir/target" --accept-licence) ;;
      check) args=(--check) ;;
      screen) args=() ;;
    esac
    code=0
    "$dir/setup.run" "${args[@]}" </dev/null >"$dir/out" 2>"$dir/err" || code=$?
    [ "$code" -eq 4 ] || fail "$case_name, $mode: exit code $code, not 4"
    [ "$(wc -l <"$dir/err")" -eq 1 ] || fail "$case_name, $mode: not one line: $(cat "$dir/err")"
    grep -qF "this one-file installer" "$dir/err" && grep -qF "$words" "$dir/err" ||
      fail "$case_name, $mode: the line does not say '$words': $(cat "$dir/err")"
    [ ! -s "$dir/out" ] || fail "$case_name, $mode: printed $(cat "$dir/out")"
  done
  [ "$(ls -A "$dir")" = "$(printf 'err\nout\nsetup.run')" ] ||
    fail "$case_name: something was written: $(ls -A "$dir")"
done

# 5. In a root that holds nothing but the one file and /tmp (no /proc, /dev or libraries), entered with
#    chroot where this machine permits it and the stub is static: --check and an unattended
#    installation.
if [[ $(ldd "$bin_dir/qinstall" 2>&1 || true) == *"not a dynamic executable"* ]]; then
  root=$scratch/bare
  # /tmp: the unattended run keeps a short alias of its target there.
  mkdir -p "$root/tmp"
  cp "$made" "$root/setup.run"
  enter=
  for way in "unshare -r chroot" chroot; do
    if $way "$root" /setup.run --version >/dev/null 2>&1; then
      enter=$way
      break
    fi
  done
  if [ -n "$enter" ]; then
    $enter "$root" /setup.run --check >/dev/null 2>&1 || fail "bare root: --check: exit code $?"
    $enter "$root" /setup.run --target /installed --accept-licence >/dev/null 2>&1 ||
      fail "bare root: unattended: exit code $?"
    check_installed "bare root" "$root/installed"
  else
    echo "one_file_e2e: the bare root case is left out: no chroot here"
  fi
else
  echo "one_file_e2e: the bare root case is left out: qinstall is linked dynamically"
fi

if [ "$failures" -gt 0 ]; then
  echo "one_file_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "one_file_e2e: all cases passed"
