#!/usr/bin/env bash
# Every way a signal ends a run leaves nothing of the group it was unpacking: a package whose one
# group holds a small file and a 200 MiB one (random bytes, stored), and the signal sent while
# the large file is being written (the group's staging directory holds files):
# 1. qinstall --target DIR --accept-licence, with SIGTERM and with SIGHUP;
# 2. qpack bin extract PACKAGE DIR, with SIGINT, SIGTERM and SIGHUP;
# 3. qpack x ARCHIVE DIR on an archive of the same two files, with SIGINT, SIGTERM and SIGHUP;
# 4. the full-screen qinstall in a tmux pane, with SIGTERM while its bar moves.
# Each time the process ends by the signal, and the directory holds nothing at all afterwards:
# no staging directory (.qv-*), no group archive (*.PAK), no file cut short, and not the small
# file either (a group goes in whole or not at all; qpack x stages every file it writes too).
# Usage: signal_cleanup_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: signal_cleanup_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP; do
  [ -e "$bin_dir/$file" ] || { echo "signal_cleanup_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "signal_cleanup_e2e: tmux is not installed" >&2; exit 1; }

name=signal_cleanup_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"
# Background jobs keep SIGINT (a shell without job control would have them ignore it).
set -m

big_size=$((200 << 20))
mkdir -p "$scratch/src"
head -c "$big_size" /dev/urandom >"$scratch/src/big.dat"
echo first >"$scratch/src/first.txt"
cat >"$scratch/src/big.manifest" <<'MANIFEST'
date 1997-02-15 12:00:00
level store
group 0 .
  lead FIRST.TXT
  file FIRST.TXT first.txt
  file BIG.DAT big.dat
MANIFEST
"$bin_dir/qpack" bin build "$scratch/src/big.manifest" "$scratch/big.BIN" >/dev/null
"$bin_dir/qpack" a --level store "$scratch/big.rar" "$scratch/src/first.txt" \
  "$scratch/src/big.dat" >/dev/null
rm "$scratch/src/big.dat"
mkdir -p "$scratch/bin"
cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$scratch/bin/"
ln "$scratch/big.BIN" "$scratch/bin/qinstall.BIN" 2>/dev/null || cp "$scratch/big.BIN" "$scratch/bin/qinstall.BIN"

# Waits until the large file is being written somewhere below DIR (a file of over a mebibyte
# stands there: in the group's staging directory, or wherever a run would write it); false when
# PID ended first or a minute went by.
wait_for_unpacking() {  # wait_for_unpacking DIR PID
  local deadline=$((SECONDS + 60))
  while [ $SECONDS -lt $deadline ] && kill -0 "$2" 2>/dev/null; do
    [ -n "$(find "$1" -type f -size +1M -print -quit 2>/dev/null)" ] && return 0
    sleep 0.005
  done
  return 1
}

# What is below DIR, one relative path a line (hidden names included).
left_in() { (cd "$1" && find . -mindepth 1 | sed 's|^\./||' | sort | tr '\n' ' '); }

# One round: starts the command in the background, sends the signal once it unpacks, and checks
# how it ended and what it left.
round() {  # round NAME SIGNAL DIR COMMAND...
  local case_name=$1 signal=$2 dir=$3 pid status left
  shift 3
  mkdir -p "$dir"
  "$@" </dev/null >"$scratch/$case_name.out" 2>"$scratch/$case_name.err" &
  pid=$!
  if ! wait_for_unpacking "$dir" "$pid"; then
    fail "$case_name: unpacking was never seen: $(cat "$scratch/$case_name.err")"
    wait "$pid" 2>/dev/null || true
    return
  fi
  kill -s "$signal" "$pid"
  set +e
  wait "$pid" 2>/dev/null
  status=$?
  set -e
  [ "$status" -eq $((128 + $(kill -l "$signal"))) ] ||
    fail "$case_name: ended with $status, not by SIG$signal: $(cat "$scratch/$case_name.err")"
  left=$(left_in "$dir")
  [ -z "$left" ] || fail "$case_name: left behind: $left"
  echo "signal_cleanup_e2e: $case_name left: ${left:-nothing}"
  rm -rf "$dir"
}

# 1. The unattended installation.
for signal in TERM HUP; do
  round "unattended_$signal" "$signal" "$scratch/unattended_$signal" \
    "$scratch/bin/qinstall" --target "$scratch/unattended_$signal" --accept-licence
done

# 2. and 3. qpack.
for signal in INT TERM HUP; do
  round "bin_extract_$signal" "$signal" "$scratch/bin_extract_$signal" \
    "$bin_dir/qpack" bin extract "$scratch/big.BIN" "$scratch/bin_extract_$signal"
  round "x_$signal" "$signal" "$scratch/x_$signal" \
    "$bin_dir/qpack" x "$scratch/big.rar" "$scratch/x_$signal"
done

# 4. The full-screen installer in the pane, SIGTERM while the bar moves.
target=$scratch/screen/TARGET
mkdir -p "$scratch/screen"
tmux -L "$socket" send-keys -t e2e "clear; cd '$scratch/bin'; (ulimit -c 0; exec ./qinstall); " \
  "echo \"EXIT=\$?\"" Enter
keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }
if wait_for "F2 = accept the licence" 40; then
  keys F2
  if wait_for "Components and target directory"; then
    keys End
    keys Enter
    keys -l "$target"
    keys Enter
    keys F10
    mkdir -p "$target"
    pid=$(pgrep -n -x qinstall -P "$(tmux -L "$socket" display-message -p -t e2e '#{pane_pid}')" ||
      true)
    if [ -n "$pid" ] && wait_for_unpacking "$target" "$pid"; then
      kill -s TERM "$pid"
      wait_for "EXIT=$((128 + 15))" 20 || fail "screen: no EXIT=143"
      state=$(tmux -L "$socket" display-message -p -t e2e '#{alternate_on} #{cursor_flag}')
      [ "$state" = "0 1" ] || fail "screen: alternate screen and cursor flag are '$state'"
      left=$(left_in "$target")
      [ -z "$left" ] || fail "screen: left behind: $left"
      echo "signal_cleanup_e2e: screen_TERM left: ${left:-nothing}"
    else
      fail "screen: unpacking was never seen"
    fi
  else
    fail "screen: no path form"
  fi
else
  fail "screen: no acceptance prompt"
fi

if [ $failures -ne 0 ]; then
  echo "signal_cleanup_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "signal_cleanup_e2e: all cases passed"
