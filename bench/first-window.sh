#!/usr/bin/env bash
# Time to the first window of the small-files product's installers (the
# 255 largest files of /usr/lib and /usr/share of at most 512 KiB each,
# bench/products.sh), i686 under Wine with a display: ours with zlib and
# with zstd against makensis' zlib and solid LZMA ones, each started with
# no arguments and timed until its window shows (first_window_bench.cpp:
# a window of at least 100 x 100 pixels, which the check's own small
# window is not). Ours check the whole payload before the window;
# makensis' show theirs first. Beside them, ours with a product of one
# small file: Wine's start and our window, with next to nothing to check,
# the least any of ours can take. Medians of the rounds (default 7, plus a
# warm-up round), in one prefix, the order rotating.
#
#   bench/first-window.sh [rounds]
#   STUB_BEFORE=<revision> bench/first-window.sh [rounds]
#
# With STUB_BEFORE, ours are also packed into that revision's stub
# (bench/stub-at.sh) and timed in the same run, for before and after side
# by side. Ours are packed again whenever their stub is newer than they.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
root=$PWD
peers=$root/build/bench/peers/small-files
work=$root/build/bench/first-window
[ -f "$peers/nsis-lzma.exe" ] || bench/pack-peers.sh 1 small-files >/dev/null
[ -d build/win32 ] || cmake --preset win32 >/dev/null
cmake --build --preset win32 --target first_window_bench setup uninstall >/dev/null
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target mksetup >/dev/null
mksetup=$root/build/bench/tools/mksetup/mksetup
mkdir -p "$work"

# shellcheck source=bench/stub-at.sh
source bench/stub-at.sh

pack() {  # stub description installer: packed when missing or older than the stub
  [ "$3" -nt "$1" ] && return
  echo "packing ${3#"$root"/}" >&2
  (cd "$(dirname "$2")" && "$mksetup" --stub "$1" --uninstaller "$(dirname "$1")/uninstall.exe" --out "$3" "$2" >/dev/null)
}

printf 'VendorName = "PackBench"\nProductName = "PackBench"\nFolderName = "PackBench"\nCompression = "zstd"\n\n' \
  > "$work/one-file.toml"
printf '[[Files]]\nRelPath = %s\nSource = %s\n' "'\\data\\one.txt'" "'/etc/hostname'" >> "$work/one-file.toml"

installers=()
stubs=("$root/build/win32/wizard/setup.exe:")
[ -z "${STUB_BEFORE:-}" ] || { stub_at "$STUB_BEFORE"; stubs+=("$root/build/bench/stub-$STUB_BEFORE/setup.exe:-$STUB_BEFORE"); }
for entry in "${stubs[@]}"; do
  stub=${entry%%:*} suffix=${entry#*:}
  pack "$stub" "$work/one-file.toml" "$work/ours-one-file$suffix.exe"
  installers+=("$work/ours-one-file$suffix.exe")
  for codec in zlib zstd; do
    pack "$stub" "$peers/$codec.toml" "$work/ours-$codec$suffix.exe"
    installers+=("$work/ours-$codec$suffix.exe")
  done
done
installers+=("$peers/nsis-zlib.exe" "$peers/nsis-lzma.exe")

list=()
for installer in "${installers[@]}"; do
  list+=("Z:${installer//\//\\}")
  printf '%-70s %12d bytes\n' "${installer#"$root"/}" "$(stat -c %s "$installer")"
done
WINE_RUN_DISPLAY=1 WINE_RUN_UNMANAGED=1 scripts/wine-run.sh "$root/build/win32/bench/first_window_bench.exe" \
  "$rounds" "${list[@]}"
