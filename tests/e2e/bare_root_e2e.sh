#!/usr/bin/env bash
# The static qinstall on a machine that has nothing else: a root file system that holds only
# qinstall, its two companion files and one terminal description (no /proc, /dev, libraries or
# locales), entered with chroot (under `unshare -r` where it works) from an 80 x 25 tmux pane:
# 1. the full demo installation into C:\QDEMO inside that root: every file there with its
#    contents and date, the .DOC exported, exit code 0, the pane as it was before;
# 2. the terminal description found in each place the terminal database is looked for:
#    /etc/terminfo, /lib/terminfo, /usr/share/terminfo, $TERMINFO and ~/.terminfo; with the
#    system's UTF-8 locale beside it, the code-page frames show as Unicode;
# 3. no terminal database at all, and a database without the terminal's type: one line that
#    says so, exit code 1;
# 4. the unattended installation in such a root, which has no /tmp (a container built from
#    scratch): installed, with nothing written outside the target.
# Skipped (exit code 77) when qinstall is linked dynamically or this machine permits no chroot.
# Usage: bare_root_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: bare_root_e2e.sh BIN_DIR}
for file in qinstall qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "bare_root_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "bare_root_e2e: tmux is not installed" >&2; exit 1; }
skip() { echo "bare_root_e2e: skipped: $*"; exit 77; }
linkage=$(ldd "$bin_dir/qinstall" 2>&1 || true)
if [[ $linkage != *"not a dynamic executable"* ]]; then
  skip "qinstall is linked dynamically (a static one comes from a Release build, QUORVANE_STATIC)"
fi
payload=$(cd "$(dirname "$0")/../../demo/payload" && pwd)

name=bare_root_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"

keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }

# The terminal type the pane gives its programs, and its description on this machine.
term=$(tmux -L "$socket" show-options -gv default-terminal)
description=
for dir in /etc/terminfo /lib/terminfo /usr/share/terminfo; do
  if [ -f "$dir/${term:0:1}/$term" ]; then
    description=$dir/${term:0:1}/$term
    break
  fi
done
[ -n "$description" ] || skip "no terminal description of '$term' on this machine"

# A root that holds qinstall and its companion files; the callers add what else a case needs.
new_root() {  # new_root NAME: prints the root's path
  local root=$scratch/$1
  mkdir -p "$root"
  cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$bin_dir/qinstall.BIN" "$root/"
  printf '%s\n' "$root"
}
add_description() {  # add_description ROOT DIR: the pane's type described in ROOT/DIR
  mkdir -p "$1/$2/${term:0:1}"
  cp "$description" "$1/$2/${term:0:1}/$term"
}

# How to enter a root: chroot in a user namespace of our own, or plain chroot as root.
probe=$(new_root probe)
# qinstall answers there, with no terminal, by its one-line notice.
enter=
for way in "unshare -r chroot" chroot; do
  notice=$($way "$probe" /qinstall </dev/null 2>&1 >/dev/null || true)
  if [[ $notice == "qinstall: "* ]]; then
    enter=$way
    break
  fi
done
[ -n "$enter" ] || skip "this machine permits neither 'unshare -r chroot' nor 'chroot'"
path_outside=$PATH

