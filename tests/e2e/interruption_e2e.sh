#!/usr/bin/env bash
# Ways out in the middle of an installation, in a real terminal (an 80 x 25 tmux pane), with a
# package whose one group holds a small file and a large one (128 MiB, so that unpacking it
# takes a visible moment):
# 1. SIGTERM, SIGHUP and SIGQUIT while the large file is unpacked: the terminal comes back (main
#    screen, cursor shown) and nothing of the group is left below the target directory (a group
#    goes in whole or not at all): no group archive file (0.PAK), no staging directory (.qv-*),
#    no file cut short;
# 2. Ctrl+C while the large file is unpacked: the abort question comes while it is still being
#    unpacked (the time it took is printed), and Yes leaves the same as 1;
# 3. a file-size limit (ulimit -f) below the large file: the WrErr box, exit code 0, the
#    terminal back, and nothing of the group left;
# 4. a file-size limit below the size of the exported .DOC file only: the WrErr box after the
#    documentation group is unpacked, and no .DOC (cut short or whole) left.
# Usage: interruption_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: interruption_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP; do
  [ -e "$bin_dir/$file" ] || { echo "interruption_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "interruption_e2e: tmux is not installed" >&2; exit 1; }

name=interruption_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"

keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }

# The packages: a large group, and a documentation group whose .DOC outgrows everything else.
mkdir -p "$scratch/src"
head -c $((128 << 20)) /dev/zero | tr '\0' 'b' >"$scratch/src/big.dat"
echo first >"$scratch/src/first.txt"
{
  echo "first line"
  for i in $(seq 1 30000); do echo x; done
} >"$scratch/src/manual.txt"
# Stored, so that the group's archive file is as large as the file in it (case 3 needs that).
cat >"$scratch/src/big.manifest" <<'EOF'
date 1997-02-15 12:00:00
level store
group 0 .
  lead FIRST.TXT
  file FIRST.TXT first.txt
  file BIG.DAT big.dat
EOF
cat >"$scratch/src/docs.manifest" <<'EOF'
date 1997-02-15 12:00:00
group 0 .
  lead FIRST.TXT
  file FIRST.TXT first.txt
group 5 DOCUMENT doc
  lead MANUAL.SRC
  file MANUAL.SRC manual.txt
EOF
"$bin_dir/qpack" bin build "$scratch/src/big.manifest" "$scratch/big.BIN" >/dev/null
"$bin_dir/qpack" bin build "$scratch/src/docs.manifest" "$scratch/docs.BIN" >/dev/null
rm "$scratch/src/big.dat"

# qinstall runs as a child of the pane's shell (the subshell that set its limits exec'd it).
qinstall_pid() {
  pgrep -n -x qinstall -P "$(tmux -L "$socket" display-message -p -t e2e '#{pane_pid}')"
}

# One case: a directory holding qinstall and a package; the shell shows a line, then waits for
# a go file before it starts qinstall (with the given ulimit -f, in KiB, when not empty).
run_case() {  # run_case NAME PACKAGE [FILE_SIZE_LIMIT]
  local dir=$scratch/$1 limit=${3:-unlimited} leftover
  # A case that failed may have left its qinstall waiting; it must not take the next keys.
  if leftover=$(qinstall_pid); then kill -KILL "$leftover"; sleep 0.5; fi
  mkdir -p "$dir"
  cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$dir/"
  cp "$2" "$dir/qinstall.BIN"
  # Quoted as the pane's bash reads them, so that any folder name is one word.
  tmux -L "$socket" send-keys -t e2e "clear; cd $(printf %q "$dir"); " \
    "printf 'before the start: %s\\n' $(printf %q "$1"); " \
    "while [ ! -e go ]; do sleep 0.05; done; rm go; (ulimit -c 0 -f $limit; exec ./qinstall); " \
    "echo \"EXIT=\$?\"" Enter
  wait_for "before the start: $1" || fail "$1: the shell did not get ready"
  touch "$dir/go"
}

accept_licence_and_install() {  # accept_licence_and_install NAME
  wait_for "F2 = accept the licence" 40 || { fail "$1: no acceptance prompt"; return 1; }
  keys F2
  wait_for "Components and target directory" || { fail "$1: no path form"; return 1; }
  keys End
  keys Enter
  keys -l target
  keys Enter
  keys F10
}

# The terminal is given back: main screen, cursor shown, the case's line and its exit code.
check_terminal() {  # check_terminal NAME EXIT_CODE
  wait_for "EXIT=$2" 20 || { fail "$1: no EXIT=$2"; return; }
  local state
  state=$(tmux -L "$socket" display-message -p -t e2e '#{alternate_on} #{cursor_flag}')
  [ "$state" = "0 1" ] || fail "$1: alternate screen and cursor flag are '$state', not '0 1'"
  pane | grep -qF "before the start: $1" || fail "$1: the screen from before is not back"
}

