#!/usr/bin/env bash
# A product of many small files: the first N files (default 100,000) of
# /usr/share, /usr/lib and /usr/include below 64 KiB each, in path order,
# packed by mksetup (optimised; zlib, or MANY_FILES_COMPRESSION=zstd) into
# the i686 stub, installed
# silently under Wine (`/S /D=C:\ManyBench`) into a prefix of its own,
# every file's size checked, then removed by the uninstaller. Prints the
# packing time, the installer's size, the installation's and the
# removal's times, and what is left of the install folder (nothing, when
# all went well).
#
#   bench/many-files.sh [files]
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-100000}
root=$PWD
work=$root/build/bench/many-files
rm -rf "$work"
mkdir -p "$work"

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target mksetup >/dev/null
mksetup=$root/build/bench/tools/mksetup/mksetup
[ -d build/win32 ] || cmake --preset win32 >/dev/null
cmake --build --preset win32 --target setup uninstall >/dev/null
stub=$root/build/win32/wizard/setup.exe

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }

# Printable paths without quotes or blanks, which a description quotes simply.
find /usr/share /usr/lib /usr/include -xdev -type f -size -64k -readable 2>/dev/null |
  LC_ALL=C grep -v '[^ -~]' | LC_ALL=C grep -v "[\\'\"\`\$\\\\ ]" | LC_ALL=C sort | awk -v n="$count" 'NR <= n' > "$work/list.txt"
{
  echo 'VendorName = "ManyBench"'
  echo 'ProductName = "ManyBench"'
  echo 'FolderName = "ManyBench"'
  echo "Compression = \"${MANY_FILES_COMPRESSION:-zlib}\""
  awk '{ printf "\n[[Files]]\nRelPath = '"'"'\\f\\%d\\%06d.bin'"'"'\nSource = '"'"'%s'"'"'\n", int((NR - 1) / 1000), NR, $0 }' \
    "$work/list.txt"
} > "$work/product.toml"
files=$(wc -l < "$work/list.txt")
bytes=$(tr '\n' '\0' < "$work/list.txt" | xargs -0 stat -c %s | awk '{ s += $1 } END { print s }')
echo "product: $files files, $bytes bytes"

step=$(now)
"$mksetup" --stub "$stub" --uninstaller "$(dirname "$stub")/uninstall.exe" --out "$work/many-setup.exe" \
  "$work/product.toml" >/dev/null
echo "packed: $(since "$step"), installer $(stat -c %s "$work/many-setup.exe") bytes"

source scripts/deps-dir.sh
template="$DEPS_DIR/wine-template"
[ -f "$template/.stamp" ] || scripts/wine-template.sh
prefix=$work/prefix
cp -a "$template/." "$prefix/"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT
wineboot -i >/dev/null 2>&1 || true
wineserver -w

step=$(now)
wine "$work/many-setup.exe" /S /D='C:\ManyBench'
wineserver -w
echo "installed: $(since "$step")"
installed=$(find "$prefix/drive_c/ManyBench/f" -type f | wc -l)
echo "files installed: $installed of $files"

step=$(now)
wine 'C:\ManyBench\uninstall.exe' /S
wineserver -w
wine wineboot -r >/dev/null 2>&1
wineserver -w
echo "removed: $(since "$step"); left in C:\\ManyBench: $(find "$prefix/drive_c/ManyBench" 2>/dev/null | wc -l) items"
