#!/usr/bin/env bash
# The whole installation in a real terminal (an 80 x 25 tmux pane), with the demo package built
# beside qinstall, taking the real pauses (about a minute in all):
# 0. the demo package is packed;
# 1. a full installation: F2, a toggle switched, the directory typed, F10: every file there with
#    its contents and date, the .DOC exported, the Done box, exit code 0, the terminal back;
# 2. F1 on a field shows its help and Esc closes it; then Esc on the form answered Yes: exit
#    code 0 and nothing written;
# 3. a package whose inner archive has one bit flipped ends with the UnpErr box;
# 4. a plain file where a group directory belongs ends with the CrErr box;
# 5. started from a Cyrillic and CJK folder deeper than 255 bytes, it reaches the licence;
# 6. under LANG=C, a UTF-8 letter typed with Enter right behind it: the letter is passed over and
#    the Enter ends the edit, so that F10 installs.
# Usage: install_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: install_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "install_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "install_e2e: tmux is not installed" >&2; exit 1; }
payload=$(cd "$(dirname "$0")/../../demo/payload" && pwd)

name=install_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"

keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }

# One case: a directory holding qinstall with its demo package; the shell shows a line, then
# waits for a go file before it starts qinstall, so the pane is captured as it was before.
run_case() {  # run_case NAME [PACKAGE] [DIRECTORY] [LOCALE]
  local dir=${3:-$scratch/$1}
  mkdir -p "$dir"
  cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$dir/"
  cp "${2:-$bin_dir/qinstall.BIN}" "$dir/qinstall.BIN"
  # Quoted as the pane's bash reads them, so that any folder name is one word.
  tmux -L "$socket" send-keys -t e2e "clear; cd $(printf %q "$dir"); " \
    "printf 'before the start: %s\\n' $(printf %q "$1"); " \
    "while [ ! -e go ]; do sleep 0.05; done; rm go; LC_ALL=${4:-C.UTF-8} ./qinstall; " \
    "echo \"EXIT=\$?\"" Enter
  wait_for "before the start: $1" || fail "$1: the shell did not get ready"
  before=$(pane)
  touch "$dir/go"
}

# After the end: what the pane showed before, then the exit line right below it.
check_restored() {  # check_restored NAME
  wait_for "EXIT=" || { fail "$1: qinstall did not end"; return; }
  local expected shown count
  expected=$(printf '%s\n' "$before" | sed '/^$/d')
  count=$(printf '%s\n' "$expected" | wc -l)
  shown=$(pane | sed '/^$/d' | head -n $((count + 1)))
  [ "$shown" = "$(printf '%s\nEXIT=0' "$expected")" ] ||
    fail "$1: the pane does not show what it showed before, followed by EXIT=0"
}

# The licence, accepted with F2 once the keyboard is unlocked; then the path form.
accept_licence() {  # accept_licence NAME
  wait_for "Licence agreement" 5 || { fail "$1: no licence"; return 1; }
  wait_for "F2 = accept the licence" 15 || { fail "$1: no acceptance prompt"; return 1; }
  keys F2
  wait_for "Components and target directory" || { fail "$1: no path form"; return 1; }
}

type_target_and_install() {  # type_target_and_install DIRECTORY
  keys End
  keys Enter
  keys -l "$1"
  keys Enter
  keys F10
}

# The demo package is built packed at the default level: the installation below runs the
# decoder (and a solid stream, in group 1).
"$bin_dir/qpack" bin list "$bin_dir/qinstall.BIN" | grep -q ' v15 normal ' ||
  fail "the demo package holds no packed entry"

# 1. A full installation, with the registration forms (off at the start) switched on.
run_case full
if accept_licence full; then
  keys Down
  keys Down
  keys Enter
  pane | grep -qF "Registration forms  . . . :  yes" || fail "full: the toggle did not switch"
  type_target_and_install target
  if wait_for "Quorvane has been installed." 20; then
    target=$scratch/full/TARGET
    declare -A sources=(
      [QUORVANE.CMD]=quorvane.cmd [QUORVANE.CFG]=quorvane.cfg [FILES.LST]=files.lst
      [QVUTIL.CMD]=qvutil.cmd [QVSTAT.CMD]=qvstat.cmd
      [TEMPLATE/REQUEST.TPL]=request.tpl [TEMPLATE/NOTFOUND.TPL]=notfound.tpl
      [TEMPLATE/STATUS.TPL]=status.tpl
      [REGISTER/REGISTER.FRM]=register.frm [REGISTER/ORDER.FRM]=order.frm
      [DOCUMENT/WHATSNEW.TXT]=whatsnew.txt [DOCUMENT/FAQ.TXT]=faq.txt)
    for name in "${!sources[@]}"; do
      if ! cmp -s "$target/$name" "$payload/${sources[$name]}"; then
        fail "full: $name is missing or differs from payload/${sources[$name]}"
      fi
    done
    for name in "${!sources[@]}" DOCUMENT/QUORVANE.SRC DOCUMENT/QUORVANE.DOC; do
      stamp=$(date -r "$target/$name" '+%Y-%m-%d %H:%M:%S' 2>/dev/null || echo missing)
      [ "$stamp" = "1997-02-15 12:00:00" ] || fail "full: $name is dated $stamp"
    done
    count=$(find "$target" -type f | wc -l)  # the install record among them
    [ "$count" -eq 15 ] || fail "full: $count files below the target, not 15"
    doc=$(tr -d '\r' <"$target/DOCUMENT/QUORVANE.DOC" 2>/dev/null || true)
    printf '%s\n' "$doc" | head -n 1 | grep -qxF "Quorvane v2.11 - the manual" ||
      fail "full: QUORVANE.DOC does not start with its heading"
    printf '%s\n' "$doc" | grep -qxF "1 Introduction" || fail "full: no numbered heading"
    printf '%s\n' "$doc" | grep -qF "never written out" && fail "full: text after {eof} exported"
    pane | sed -n 25p | grep -qF "Please register Quorvane" || fail "full: no Reg status"
    keys Enter
    check_restored full
  else
    fail "full: no Done box"
  fi
