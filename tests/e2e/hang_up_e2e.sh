#!/usr/bin/env bash
# Closing the terminal in the middle of an installation: the full-screen qinstall runs in a tmux
# session of its own, started under nohup (SIGHUP ignored: only the terminal tells it that it is
# gone) and plainly (SIGHUP comes), on a package whose second group holds one large file. Once
# that group is being unpacked the session is killed, as closing a terminal window does. The
# process must end, and the target must hold nothing but what earlier groups installed whole: no
# group archive file (*.PAK), no temporary file or folder (.qv-*), no file cut short.
# Usage: hang_up_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: hang_up_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP; do
  [ -e "$bin_dir/$file" ] || { echo "hang_up_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
for tool in tmux nohup pgrep; do
  command -v "$tool" >/dev/null || { echo "hang_up_e2e: $tool is not installed" >&2; exit 1; }
done

name=hang_up_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"

# The package: group 0 with a small file, group 1 (on by default on the demo form) with a large
# one, stored, so that unpacking it takes a visible moment.
big_size=$((192 << 20))
mkdir -p "$scratch/src"
head -c $big_size /dev/zero | tr '\0' 'b' >"$scratch/src/big.dat"
echo first >"$scratch/src/first.txt"
cat >"$scratch/src/big.manifest" <<'EOF'
date 1997-02-15 12:00:00
level store
group 0 .
  lead FIRST.TXT
  file FIRST.TXT first.txt
group 1 .
  lead BIG.DAT
  file BIG.DAT big.dat
EOF
"$bin_dir/qpack" bin build "$scratch/src/big.manifest" "$scratch/big.BIN" >/dev/null
rm "$scratch/src/big.dat"

# A session of its own for each case: killing it closes that terminal alone.
in_session() {  # in_session SESSION TMUX-COMMAND ARGS...
  local session=$1 command=$2
  shift 2
  tmux -L "$socket" "$command" -t "$session" "$@"
}
session_shows() {  # session_shows SESSION TEXT [SECONDS]
  local tries=$((${3:-10} * 10))
  while [ $tries -gt 0 ]; do
    in_session "$1" capture-pane -p | grep -qF -- "$2" && return 0
    sleep 0.1
    tries=$((tries - 1))
  done
  return 1
}
session_keys() { in_session "$1" send-keys "${@:2}"; sleep 0.15; }

# A process that has ended (a zombie nobody reaps counts as ended).
has_ended() {  # has_ended PID
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ $state == Z* ]]
}

# One attempt: sets outcome to "hit" when the terminal went during unpacking and the checks ran,
# to "late" when the group was whole before the terminal went (the checks then prove nothing),
# and to "failed" with a message otherwise.
attempt() {  # attempt NAME LAUNCHER
  local case_name=$1 launcher=$2 dir=$scratch/$1 session=$1 pid target entry deadline
  target=$dir/TARGET
  outcome=failed
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$bin_dir/qinstall" "$bin_dir/qinstall.HLP" "$dir/"
  cp "$scratch/big.BIN" "$dir/qinstall.BIN"
  tmux -L "$socket" new-session -d -s "$session" -x 80 -y 25 "bash --norc --noprofile"
  in_session "$session" send-keys "cd $(printf '%q' "$dir") && $launcher ./qinstall" Enter
  if ! session_shows "$session" "F2 = accept the licence" 40; then
    fail "$case_name: no acceptance prompt"
    in_session "$session" kill-session
    return 1
  fi
  pid=$(pgrep -n -x qinstall -P "$(in_session "$session" display-message -p '#{pane_pid}')")
  session_keys "$session" F2
  session_shows "$session" "Components and target directory" ||
    { fail "$case_name: no path form"; in_session "$session" kill-session; return 1; }
  session_keys "$session" End
  session_keys "$session" Enter
  session_keys "$session" -l target
  session_keys "$session" Enter
  session_keys "$session" F10
  # Group 1 is being unpacked: group 0's file is in place and something of group 1 is in
  # progress beside it (its archive file, or a temporary file or folder).
  deadline=$((SECONDS + 60))
  until [ -e "$target/FIRST.TXT" ] &&
    { compgen -G "$target/*.PAK" >/dev/null || compgen -G "$target/.qv-*" >/dev/null; }; do
    if [ $SECONDS -ge $deadline ] || has_ended "$pid"; then
      fail "$case_name: unpacking was never seen"
      in_session "$session" kill-session
      return 1
    fi
    sleep 0.01
  done
  in_session "$session" kill-session
  deadline=$((SECONDS + 20))
  until has_ended "$pid"; do
    if [ $SECONDS -ge $deadline ]; then
      fail "$case_name: qinstall still runs without its terminal"
      kill -KILL "$pid" 2>/dev/null || true
      return 1
    fi
    sleep 0.1
  done
  if [ -e "$target/BIG.DAT" ] && [ "$(stat -c %s "$target/BIG.DAT")" -eq $big_size ] &&
    ! compgen -G "$target/.qv-*" >/dev/null; then
    outcome=late
    return 0
  fi
  local left=""
  while IFS= read -r entry; do
    case "$entry" in
      FIRST.TXT) [ "$(cat "$target/FIRST.TXT")" = first ] || left+=" FIRST.TXT(cut short)" ;;
      # The record of the group put in place: it must not list the group cut short.
      .quorvane-install) ! grep -q "BIG.DAT" "$target/.quorvane-install" ||
        left+=" .quorvane-install(lists BIG.DAT)" ;;
      *) left+=" $entry" ;;
    esac
  done < <(cd "$target" && find . -mindepth 1 | sed 's|^\./||' | LC_ALL=C sort)
  if [ -n "$left" ]; then
    fail "$case_name: left behind in the target:$left"
    return 1
  fi
  outcome=hit
}

for launcher in nohup plain; do
  case_name=closed_$launcher
  prefix=$([ $launcher = nohup ] && echo nohup || true)
  # On a busy machine the group may be whole before the terminal goes; try again then.
  for try in 1 2 3; do
    attempt "$case_name" "$prefix" || break
    [ "$outcome" = late ] || break
    echo "hang_up_e2e: $case_name: the group was whole before the terminal went (try $try)"
  done
  case "$outcome" in
    hit) echo "hang_up_e2e: $case_name: the process ended and left only FIRST.TXT" ;;
    late) fail "$case_name: the terminal never went while the large group was unpacked" ;;
  esac
done

if [ $failures -ne 0 ]; then
  echo "hang_up_e2e: $failures failure(s)" >&2
  exit 1
fi
echo "hang_up_e2e: all cases passed"
