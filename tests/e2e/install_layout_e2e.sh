#!/usr/bin/env bash
# `cmake --install` of the build into a scratch prefix: both programs, their manual pages with
# the release number filled in, and the authors' documentation with its examples. The installed
# qpack answers --version, builds the installed example control file and previews its screens,
# and the manual pages render with man (when man is there: it is not part of the build's
# packages).
# Usage: install_layout_e2e.sh BIN_DIR
set -euo pipefail
bin_dir=$(cd "${1:?usage: install_layout_e2e.sh BIN_DIR}" && pwd)
build_dir=$(dirname "$bin_dir")
here=$(cd "$(dirname "$0")" && pwd)
version=$(sed -n 's/.*kProjectVersion = "\([0-9.]*\)".*/\1/p' "$here/../../platform/project_version.h")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8

failures=0
fail() { echo "FAIL: install_layout_e2e: $*" >&2; failures=$((failures + 1)); }

prefix=$work/prefix
cmake --install "$build_dir" --prefix "$prefix" >"$work/install.log" ||
  { cat "$work/install.log" >&2; echo "install_layout_e2e: cmake --install failed" >&2; exit 1; }

docs=$prefix/share/doc/quorvane-install
for file in bin/qpack bin/qinstall share/man/man1/qpack.1 share/man/man1/qinstall.1; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for file in README.md docs/control-file.md docs/packages.md docs/preview-form.png \
            docs/examples/first-package.hlp.txt demo/qinstall.hlp.txt demo/package.manifest; do
  [ -f "$docs/$file" ] || fail "share/doc/quorvane-install/$file is not installed"
done
# Every relative link of the installed documents reaches its file (regression: the README's
# links to docs/ and demo/ led nowhere in the installed layout).
while IFS= read -r page; do
  while IFS= read -r target; do
    target=${target%%#*}
    [ -z "$target" ] && continue
    [ -e "$(dirname "$page")/$target" ] ||
      fail "${page#"$docs"/} links to $target, which is not installed"
  done < <(grep -o '](\([^)]*\))' "$page" | sed 's/^](\(.*\))$/\1/' | grep -v '^[a-z]*:')
done < <(find "$docs" -name '*.md')
[ -x "$prefix/bin/qpack" ] && [ -x "$prefix/bin/qinstall" ] || fail "the programs are not executable"

shown=$("$prefix/bin/qpack" --version) || fail "qpack --version exits with $?"
[ "$shown" = "qpack (Quorvane Install) $version" ] || fail "qpack --version prints '$shown'"

"$prefix/bin/qpack" hlp build "$docs/docs/examples/first-package.hlp.txt" "$work/qinstall.HLP" ||
  fail "the installed example does not build"
"$prefix/bin/qpack" bin build "$docs/demo/package.manifest" "$work/qinstall.BIN" \
  >/dev/null || fail "the installed demo manifest does not build"
"$prefix/bin/qpack" preview "$work/qinstall.HLP" "$work/qinstall.BIN" --list >"$work/screens" ||
  fail "the installed qpack cannot preview the installed example"
grep -q "^licence" "$work/screens" || fail "qpack preview shows no licence screen"

for page in qpack qinstall; do
  grep -q "^\.TH ${page^^} 1 .*\"Quorvane Install $version\"" "$prefix/share/man/man1/$page.1" ||
    fail "$page.1 does not carry the release $version"
  if command -v man >/dev/null; then
    rendered=$(MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" 2>"$work/man.err") ||
      fail "man cannot show $page.1"
    [ -s "$work/man.err" ] && fail "man warns about $page.1: $(cat "$work/man.err")"
    printf '%s\n' "$rendered" | grep -q "^NAME" || fail "$page.1 has no NAME section"
    printf '%s\n' "$rendered" | grep -q "^EXIT STATUS" || fail "$page.1 has no EXIT STATUS section"
    printf '%s\n' "$rendered" | grep -q "Quorvane Install $version" || fail "$page.1 has no footer"
    if [ "$page" = qpack ]; then
      # In the C locale the markup glyphs render as nothing or "/": each has its ASCII name.
      c_locale=$(LC_ALL=C MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1" 2>/dev/null)
      for spelled in U+2302 U+03C6 U+00F7 "level store|fast|normal|best" solid; do
        printf '%s\n' "$c_locale" | grep -qF "$spelled" || fail "$page.1 does not say $spelled"
      done
    fi
  else
    echo "install_layout_e2e: man is not installed; the pages are not rendered" >&2
  fi
done

[ "$failures" -eq 0 ] || exit 1
echo "install_layout_e2e: all checks passed"
