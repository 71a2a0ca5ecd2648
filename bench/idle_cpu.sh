#!/usr/bin/env bash
# What qinstall costs while it waits for a key: at the licence prompt (once the keyboard is
# unlocked) and on the path form, in a private 80 x 25 tmux pane with the demo package.
# For each screen:
#   - system calls over STRACE_SECONDS (default 10) with strace, per second and per key look
#     (a key look ends in one wait: a poll with a timeout above 0);
#   - CPU time (user + system, from /proc/PID/stat) over CPU_SECONDS (default 30), untraced.
# Usage: bench/idle_cpu.sh [BIN_DIR]     (BIN_DIR: build/bin, holding qinstall and the demo package)
set -euo pipefail

bin_dir=${1:-build/bin}
strace_seconds=${STRACE_SECONDS:-10}
cpu_seconds=${CPU_SECONDS:-30}
for file in qinstall qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "idle_cpu: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "idle_cpu: tmux is not installed" >&2; exit 1; }
have_strace=1
command -v strace >/dev/null || { have_strace=0; echo "idle_cpu: no strace: CPU only" >&2; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
scratch=$(mktemp -d /tmp/qv_idle_cpu.XXXXXX)
socket="qv_idle_cpu_$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$bin_dir/qinstall.BIN" "$scratch/"
tmux -u -L "$socket" -f /dev/null new-session -d -s idle -x 80 -y 25 -c "$scratch" ./qinstall
tmux -L "$socket" set-option -g status off >/dev/null
pid=$(tmux -L "$socket" display-message -p -t idle '#{pane_pid}')

wait_for() {  # wait_for TEXT SECONDS
  local tries=$(($2 * 10))
  while [ $tries -gt 0 ]; do
    tmux -L "$socket" capture-pane -p -t idle | grep -qF -- "$1" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  echo "idle_cpu: '$1' did not appear" >&2
  exit 1
}

cpu_ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }

measure() {  # measure SCREEN
  sleep 1  # whatever the screen draws at its start is over
  if [ $have_strace -eq 1 ]; then
    timeout -s INT "$strace_seconds" strace -p "$pid" -o "$scratch/trace" 2>/dev/null || true
    local calls looks
    calls=$(grep -cvE '^(\+\+\+|---)|resumed>' "$scratch/trace" || true)
    looks=$(grep -cE '^poll\(.*\], [0-9]+, [1-9][0-9]*\)' "$scratch/trace" || true)
    awk -v s="$1" -v c="$calls" -v l="$looks" -v t="$strace_seconds" 'BEGIN {
      printf "%-8s system calls: %d in %d s = %.0f/s; key looks (waits) %d; %.2f calls per look\n",
             s, c, t, c / t, l, (l > 0 ? c / l : 0) }'
    sleep 1
  fi
  local before after hz
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks)
  sleep "$cpu_seconds"
  after=$(cpu_ticks)
  awk -v s="$1" -v d=$((after - before)) -v hz="$hz" -v t="$cpu_seconds" 'BEGIN {
    printf "%-8s CPU: %.2f s in %d s = %.2f%%\n", s, d / hz, t, 100 * d / hz / t }'
}

wait_for "F2 = accept the licence" 20
measure licence
tmux -L "$socket" send-keys -t idle F2
wait_for "Components and target directory" 10
measure form
