#!/usr/bin/env bash
# Time to the first window of the small-files product's installers (the
# 255 largest files of /usr/lib and /usr/share of at most 512 KiB each,
# bench/products.sh), i686 under Wine with a display: ours with zlib and
# with zstd against makensis' zlib and solid LZMA ones, each started with
# no arguments and timed until its window shows (first_window_bench.cpp).
# Ours check the whole payload before the window; makensis' show theirs
# first. Medians of the rounds (default 7, plus a warm-up round), in one
# prefix, the order rotating.
#
#   bench/first-window.sh [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-7}
root=$PWD
peers=$root/build/bench/peers/small-files
[ -f "$peers/nsis-lzma.exe" ] || bench/pack-peers.sh 1 small-files >/dev/null
[ -d build/win32 ] || cmake --preset win32 >/dev/null
cmake --build --preset win32 --target first_window_bench >/dev/null
list=()
for name in mksetup-zlib mksetup-zstd nsis-zlib nsis-lzma; do
  list+=("Z:${peers//\//\\}\\$name.exe")
done
ls -l "$peers"/*.exe | awk '{ printf "%-60s %12d bytes\n", $9, $5 }'
WINE_RUN_DISPLAY=1 WINE_RUN_UNMANAGED=1 scripts/wine-run.sh "$root/build/win32/bench/first_window_bench.exe" \
  "$rounds" "${list[@]}"