# What is below the target directory, one relative path a line.
left_in() {  # left_in NAME
  (cd "$scratch/$1/TARGET" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' ')
}

# Waits until the large file is being unpacked: the group's staging directory (.qv-*) in the
# target holds the small file, finished, and the large one being written.
wait_for_unpacking() {  # wait_for_unpacking NAME
  local target=$scratch/$1/TARGET deadline=$((SECONDS + 60)) count
  while [ $SECONDS -lt $deadline ]; do
    count=$(find "$target" -mindepth 2 -path '*/.qv-*/*' 2>/dev/null | wc -l)
    [ "$count" -ge 2 ] && return 0
    sleep 0.01
  done
  fail "$1: unpacking was never seen"
  return 1
}

# 1. Signals that end the process.
for signal in TERM HUP QUIT; do
  case_name=signal_$signal
  run_case "$case_name" "$scratch/big.BIN"
  accept_licence_and_install "$case_name" || continue
  wait_for_unpacking "$case_name" || continue
  kill -s "$signal" "$(qinstall_pid)"
  check_terminal "$case_name" $((128 + $(kill -l "$signal")))
  left=$(left_in "$case_name")
  case "$left" in
    "") ;;
    "BIG.DAT FIRST.TXT " | ".quorvane-install BIG.DAT FIRST.TXT ")
      # On a busy machine the group can be finished and put in place between the look and the
      # signal: then it is whole, and may stay.
      [ "$(stat -c %s "$scratch/$case_name/TARGET/BIG.DAT")" -eq $((128 << 20)) ] ||
        fail "$case_name: left behind a cut-short BIG.DAT"
      ;;
    *) fail "$case_name: left behind: $left" ;;
  esac
  echo "interruption_e2e: SIG$signal during unpacking left: ${left:-nothing}"
done

# 2. Ctrl+C answered Yes.
case_name=ctrl_c
run_case "$case_name" "$scratch/big.BIN"
if accept_licence_and_install "$case_name" && wait_for_unpacking "$case_name"; then
  start=$(date +%s%N)
  tmux -L "$socket" send-keys -t e2e C-c
  tries=0
  until pane | grep -qF "Do you really want to abort the installation?"; do
    tries=$((tries + 1))
    [ $tries -lt 2000 ] || break
  done
  asked=$(date +%s%N)
  target=$scratch/$case_name/TARGET
  if [ $tries -ge 2000 ]; then
    fail "$case_name: Ctrl+C was not asked about"
  else
    echo "interruption_e2e: the abort question came $(((asked - start) / 1000000)) ms after Ctrl+C"
    compgen -G "$target/.qv-*" >/dev/null ||
      fail "$case_name: asked only after the group was unpacked"
    keys y
    check_terminal "$case_name" 0
    left=$(left_in "$case_name")
    [ -z "$left" ] || fail "$case_name: left behind: $left"
  fi
fi

# 3. A file-size limit of 4 MiB under the 128 MiB large file.
case_name=limit_archive
run_case "$case_name" "$scratch/big.BIN" 4096
if accept_licence_and_install "$case_name"; then
  if wait_for "the disk may be full" 40; then
    keys Enter
    check_terminal "$case_name" 0
    left=$(left_in "$case_name")
    [ -z "$left" ] || fail "$case_name: left behind: $left"
  else
    fail "$case_name: no WrErr box"
  fi
fi

# 4. A file-size limit of 120 KiB: the manual source (about 90 KiB) fits, its .DOC (about 150
#    KiB) does not.
case_name=limit_doc
run_case "$case_name" "$scratch/docs.BIN" 120
if accept_licence_and_install "$case_name"; then
  if wait_for "the disk may be full" 40; then
    keys Enter
    check_terminal "$case_name" 0
    left=$(left_in "$case_name")
    # The groups put in place stay, and the install record lists them.
    [ "$left" = ".quorvane-install DOCUMENT DOCUMENT/MANUAL.SRC FIRST.TXT " ] ||
      fail "$case_name: left: $left"
    [ "$(grep -c '^file ' "$scratch/$case_name/TARGET/.quorvane-install")" = 2 ] ||
      fail "$case_name: the record does not list the two files put in place"
  else
    fail "$case_name: no WrErr box"
  fi
fi

if [ $failures -ne 0 ]; then
  echo "interruption_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "interruption_e2e: all cases passed"