fi

# 2. Help on a field, closed with Esc; then Esc on the form answered Yes.
run_case cancel
if accept_licence cancel; then
  keys Down
  keys F1
  if wait_for "They go into TEMPLATE\\ below the target directory."; then
    keys Escape
    pane | grep -qF "They go into TEMPLATE" && fail "cancel: Esc did not close the help"
    pane | grep -qF "Components and target directory" || fail "cancel: the form is gone"
  else
    fail "cancel: F1 showed no help"
  fi
  keys Escape
  if wait_for "Do you want to cancel the installation?"; then
    keys y
    check_restored cancel
    extra=$(ls "$scratch/cancel" | grep -vxE 'qinstall|qinstall\.HLP|qinstall\.BIN' || true)
    [ -z "$extra" ] || fail "cancel: something was written: $extra"
  else
    fail "cancel: Esc did not ask"
  fi
fi

# 3. One bit of the third group's inner archive (its marker block) flipped.
"$bin_dir/qpack" scramble "$bin_dir/qinstall.BIN" "$scratch/plain.bin"
offset=$("$bin_dir/qpack" bin list "$bin_dir/qinstall.BIN" | sed -n 's/^group 3 at \([0-9]*\):.*/\1/p')
offset=$((offset + 38))
byte=$(od -An -tu1 -j "$offset" -N 1 "$scratch/plain.bin" | tr -d ' ')
printf "\\$(printf '%03o' $((byte ^ 4)))" |
  dd of="$scratch/plain.bin" bs=1 seek="$offset" conv=notrunc status=none
"$bin_dir/qpack" scramble "$scratch/plain.bin" "$scratch/broken.BIN"
run_case broken "$scratch/broken.BIN"
if accept_licence broken; then
  type_target_and_install target
  if wait_for "The package cannot be unpacked" 20; then
    [ -f "$scratch/broken/TARGET/QUORVANE.CMD" ] || fail "broken: the groups before it are gone"
    keys Enter
    check_restored broken
  else
    fail "broken: no UnpErr box"
  fi
fi

# 4. A plain file named TEMPLATE where the templates' directory belongs.
mkdir -p "$scratch/blocked/TARGET"
echo "in the way" >"$scratch/blocked/TARGET/TEMPLATE"
run_case blocked
if accept_licence blocked; then
  type_target_and_install target
  if wait_for "A file cannot be created" 20; then
    [ "$(cat "$scratch/blocked/TARGET/TEMPLATE")" = "in the way" ] || fail "blocked: file changed"
    keys Enter
    check_restored blocked
  else
    fail "blocked: no CrErr box"
  fi
fi

# 5. A folder deeper than 255 bytes whose names are Cyrillic and CJK: qinstall finds its control
#    file and package beside it and shows the banner and the licence; Esc there ends the run.
deep=$scratch/deep
while [ "$(printf '%s' "$deep" | wc -c)" -le 300 ]; do deep=$deep/Загрузки_программы; done
deep=$deep/下载
run_case deep "" "$deep"
if wait_for "Licence agreement" 5; then
  pane | grep -qF "Quorvane v2.11" || fail "deep: no title banner"
  wait_for "F2 = accept the licence" 15 || fail "deep: no acceptance prompt"
  keys Escape
  check_restored deep
else
  fail "deep: no licence (the companion files were not found)"
fi

# 6. The letter and the Enter reach the terminal in one write.
run_case c_locale "" "" C
if accept_licence c_locale; then
  keys End
  keys Enter
  keys -l target
  keys ü Enter
  keys F10
  if wait_for "Quorvane has been installed." 20; then
    [ -f "$scratch/c_locale/TARGET/QUORVANE.CMD" ] || fail "c_locale: not installed into TARGET"
    keys Enter
    check_restored c_locale
  else
    fail "c_locale: the Enter behind the letter was lost: no Done box"
  fi
fi

if [ $failures -ne 0 ]; then
  echo "install_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "install_e2e: all cases passed"
