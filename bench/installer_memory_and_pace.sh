#!/usr/bin/env bash
# Peak memory and pace of an unattended installation beside `tar -xzf` of the same files.
# For each package size it builds, in a temporary directory removed at the end, a payload, the
# package of it (`qpack bin build`) and a gzip tarball of the same tree; then qinstall
# (`--target DIR --accept-licence`) and `tar -xzf` take turns, each round on the same pinned
# cores (taskset), each under /usr/bin/time. Prints, per size and per qinstall, the median
# seconds of each with their range, the median ratio (each round's qinstall time over the same
# round's tar time) with its range, and qinstall's highest peak resident set size.
#
#   bench/installer_memory_and_pace.sh [QINSTALL...]
#
#   SIZES   package sizes in MiB, and "small" for 100,000 small files (default: 1024)
#   ROUNDS  alternating rounds per size (default: 5)
#   CORES   the cores both run on (taskset -c; default: 2,3)
#
# QINSTALL defaults to build/bin/qinstall; give several (say, one built before a change and one
# after) and they take turns too, each beside its own tar round. A payload of N MiB is four large
# files of text-like bytes (base64 of random bytes: gzip and the package both shrink them to
# three quarters) holding three quarters of it, and 16 KiB files of the same kind for the rest,
# half of them in the target directory and half in TEMPLATE\, in three groups. "small" is
# 100,000 files of 100 to 2,000 bytes in two groups.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
sizes="${SIZES:-1024}"
rounds="${ROUNDS:-5}"
cores="${CORES:-2,3}"
installers=("$@")
[[ ${#installers[@]} -gt 0 ]] || installers=("$here/build/bin/qinstall")
qpack="$here/build/bin/qpack"
hlp="$here/build/bin/qinstall.HLP"
for file in "$qpack" "$hlp" "${installers[@]}"; do
  [[ -e "$file" ]] || { echo "no $file (build first)" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (Debian: time)" >&2; exit 2; }
command -v taskset >/dev/null || { echo "needs taskset (Debian: util-linux)" >&2; exit 2; }

work="$(mktemp -d /tmp/installer-pace.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# make_payload SIZE: the payload tree in $work/payload (what the target gets) and the manifest.
make_payload() {
  local size=$1
  rm -rf "$work/payload" && mkdir -p "$work/payload/TEMPLATE"
  local manifest="$work/package.manifest"
  echo "date 1997-02-15 12:00:00" >"$manifest"
  if [[ "$size" == small ]]; then
    local count=100000 half=50000
    # Text-like bytes: each file a stretch of one MiB of base64 of random bytes, from a random
    # place in it, written by one process.
    head -c $((768 * 1024)) /dev/urandom | base64 -w 0 >"$work/pool"
    (cd "$work/payload" && awk -v n="$count" -v half="$half" '{ pool = $0 } END {
      for (i = 0; i < n; i++) {
        name = sprintf("%sF%06d.DAT", i >= half ? "TEMPLATE/" : "", i)
        length_ = 100 + int(rand() * 1901)
        printf "%s", substr(pool, 1 + int(rand() * (length(pool) - length_)), length_) > name
        close(name)
      }
    }' "$work/pool")
    rm "$work/pool"
    {
      echo "group 0 ."
      echo "  lead F000000.DAT"
      for ((i = 0; i < half; i++)); do printf '  file F%06d.DAT payload/F%06d.DAT\n' "$i" "$i"; done
      echo "group 2 TEMPLATE"
      printf '  lead F%06d.DAT\n' "$half"
      for ((i = half; i < count; i++)); do
        printf '  file F%06d.DAT payload/TEMPLATE/F%06d.DAT\n' "$i" "$i"
      done
    } >>"$manifest"
    return
  fi
  local large_files=4
  local large_kib=$((size * 1024 * 3 / 4 / large_files))
  local small_kib=16
  local small_count=$(((size * 1024 - large_kib * large_files) / small_kib))
  local half=$((small_count / 2))
  for ((i = 0; i < large_files; i++)); do
    head -c $((large_kib * 768)) /dev/urandom | base64 -w 0 >"$work/payload/BIG$i.DAT"
  done
  head -c $((small_count * small_kib * 768)) /dev/urandom | base64 -w 0 |
    (cd "$work/payload" && split -a 6 -d -b "${small_kib}K" - S)
  (cd "$work/payload" && for f in S[0-9]*; do
    n=${f#S}
    if ((10#$n >= half)); then mv "$f" "TEMPLATE/$f.DAT"; else mv "$f" "$f.DAT"; fi
  done)
  {
    echo "group 0 ."
    echo "  lead BIG0.DAT"
    for ((i = 0; i < large_files; i++)); do echo "  file BIG$i.DAT payload/BIG$i.DAT"; done
    echo "group 1 ."
    echo "  lead S000000.DAT"
    for ((i = 0; i < half; i++)); do printf '  file S%06d.DAT payload/S%06d.DAT\n' "$i" "$i"; done
    echo "group 2 TEMPLATE"
    printf '  lead S%06d.DAT\n' "$half"
    for ((i = half; i < small_count; i++)); do
      printf '  file S%06d.DAT payload/TEMPLATE/S%06d.DAT\n' "$i" "$i"
    done
  } >>"$manifest"
}

# timed OUT COMMAND...: runs the command pinned under /usr/bin/time; OUT gets "seconds kib".
timed() {
  local out=$1
  shift
  sync
  if ! taskset -c "$cores" /usr/bin/time -f '%e %M' -o "$out" "$@" >"$work/out.txt" 2>&1 \
    </dev/null; then
    echo "failed: $*" >&2
    cat "$work/out.txt" "$out" >&2
    exit 1
  fi
}

# summary: reads numbers, prints "median (min-max)".
summary() {
  sort -g | awk -v f="$1" '{ v[NR] = $1 } END {
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf f " (" f "-" f ")", m, v[1], v[NR] }'
}

echo "qinstall --target DIR --accept-licence beside tar -xzf; $rounds alternating rounds on" \
  "cores $cores ($(date -u +%FT%TZ), $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf '%-8s %-34s %22s %22s %22s %9s\n' size qinstall "qinstall s" "tar -xzf s" "x tar" \
  "peak MiB"
for size in $sizes; do
  make_payload "$size"
  (cd "$work" && "$qpack" bin build package.manifest qinstall.BIN >/dev/null)
  tar -czf "$work/payload.tar.gz" -C "$work/payload" .
  rm -rf "$work/payload"
  for index in "${!installers[@]}"; do
    run="$work/run$index"
    mkdir -p "$run"
    cp "${installers[$index]}" "$run/qinstall"
    cp "$hlp" "$run/qinstall.HLP"
    ln -f "$work/qinstall.BIN" "$run/qinstall.BIN"
  done
  declare -A ours=() theirs=() ratios=() peak=()
  for ((round = 0; round < rounds; round++)); do
    for index in "${!installers[@]}"; do
      rm -rf "$work/target" "$work/untar"
      timed "$work/ours.txt" "$work/run$index/qinstall" --target "$work/target" \
        --accept-licence --components 1,2
      mkdir "$work/untar"
      timed "$work/tar.txt" tar -xzf "$work/payload.tar.gz" -C "$work/untar"
      read -r our_seconds our_kib <"$work/ours.txt"
      read -r tar_seconds _ <"$work/tar.txt"
      # The install record is the installer's own; every other file must be tar's.
      if ((round == 0)) && ! diff -r -q -x .quorvane-install "$work/target" "$work/untar" \
        >"$work/diff.txt"; then
        head -5 "$work/diff.txt" >&2
        echo "${installers[$index]}: the installed files differ from tar's" >&2
        exit 1
      fi
      ours[$index]+="$our_seconds "
      theirs[$index]+="$tar_seconds "
      ratios[$index]+="$(awk -v a="$our_seconds" -v b="$tar_seconds" \
        'BEGIN { printf "%.3f", (b > 0 ? a / b : 0) }') "
      ((our_kib > ${peak[$index]:-0})) && peak[$index]=$our_kib
    done
  done
  rm -rf "$work/target" "$work/untar"
  label="${size}M"
  [[ "$size" == small ]] && label="100k"
  for index in "${!installers[@]}"; do
    name="${installers[$index]}"
    ((${#name} > 34)) && name="...${name: -31}"
    printf '%-8s %-34s %22s %22s %22s %9s\n' "$label" "$name" \
      "$(tr ' ' '\n' <<<"${ours[$index]}" | grep . | summary %.2f)" \
      "$(tr ' ' '\n' <<<"${theirs[$index]}" | grep . | summary %.2f)" \
      "$(tr ' ' '\n' <<<"${ratios[$index]}" | grep . | summary %.2f)" \
      "$((${peak[$index]} / 1024))"
  done
  rm -rf "$work"/run* "$work/qinstall.BIN" "$work/payload.tar.gz"
  unset ours theirs ratios peak
done
