# Shared by the terminal checks: a private tmux server with one 80 x 25 pane named e2e running a
# plain bash, and the helpers that read and wait on it. Source it after setting $name (the
# check's name, for messages); it sets $scratch (removed at exit), $socket and $failures.
# shellcheck shell=bash

# The checks compare the code-page glyphs the installer draws in a UTF-8 terminal; CI may start
# us with no locale at all, where the terminal would fall back to line-drawing look-alikes.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset LANGUAGE

scratch=$(mktemp -d "/tmp/qv_${name}.XXXXXX")
socket="qv_${name}_$$_$RANDOM"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*" >&2
  echo "--- pane ---" >&2
  tmux -L "$socket" capture-pane -p -t e2e >&2 || true
  echo "------------" >&2
  failures=$((failures + 1))
}

pane() { tmux -L "$socket" capture-pane -p -t e2e; }

# Waits until the pane shows text (a fixed string), for at most $2 seconds (default 10).
wait_for() {
  local text=$1 tries=$((${2:-10} * 10))
  while [ $tries -gt 0 ]; do
    if pane | grep -qF -- "$text"; then return 0; fi
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}

tmux -u -L "$socket" -f /dev/null new-session -d -s e2e -x 80 -y 25 "bash --norc --noprofile"
tmux -L "$socket" set-option -g status off >/dev/null
tmux -L "$socket" resize-window -t e2e -x 80 -y 25 2>/dev/null || true
pane_size=$(tmux -L "$socket" display-message -p -t e2e '#{pane_width}x#{pane_height}')
[ "$pane_size" = "80x25" ] || { echo "$name: the pane is $pane_size, not 80x25" >&2; exit 1; }