# Starts qinstall in ROOT from the pane, with nothing in its environment but TERM, a locale
# name and the extra assignments. The shell shows a line, then waits for a go file before it
# enters the root, so the pane can be captured as it was before.
run_in_root() {  # run_in_root NAME ROOT [VAR=VALUE...]
  local case_name=$1 root=$2
  shift 2
  local go=$scratch/go_$case_name
  # A fresh shell, so that a case that failed half-way leaves nothing running for the next.
  tmux -L "$socket" respawn-pane -k -t e2e "bash --norc --noprofile"
  # Every path and value goes into the command line quoted as the pane's bash reads it.
  local assignments=
  [ $# -eq 0 ] || assignments=$(printf '%q ' "$@")
  tmux -L "$socket" send-keys -t e2e \
    "clear; printf 'before the start: %s\\n' $(printf %q "$case_name"); " \
    "while [ ! -e $(printf %q "$go") ]; do sleep 0.05; done; " \
    "env -i PATH=$(printf %q "$path_outside") TERM=$(printf %q "$term") LANG=C.UTF-8 $assignments" \
    "$enter $(printf %q "$root") /qinstall; echo \"EXIT=\$?\"" Enter
  wait_for "before the start: $case_name" || fail "$case_name: the shell did not get ready"
  before=$(pane)
  touch "$go"
}

# After the end: what the pane showed before, then the exit line right below it.
check_restored() {  # check_restored NAME
  wait_for "EXIT=" 20 || { fail "$1: qinstall did not end"; return; }
  local expected shown count
  expected=$(printf '%s\n' "$before" | sed '/^$/d')
  count=$(printf '%s\n' "$expected" | wc -l)
  shown=$(pane | sed '/^$/d' | head -n $((count + 1)))
  [ "$shown" = "$(printf '%s\nEXIT=0' "$expected")" ] ||
    fail "$1: the pane does not show what it showed before, followed by EXIT=0"
}

# 1. The whole installation, the registration forms (off at the start) switched on.
root=$(new_root full)
add_description "$root" usr/share/terminfo
run_in_root full "$root"
if wait_for "Licence agreement" 10 && wait_for "F2 = accept the licence" 15; then
  keys F2
  if wait_for "Components and target directory"; then
    keys Down
    keys Down
    keys Enter
    keys End
    keys Enter
    keys -l 'C:\QDEMO'
    keys Enter
    keys F10
    if wait_for "Quorvane has been installed." 30; then
      target=$root/QDEMO
      declare -A sources=(
        [QUORVANE.CMD]=quorvane.cmd [QUORVANE.CFG]=quorvane.cfg [FILES.LST]=files.lst
        [QVUTIL.CMD]=qvutil.cmd [QVSTAT.CMD]=qvstat.cmd
        [TEMPLATE/REQUEST.TPL]=request.tpl [TEMPLATE/NOTFOUND.TPL]=notfound.tpl
        [TEMPLATE/STATUS.TPL]=status.tpl
        [REGISTER/REGISTER.FRM]=register.frm [REGISTER/ORDER.FRM]=order.frm
        [DOCUMENT/WHATSNEW.TXT]=whatsnew.txt [DOCUMENT/FAQ.TXT]=faq.txt)
      for file in "${!sources[@]}"; do
        cmp -s "$target/$file" "$payload/${sources[$file]}" ||
          fail "full: $file is missing or differs from payload/${sources[$file]}"
      done
      for file in "${!sources[@]}" DOCUMENT/QUORVANE.SRC DOCUMENT/QUORVANE.DOC; do
        stamp=$(date -r "$target/$file" '+%Y-%m-%d %H:%M:%S' 2>/dev/null || echo missing)
        [ "$stamp" = "1997-02-15 12:00:00" ] || fail "full: $file is dated $stamp"
      done
      count=$(find "$target" -type f | wc -l)  # the install record among them
      [ "$count" -eq 15 ] || fail "full: $count files below the target, not 15"
      tr -d '\r' <"$target/DOCUMENT/QUORVANE.DOC" | head -n 1 |
        grep -qxF "Quorvane v2.11 - the manual" || fail "full: QUORVANE.DOC lacks its heading"
      keys Enter
      check_restored full
      extra=$(cd "$root" && find . -mindepth 1 -maxdepth 1 | sort |
        grep -vxE '\./(qinstall|qinstall\.HLP|qinstall\.BIN|usr|QDEMO)' || true)
      [ -z "$extra" ] || fail "full: written outside the target: $extra"
    else
      fail "full: no Done box"
    fi
  else
    fail "full: no path form"
  fi
else
  fail "full: no licence"
fi

# 2. The description in each place; started, then ended with Ctrl+C and Yes.
locale_dir=/usr/lib/locale/C.utf8
for place in etc/terminfo lib/terminfo usr/share/terminfo TERMINFO HOME; do
  case_name=place_${place//\//_}
  root=$(new_root "$case_name")
  extra=()
  case $place in
    TERMINFO)
      add_description "$root" opt/terminfo
      extra=(TERMINFO=/opt/terminfo) ;;
    HOME)
      add_description "$root" home/author/.terminfo
      extra=(HOME=/home/author) ;;
    *) add_description "$root" "$place" ;;
  esac
  utf8=no
  if [ "$place" = lib/terminfo ] && [ -d "$locale_dir" ]; then
    mkdir -p "$root/usr/lib/locale"
    cp -r "$locale_dir" "$root/usr/lib/locale/"
    utf8=yes
  fi
  run_in_root "$case_name" "$root" "${extra[@]}"
  if wait_for "Quorvane v2.11" 10; then
    if [ $utf8 = yes ]; then
      pane | head -n 1 | grep -q '^╒═*╕$' || fail "$case_name: the frame is not drawn in Unicode"
    fi
    keys C-c
    if wait_for "Do you really want to abort the installation?"; then
      keys y
      check_restored "$case_name"
    else
      fail "$case_name: Ctrl+C brought no question"
    fi
  else
    fail "$case_name: qinstall did not start with the description in $place"
  fi
done

# 3. No terminal database, and one without the pane's type: the notice line, exit code 1.
root=$(new_root no_database)
run_in_root no_database "$root"
wait_for "EXIT=1" || fail "no_database: no exit code 1"
pane | tr -d '\n' | grep -qF "qinstall: no terminal database found (looked for '$term'" ||
  fail "no_database: no notice"
root=$(new_root no_type)
mkdir -p "$root/usr/share/terminfo/x"
run_in_root no_type "$root"
wait_for "EXIT=1" || fail "no_type: no exit code 1"
pane | tr -d '\n' | grep -qF "qinstall: no description of the terminal type '$term'" ||
  fail "no_type: no notice"

# 4. Unattended, without /tmp or any directory but the target.
root=$(new_root unattended)
set +e
# shellcheck disable=SC2086 # $enter is a command and its arguments
env -i PATH="$path_outside" $enter "$root" /qinstall --target /opt/quorvane --accept-licence \
  </dev/null >"$scratch/unattended.out" 2>"$scratch/unattended.err"
code=$?
set -e
[ "$code" = 0 ] || fail "unattended: exit code $code: $(cat "$scratch/unattended.err")"
[ ! -e "$root/tmp" ] || fail "unattended: /tmp was made"
count=$(find "$root/opt/quorvane" -type f 2>/dev/null | wc -l)
[ "$count" -eq 13 ] || fail "unattended: $count files below the target, not 13 (the record too)"
extra=$(cd "$root" && find . -mindepth 1 -maxdepth 1 | sort |
  grep -vxE '\./(qinstall|qinstall\.HLP|qinstall\.BIN|opt)' || true)
[ -z "$extra" ] || fail "unattended: written outside the target: $extra"

if [ $failures -ne 0 ]; then
  echo "bare_root_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "bare_root_e2e: all cases passed ($enter)"
