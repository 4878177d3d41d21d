#!/usr/bin/env bash
# Silent installation against the peers: the small-files product (the 255
# largest files of /usr/lib and /usr/share of at most 512 KiB each,
# bench/products.sh) installed under Wine by our installer (zlib, zstd) and
# by makensis' installers (zlib, solid LZMA), each run as a deployment tool
# runs it: `installer /S /D=C:\PackBench`.
#
#   bench/install-peers.sh [rounds]     (default 5, plus one warm-up round)
#
# Every run gets a fresh copy of the template prefix (scripts/wine-template.sh)
# with its wineserver and Wine's services already up, so that the time is the
# installer's process from start to exit (Wine's start of a process included,
# the same for all four; the table shows it alone). A run counts only when
# the installer exits with status 0 and the folder holds every file of the
# product with its size; otherwise the benchmark stops and says why. In each
# round every installer runs once, in turn (the order rotates), so that all
# meet the same load on a shared machine; times are medians of the rounds.
#
# The i686 installers run where the kernel runs 32-bit code (makensis'
# installers are 32-bit programs); elsewhere ours run as x86_64 and the
# peers cannot run at all. Our installers are packed here from the current
# stub; makensis' come from bench/pack-peers.sh, run once for the product
# when they are missing (it installs nsis and the other peers itself).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-5}
root=$PWD
product=small-files
peers=$root/build/bench/peers/$product
# shellcheck source=scripts/deps-dir.sh
source scripts/deps-dir.sh

if [ ! -f "$peers/nsis-zlib.exe" ] || [ ! -f "$peers/nsis-lzma.exe" ] || [ ! -f "$peers/zlib.toml" ]; then
  echo "packing the peers' installers first (bench/pack-peers.sh 1 $product)"
  bench/pack-peers.sh 1 "$product" >/dev/null
fi

if scripts/kernel-runs-i386.sh; then build=win32 machine=i686; else build=win64 machine=x86_64; fi
stub=$root/build/$build/wizard/setup.exe
[ -d "build/$build" ] || cmake --preset "$build" >/dev/null
cmake --build --preset "$build" --target setup uninstall >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target mksetup >/dev/null
mksetup=$root/build/bench/tools/mksetup/mksetup

out=$root/build/bench/install-peers
mkdir -p "$out"
for c in zlib zstd; do
  (cd "$peers" && "$mksetup" --stub "$stub" --out "$out/ours-$c.exe" "$c.toml" >/dev/null)
done
cp "$peers/nsis-zlib.exe" "$peers/nsis-lzma.exe" "$out/"

# What a complete installation holds: the product's files in data\.
count=$(wc -l < "$peers/files.txt")
bytes=$(awk -F'\t' '{ s += $1 } END { print s }' "$peers/files.txt")

installers=(ours-zlib ours-zstd nsis-zlib nsis-lzma)
[ "$machine" = i686 ] || installers=(ours-zlib ours-zstd)

