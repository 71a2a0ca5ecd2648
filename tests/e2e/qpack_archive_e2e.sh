#!/usr/bin/env bash
# qpack l / x / t as a whole program on the real fixtures: exit codes, extracted bytes (SHA-256
# from FIXTURES.md) and nothing written by t. Usage: qpack_archive_e2e.sh BIN_DIR
set -euo pipefail
bin=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
# The real fixtures kept in the repository (QV_FIXTURE_DIR may stand for tests/fixtures).
fixtures=${QV_FIXTURE_DIR:-$here/../fixtures}/rar15
qpack=$bin/qpack
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

fail() { echo "qpack_archive_e2e: $*" >&2; exit 1; }
digest() { sha256sum "$1" | cut -d' ' -f1; }

for f in audio_dos_names_unpack15.rar readme_154_store_solid.rar readme_154_normal.rar BIGLZ.RAR; do
  [ -s "$fixtures/$f" ] || fail "fixture missing or empty: $fixtures/$f (the test data is part" \
    "of the repository under tests/fixtures; restore it with: git checkout -- tests/fixtures)"
done

"$qpack" l "$fixtures/audio_dos_names_unpack15.rar" | grep -q "82D2ED89 .* BOATMO~1.WAV" \
  || fail "l does not list BOATMO~1.WAV with its CRC"

"$qpack" x "$fixtures/audio_dos_names_unpack15.rar" out/audio > x.log || fail "x audio failed"
[ "$(digest out/audio/BOATMO~1.WAV)" = 0aeeb3c12f01d7089ca83eb321d5a54673ba0e6011231f5bc1fa10102ea3d797 ] \
  || fail "BOATMO~1.WAV differs"
[ "$(digest out/audio/LICENSE.TXT)" = ad43c21d4e68b2dcd345bf2dfe6f40082d1a54f8ba9e61b629ad5adcefa01ff1 ] \
  || fail "LICENSE.TXT differs"
grep -q "result 0" x.log || fail "x does not print its result"

"$qpack" x "$fixtures/readme_154_store_solid.rar" out/readme > /dev/null || fail "x readme failed"
[ "$(digest out/readme/README.md)" = f3d51f2d627fdb20b876e61f9e7772d7b8bf869ca03aeea49d8a9b3153de6eff ] \
  || fail "README.md differs"

# A version-20 entry cannot be given: x and t fail and name it; nothing is written.
if "$qpack" x "$fixtures/BIGLZ.RAR" out/big > /dev/null 2> big.err; then fail "x BIGLZ passed"; fi
grep -q "BIGLZ.BIN: not followed: version not 15" big.err || fail "x does not name BIGLZ.BIN"
[ -z "$(ls -A out/big)" ] || fail "the version-20 entry was written"
if "$qpack" t "$fixtures/BIGLZ.RAR" > /dev/null 2>&1; then fail "t BIGLZ passed"; fi

mkdir t && cd t
for f in "$fixtures"/*.rar; do
  "$qpack" t "$f" > /dev/null || fail "t $(basename "$f") failed"
done
[ -z "$(ls -A .)" ] || fail "t wrote files"
cd ..

# One flipped byte of packed data: t and x fail (exit 1) and print result 5.
cp "$fixtures/readme_154_normal.rar" bad.rar
chmod u+w bad.rar
printf '\x00' | dd of=bad.rar bs=1 seek=600 conv=notrunc status=none
if "$qpack" t bad.rar > t.log; then fail "t passed a damaged archive"; fi
grep -q "result 5" t.log || fail "t does not report result 5"
if "$qpack" x bad.rar out/bad > /dev/null; then fail "x passed a damaged archive"; fi

# A wrong command line is exit 2.
set +e
"$qpack" x only-one-argument > /dev/null 2>&1
[ $? -eq 2 ] || fail "a wrong command line does not exit 2"
echo "qpack_archive_e2e: ok"
