#!/usr/bin/env bash
# Start-up and shutdown of qinstall in a real terminal: an 80 x 25 tmux pane.
# - beside no control file: the "Can't read helpfile." box, centred, titled "Error", with OK;
#   Enter ends the run with exit code 0 and the pane shows again what it showed before;
# - beside a control file whose first line is wrong: "Illegal version of helpfile.";
# - Ctrl+C during a box: the abort question; N goes back to the box, Y ends with exit code 0.
# Usage: startup_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: startup_e2e.sh BIN_DIR}
for tool in qinstall qpack; do
  [ -x "$bin_dir/$tool" ] || { echo "startup_e2e: $bin_dir/$tool is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "startup_e2e: tmux is not installed" >&2; exit 1; }

name=startup_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"

# Line n (1-based) of the pane.
pane_line() { pane | sed -n "${1}p"; }

# One case: a directory holding a copy of qinstall (and whatever control file the case puts
# beside it). The shell first shows some text, then waits for a go file before it starts
# qinstall, so the pane can be captured as it was before the start.
run_case() {  # run_case NAME: prepares $scratch/NAME and starts qinstall there
  local dir=$scratch/$1
  mkdir -p "$dir"
  cp "$bin_dir/qinstall" "$dir/qinstall"
  # Quoted as the pane's bash reads them, so that any folder name is one word.
  tmux -L "$socket" send-keys -t e2e "clear; cd $(printf %q "$dir"); " \
    "printf 'before the start: %s\\n' $(printf %q "$1"); " \
    "while [ ! -e go ]; do sleep 0.05; done; ./qinstall; echo \"EXIT=\$?\"" Enter
  wait_for "before the start: $1" || fail "$1: the shell did not get ready"
  before=$(pane)
  touch "$dir/go"
}

# Checks the pane after the end: everything shown before, then the exit line right below it.
check_restored() {  # check_restored NAME EXPECTED_CODE
  wait_for "EXIT=" || { fail "$1: qinstall did not end"; return; }
  local expected shown count
  expected=$(printf '%s\n' "$before" | sed '/^$/d')
  count=$(printf '%s\n' "$expected" | wc -l)
  shown=$(pane | sed '/^$/d' | head -n $((count + 1)))
  if [ "$shown" != "$(printf '%s\nEXIT=%s' "$expected" "$2")" ]; then
    fail "$1: the pane does not show what it showed before, followed by EXIT=$2"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$shown") >&2 || true
  fi
}

# A box of text width w stands at 1-based column (82 - (w + 5)) div 2, row 10.
check_error_box() {  # check_error_box NAME TEXT
  local name=$1 text=$2
  local width=$(( ${#text} + 5 ))
  local indent=$(( (82 - width) / 2 - 1 ))
  local pad
  pad=$(printf '%*s' "$indent" '')
  local inner=$(( width - 3 ))
  local title_left=$(( (inner - 7) / 2 ))
  local title_right=$(( inner - 7 - title_left ))
  local top="╒$(printf '═%.0s' $(seq 1 "$title_left")) Error $(printf '═%.0s' $(seq 1 "$title_right"))╕"
  [ "$(pane_line 10)" = "$pad$top" ] || fail "$name: title line of the box: '$(pane_line 10)'"
  [ "$(pane_line 11)" = "$pad│ $text │" ] || fail "$name: text line of the box: '$(pane_line 11)'"
  pane_line 13 | grep -qF "  OK  ▄" || fail "$name: no OK button"
  # The standing windows around the box.
  pane_line 2 | grep -qF "Quorvane v2.11" || fail "$name: no title banner"
}

# 1. No control file.
run_case no_control
if wait_for "Can't read helpfile."; then
  check_error_box no_control "Can't read helpfile."
  tmux -L "$socket" send-keys -t e2e Enter
  check_restored no_control 0
else
  fail "no_control: the box did not appear"
fi

# 2. A control file whose first line is wrong.
mkdir -p "$scratch/wrong_version"
printf '2.11-00-INST-X\r\n{Logo} 1\r\n' >"$scratch/plain.txt"
"$bin_dir/qpack" scramble "$scratch/plain.txt" "$scratch/wrong_version/qinstall.HLP"
run_case wrong_version
if wait_for "Illegal version of helpfile."; then
  check_error_box wrong_version "Illegal version of helpfile."
  tmux -L "$socket" send-keys -t e2e Enter
  check_restored wrong_version 0
else
  fail "wrong_version: the box did not appear"
fi

# 3. Ctrl+C during a box: the abort question; N goes on, a second Ctrl+C and Y end with 0.
run_case abort
if wait_for "Can't read helpfile."; then
  tmux -L "$socket" send-keys -t e2e C-c
  if wait_for "Do you want abbort this session ?"; then
    tmux -L "$socket" send-keys -t e2e n
    sleep 0.3
    pane | grep -qF "Do you want abbort" && fail "abort: N did not close the question"
    pane | grep -qF "Can't read helpfile." || fail "abort: the box is gone after N"
    tmux -L "$socket" send-keys -t e2e C-c
    wait_for "Do you want abbort this session ?" || fail "abort: no question the second time"
    tmux -L "$socket" send-keys -t e2e y
    check_restored abort 0
  else
    fail "abort: Ctrl+C brought no question"
  fi
else
  fail "abort: the box did not appear"
fi

if [ $failures -ne 0 ]; then
  echo "startup_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "startup_e2e: all cases passed"