work=$(mktemp -d "${TMPDIR:-/tmp}/install-peers.XXXXXX")
prefix=$work/prefix
xvfb_pid=
stop_wine() {
  [ -d "$prefix" ] || return 0
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
}
cleanup() {
  stop_wine
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# One private display for the whole benchmark, as a desktop session has.
fifo=$work/display; mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 30 num <"$fifo" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$num" WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"

seconds() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Installs with one installer in a fresh prefix; prints the installer's
# seconds and Wine's start of an empty process, or stops the benchmark.
run_once() {  # name
  local exe=$out/$1.exe start end status=0 idle_start idle_end
  rm -rf "$prefix"; mkdir -p "$prefix"
  copy_wine_template "$prefix"
  wineserver -p
  wine cmd /c exit >/dev/null 2>&1  # Wine's services start here, untimed
  idle_start=$(seconds)
  wine cmd /c exit >/dev/null 2>&1
  idle_end=$(seconds)
  start=$(seconds)
  timeout 600 wine "$exe" /S '/D=C:\PackBench' >/dev/null 2>&1 || status=$?
  end=$(seconds)
  stop_wine
  local data=$prefix/drive_c/PackBench/data found=0 size=0
  if [ -d "$data" ]; then
    found=$(find "$data" -type f | wc -l)
    size=$(find "$data" -type f -printf '%s\n' | awk '{ s += $1 } END { print s + 0 }')
  fi
  rm -rf "$prefix"
  if [ "$status" -ne 0 ] || [ "$found" -ne "$count" ] || [ "$size" -ne "$bytes" ]; then
    echo "$1: exit status $status (124: still running after 600 s), $found of $count files," \
      "$size of $bytes bytes: the run failed and is not timed" >&2
    exit 1
  fi
  echo "$(elapsed "$start" "$end") $(elapsed "$idle_start" "$idle_end")"
}

echo "silent installation of $product ($count files, $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1e6 }') MB)" \
  "by the $machine installers; $rounds rounds; load now: $(cut -d' ' -f1-3 /proc/loadavg)"
declare -A times
times[wine]=""
for name in "${installers[@]}"; do times[$name]=""; done
n=${#installers[@]}
for round in $(seq 0 "$rounds"); do
  if [ "$round" -eq 0 ]; then echo "  warm-up round" >&2; else echo "  round $round of $rounds" >&2; fi
  for i in $(seq 0 $((n - 1))); do
    name=${installers[$(((i + round) % n))]}
    result=$(run_once "$name")
    read -r took idle <<< "$result"
    [ "$round" -eq 0 ] && continue
    times[$name]+=" $took"
    times[wine]+=" $idle"
  done
done

declare -A med
for name in "${installers[@]}" wine; do med[$name]=$(echo "${times[$name]}" | median); done
peer_of() { case $1 in ours-zlib) echo nsis-zlib ;; ours-zstd) echo nsis-lzma ;; esac; }
label() { case $1 in
  ours-zlib) echo "ours, zlib" ;; ours-zstd) echo "ours, zstd" ;;
  nsis-zlib) echo "makensis, zlib" ;; nsis-lzma) echo "makensis, solid LZMA" ;; esac; }

echo
printf '%-22s %10s %12s %16s\n' "installer ($machine)" "size (MB)" "median (s)" "to NSIS peer"
for name in "${installers[@]}"; do
  peer=$(peer_of "$name")
  ratio=-
  if [ -n "$peer" ] && [ -n "${med[$peer]:-}" ]; then
    ratio=$(awk -v a="${med[$name]}" -v b="${med[$peer]}" 'BEGIN { printf "%.2fx", a / b }')
  fi
  printf '%-22s %10s %12s %16s\n' "$(label "$name")" \
    "$(awk -v b="$(stat -c %s "$out/$name.exe")" 'BEGIN { printf "%.1f", b / 1e6 }')" "${med[$name]}" "$ratio"
done
printf '%-22s %10s %12s %16s\n' "(Wine starting cmd)" "" "${med[wine]}" ""
if [ "$machine" = i686 ]; then
  awk -v z="${med[ours-zlib]}" -v nz="${med[nsis-zlib]}" -v s="${med[ours-zstd]}" -v nl="${med[nsis-lzma]}" 'BEGIN {
    printf "goals: ours zlib <= NSIS zlib: %s (%.2fx); ours zstd <= 0.7x NSIS solid LZMA: %s (%.2fx)\n",
      (z <= nz) ? "met" : "NOT met", z / nz, (s <= 0.7 * nl) ? "met" : "NOT met", s / nl }'
else
  echo "goals: not measured: makensis' installers are 32-bit and this kernel cannot run 32-bit code"
fi
for name in "${installers[@]}"; do echo "rounds (s), $(label "$name"):${times[$name]}"; done
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg); installers in ${out#"$root"/}/"
