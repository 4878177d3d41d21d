#!/usr/bin/env bash
# A product of many small files: the first N files (default 100,000) of
# /usr/share, /usr/lib and /usr/include below 64 KiB each, in path order,
# packed by mksetup (optimised; zlib, or MANY_FILES_COMPRESSION=zstd) into
# the i686 stub, installed
# silently under Wine (`/S /D=C:\ManyBench`) into a prefix of its own,
# every file's size checked, then removed by the uninstaller. Prints the
# packing time, the installer's size, the installation's and the
# removal's times, and what is left of the install folder (nothing, when
# all went well). Then the same files packed by makensis (zlib, the same
# folders and names; installs Debian's nsis when missing) and installed
# the same way, for the packing time, size and installation time beside
# ours. Last, the engine's file phase against a bare write loop writing
# the same files (the same sizes, folders and names) under Wine, i686,
# medians of MANY_FILES_ROUNDS rounds (default 3) side by side
# (many_files_bench.cpp).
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
cmake --build --preset win32 --target setup uninstall many_files_bench >/dev/null
stub=$root/build/win32/wizard/setup.exe

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }

# Printable paths without quotes, blanks or wildcards, which a description and
# an NSIS script quote simply, and none that another differs from only in
# case (makensis matches a path without regard to case, so it would take both).
find /usr/share /usr/lib /usr/include -xdev -type f -size -64k -readable 2>/dev/null |
  LC_ALL=C grep -v '[^ -~]' | LC_ALL=C grep -v "[\\'\"\`\$\\\\ ]" | LC_ALL=C grep -v '[*?]' |
  LC_ALL=C sort > "$work/found.txt"
awk -v n="$count" 'NR == FNR { seen[tolower($0)]++; next } seen[tolower($0)] == 1 && ++kept <= n' \
  "$work/found.txt" "$work/found.txt" > "$work/list.txt"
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
prefix=$work/prefix
copy_wine_template "$prefix"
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

# The peer: makensis, zlib, the same files under the same names.
if ! command -v makensis >/dev/null; then
  as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nsis >/dev/null
fi
{
  printf 'Unicode true\nSetCompressor /FINAL zlib\nName "ManyBench"\nOutFile "%s"\n' "$work/nsis-many.exe"
  printf 'InstallDir "$PROGRAMFILES\\ManyBench"\nRequestExecutionLevel admin\nSection\n'
  awk '{ d = int((NR - 1) / 1000); if (d != last || NR == 1) printf "SetOutPath \"$INSTDIR\\f\\%d\"\n", d; last = d
         printf "File \"/oname=%06d.bin\" \"%s\"\n", NR, $0 }' "$work/list.txt"
  echo "SectionEnd"
} > "$work/many.nsi"
step=$(now)
makensis -V1 "$work/many.nsi" >/dev/null
echo "makensis packed: $(since "$step"), installer $(stat -c %s "$work/nsis-many.exe") bytes"
step=$(now)
wine "$work/nsis-many.exe" /S /D='C:\ManyNsis'
wineserver -w
echo "makensis installed: $(since "$step")"
echo "files installed by makensis' installer: $(find "$prefix/drive_c/ManyNsis/f" -type f | wc -l) of $files"

# The engine's file phase against the bare loop: the product's sizes and
# install paths, in a prefix of its own (wine-run's, removed afterwards).
tr '\n' '\0' < "$work/list.txt" | xargs -0 stat -c %s |
  awk '{ printf "%d\t\\f\\%d\\%06d.bin\n", $1, int((NR - 1) / 1000), NR }' > "$work/sizes.txt"
echo "== the engine's file phase against a bare write loop (i686, Wine) =="
WINE_RUN_DISPLAY=1 WINE_RUN_UNMANAGED=1 scripts/wine-run.sh "$root/build/win32/bench/many_files_bench.exe" \
  --rounds "${MANY_FILES_ROUNDS:-3}" "Z:${work//\//\\}\\sizes.txt"
