#!/usr/bin/env bash
# A small real Linux program shipped as one file, as a package author would ship it:
# 1. its tree (a shell script in bin/, a shared library with a versioned name in lib/, a manual
#    page under share/) is packed by `qpack bin build` from a manifest of Unix entries, and made
#    one file, mintleaf-setup.run, by `qpack sfx`;
# 2. that file alone, in a folder whose path holds a blank, a quote and non-ASCII letters,
#    installs the program unattended into a target that holds a file of the user's: the script
#    runs, finds its library by its path, the modes are the package's less the umask;
#    --uninstall then leaves the target exactly as it was before (the user's file still there);
# 3. the same through the full screen in tmux, typed target and all.
# Usage: linux_program_e2e.sh BIN_DIR
set -euo pipefail

bin_dir=${1:?usage: linux_program_e2e.sh BIN_DIR}
for file in qinstall qpack qinstall.HLP; do
  [ -e "$bin_dir/$file" ] || { echo "linux_program_e2e: $bin_dir/$file is missing" >&2; exit 1; }
done
command -v tmux >/dev/null || { echo "linux_program_e2e: tmux is not installed" >&2; exit 1; }
cc=$(command -v cc || command -v gcc || true)
[ -n "$cc" ] || { echo "linux_program_e2e: no C compiler to make the library" >&2; exit 77; }

name=linux_program_e2e
# shellcheck source=tmux_pane.sh
source "$(dirname "$0")/tmux_pane.sh"
chmod 755 "$scratch"
umask 022

keys() { tmux -L "$socket" send-keys -t e2e "$@"; sleep 0.15; }

# Every name below a directory, with each file's mode and checksum.
listing() {
  (cd "$1" && find . -mindepth 1 | LC_ALL=C sort | while read -r entry; do
    if [ -d "$entry" ]; then
      echo "dir $entry"
    else
      echo "file $entry $(stat -c %a "$entry") $(sha256sum <"$entry" | cut -c1-64)"
    fi
  done)
}

run() {  # run OUT ARGS...: sets $code
  local out=$1
  shift
  set +e
  env -u TERM "$@" </dev/null >"$out.stdout" 2>"$out.stderr"
  code=$?
  set -e
}

# 1. The program's tree, its manifest, its package, its one file.
tree=$scratch/mintleaf
mkdir -p "$tree"
cat >"$tree/mintleaf" <<'EOF'
#!/bin/sh
# Says hello through its library, which it finds beside its own folder.
here=$(cd "$(dirname "$0")/.." && pwd)
[ -f "$here/lib/libmint.so.1.2.3" ] || { echo "mintleaf: no library" >&2; exit 1; }
echo "mintleaf says hello"
EOF
chmod 755 "$tree/mintleaf"
printf 'int mint_leaves(void) { return 3; }\n' >"$tree/mint.c"
"$cc" -shared -fPIC -Wl,-soname,libmint.so.1 -o "$tree/libmint.so.1.2.3" "$tree/mint.c"
printf '.TH MINTLEAF 1\n.SH NAME\nmintleaf \\- says hello\n' >"$tree/mintleaf.1"
cat >"$scratch/mintleaf.manifest" <<EOF
date 2026-12-01 12:00:00
group 0 .                                          # always installed
  lead bin/mintleaf
  file bin/mintleaf $tree/mintleaf mode 755
  file lib/libmint.so.1.2.3 $tree/libmint.so.1.2.3 mode 644
  file share/man/man1/mintleaf.1 $tree/mintleaf.1
EOF
"$bin_dir/qpack" bin build "$scratch/mintleaf.manifest" "$scratch/mintleaf.BIN" >/dev/null ||
  fail "qpack bin build failed"
"$bin_dir/qpack" bin list "$scratch/mintleaf.BIN" >"$scratch/list.txt" || fail "qpack bin list failed"
grep -qF -- "-rwxr-xr-x" "$scratch/list.txt" || fail "bin list shows no mode: $(cat "$scratch/list.txt")"
grep -qF "share/man/man1/mintleaf.1" "$scratch/list.txt" || fail "bin list shows no path"
home="$scratch/it's Ünïcode dir"
mkdir -p "$home"
"$bin_dir/qpack" sfx "$bin_dir/qinstall.HLP" "$scratch/mintleaf.BIN" "$home/mintleaf-setup.run" \
  >/dev/null || fail "qpack sfx failed"
[ "$(ls -A "$home")" = "mintleaf-setup.run" ] || fail "beside the one file: $(ls -A "$home")"
setup=$home/mintleaf-setup.run

# What the program's tree must look like once installed.
check_installed() {  # check_installed TARGET WHAT
  local target=$1 what=$2
  [ "$("$target/bin/mintleaf")" = "mintleaf says hello" ] || fail "$what: the script does not run"
  [ "$(stat -c %a "$target/bin/mintleaf")" = 755 ] || fail "$what: mode of bin/mintleaf"
  [ "$(stat -c %a "$target/lib/libmint.so.1.2.3")" = 644 ] || fail "$what: mode of the library"
  cmp -s "$target/lib/libmint.so.1.2.3" "$tree/libmint.so.1.2.3" || fail "$what: library differs"
  cmp -s "$target/share/man/man1/mintleaf.1" "$tree/mintleaf.1" || fail "$what: manual differs"
}

# 2. Unattended, into a target that holds a file of the user's.
target=$scratch/opt
mkdir -p "$target/etc"
echo "the user's own" >"$target/etc/mine.conf"
before=$(listing "$target")
run "$scratch/install" "$setup" --target "$target" --accept-licence
[ "$code" = 0 ] || fail "install: exit code $code: $(cat "$scratch/install.stderr")"
check_installed "$target" unattended
run "$scratch/uninstall" "$setup" --uninstall "$target"
[ "$code" = 0 ] || fail "uninstall: exit code $code: $(cat "$scratch/uninstall.stdout")"
[ "$(listing "$target")" = "$before" ] ||
  fail "after uninstall: $(diff <(echo "$before") <(listing "$target") || true)"

# 3. The full screen, the target typed on the form (which makes it upper case).
cd_home=$(printf %q "$home")
tmux -L "$socket" send-keys -t e2e "umask 022; cd $cd_home && ./mintleaf-setup.run; echo \"EXIT=\$?\"" Enter
if wait_for "F2 = accept the licence" 20; then
  keys F2
  wait_for "Components and target directory" || fail "screen: no path form"
  keys End
  keys Enter
  keys C-t
  keys -l "mint"
  keys Enter
  keys F10
  if wait_for "has been installed." 30; then
    keys Enter
    wait_for "EXIT=0" || fail "screen: the installer did not end with 0"
  else
    fail "screen: no closing box"
  fi
else
  fail "screen: no licence"
fi
screen_target=$home/MINT
check_installed "$screen_target" screen
run "$scratch/screen_uninstall" "$setup" --uninstall "$screen_target"
[ "$code" = 0 ] || fail "screen uninstall: exit code $code: $(cat "$scratch/screen_uninstall.stdout")"
[ -z "$(ls -A "$screen_target")" ] || fail "screen uninstall left $(ls -A "$screen_target")"

[ "$failures" = 0 ] || exit 1
echo "linux_program_e2e: passed"
