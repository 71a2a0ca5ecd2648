#!/usr/bin/env bash
# How much later qinstall shows its licence with a 100 MiB package than with the demo package.
# The large package is built here, in a temporary directory that is removed at the end: the demo
# package's groups plus one group holding 100 MiB of random (incompressible) bytes, stored.
# Each run starts qinstall in a private 80 x 25 tmux pane and times it from the start until the
# pane shows the licence's title (the pane is read every 10 ms or so); of the large package it
# also times the status line that says the package is being read. The runs of the two packages
# take turns; the medians are printed, and the difference between them.
# Usage: bench/start_time.sh [BIN_DIR] [RUNS]   (BIN_DIR: build/bin with qinstall, qpack and the
#                                                demo package; RUNS: per package, default 5)
set -euo pipefail

bin_dir=${1:-build/bin}
runs=${2:-5}
repo=$(cd "$(dirname "$0")/.." && pwd)
for file in qinstall qpack qinstall.HLP qinstall.BIN; do
  [ -e "$bin_dir/$file" ] || { echo "start_time: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "start_time: tmux is not installed" >&2; exit 1; }

export LANG=C.UTF-8 LC_ALL=C.UTF-8
scratch=$(mktemp -d /tmp/qv_start_time.XXXXXX)
socket="qv_start_time_$$"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

readonly big_mib=100
mkdir -p "$scratch/demo" "$scratch/big"
cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$bin_dir/qinstall.BIN" "$scratch/demo/"
cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$scratch/big/"
head -c $((big_mib * 1024 * 1024)) /dev/urandom >"$scratch/big.dat"
{
  sed -e "s|payload/|$repo/demo/payload/|" "$repo/demo/package.manifest"
  printf '\ngroup 0 .\n  level store\n  lead BIG.DAT\n  file BIG.DAT %s\n' "$scratch/big.dat"
} >"$scratch/big.manifest"
"$bin_dir/qpack" bin build "$scratch/big.manifest" "$scratch/big/qinstall.BIN" >/dev/null
rm "$scratch/big.dat"

tmux -u -L "$socket" -f /dev/null new-session -d -s start -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$socket" set-option -g status off >/dev/null

pane_shows() { tmux -L "$socket" capture-pane -p -t start | grep -qF -- "$1"; }

# One run: milliseconds from the start until the status line says the package is being read
# (the demo control file's RdBin text; "-" when the run never showed it) and until the licence
# shows; then the run is ended with Esc (any key other than F2 ends it at the licence).
time_run() {  # time_run DIR
  local dir=$1
  tmux -L "$socket" send-keys -t start "clear; cd '$dir'; echo ready; " \
    "while [ ! -e go ]; do sleep 0.01; done; rm go; ./qinstall; echo ended" Enter
  until pane_shows ready; do sleep 0.05; done
  local start now shown reading=-
  start=$(date +%s%N)
  touch "$dir/go"
  for (( ; ; )); do
    shown=$(tmux -L "$socket" capture-pane -p -t start)
    now=$(date +%s%N)
    if [ "$reading" = - ] && grep -qF "Reading the package archive" <<<"$shown"; then
      reading=$(((now - start) / 1000000))
    fi
    grep -qF "Licence agreement" <<<"$shown" && break
    sleep 0.01
  done
  echo "$reading $(((now - start) / 1000000))"
  until pane_shows "F2 = accept the licence"; do sleep 0.1; done
  tmux -L "$socket" send-keys -t start Escape
  until pane_shows ended; do sleep 0.05; done
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

demo_times=()
big_times=()
big_reading=()
for ((i = 0; i < runs; i++)); do
  read -r _ licence <<<"$(time_run "$scratch/demo")"
  demo_times+=("$licence")
  read -r reading licence <<<"$(time_run "$scratch/big")"
  big_times+=("$licence")
  big_reading+=("$reading")
done
demo=$(printf '%s\n' "${demo_times[@]}" | median)
big=$(printf '%s\n' "${big_times[@]}" | median)
echo "licence shown after (ms): demo ${demo_times[*]}; ${big_mib} MiB ${big_times[*]}"
echo "${big_mib} MiB package: 'Reading the package archive' shown after (ms): ${big_reading[*]}"
echo "medians: demo $demo ms, ${big_mib} MiB $big ms, later by $((big - demo)) ms"
