#!/usr/bin/env bash
# A large product end to end, too slow for `make test`: files of repeated
# bytes (each file its own byte, so none is stored as another's copy),
# packed by the native mksetup with zstd and the payload after the image,
# installed silently by the installer under Wine into a prefix of its own,
# every byte of every file compared with its source, then removed by the
# uninstaller and Wine's restart, after which the install folder is gone.
# It prints the time of each step and the installer's peak memory as Linux
# sees the Wine process (its peak anonymous resident memory, Windows'
# private bytes as near as Linux shows them, and its peak resident set).
#
#   scripts/large-product.sh [win32|win64] [MiB in all] [files]
#                                        (default: win32 3072 12)
#
# Needs the builds (`make native win32`, or win64) and twice the product's
# size free below build/large-product (LARGE_PRODUCT_DIR to put it
# elsewhere), which is removed at the end. LARGE_PRODUCT_PAYLOAD=resource
# leaves the payload where mksetup puts it by its size (a product of
# repeated bytes compresses into SETUPPACK); by default it goes after the
# image.
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-win32}
total_mib=${2:-3072}
count=${3:-12}

mksetup=$PWD/build/native/tools/mksetup/mksetup
stub=$PWD/build/$arch/wizard/setup.exe
for f in "$mksetup" "$stub"; do
  [ -x "$f" ] || [ -f "$f" ] || { echo "missing $f: build it first" >&2; exit 1; }
done

work=${LARGE_PRODUCT_DIR:-$PWD/build/large-product}
rm -rf "$work"
mkdir -p "$work/files"
source scripts/deps-dir.sh
prefix=$work/prefix
copy_wine_template "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.1f s", b - a }'; }

# The files: `count` of total/count MiB, file i filled with byte i + 1.
step=$(now)
file_mib=$((total_mib / count))
{
  echo 'VendorName = "Zentak"'
  echo 'ProductName = "TAVRO-L"'
  echo 'FolderName = "TAVRO-L"'
  echo 'VersionText = "V1.0"'
  echo 'Compression = "zstd"'
} > "$work/files/product.toml"
for i in $(seq 0 $((count - 1))); do
  head -c $((file_mib * 1024 * 1024)) /dev/zero | tr '\0' "\\$(printf %03o $((i % 255 + 1)))" > "$work/files/f$i.bin"
  printf "\n[[Files]]\nRelPath = '\\\\data\\\\f%d.bin'\nSource = \"f%d.bin\"\n" "$i" "$i" >> "$work/files/product.toml"
done
echo "made $count files of $file_mib MiB: $(since "$step")"

step=$(now)
after=--payload-after-image
[ "${LARGE_PRODUCT_PAYLOAD:-after}" = resource ] && after=
"$mksetup" --stub "$stub" --uninstaller "$(dirname "$stub")/uninstall.exe" --out "$work/large-setup.exe" \
  $after "$work/files/product.toml" >/dev/null
echo "packed: $(since "$step"), installer $(stat -c %s "$work/large-setup.exe") bytes"

# The installer's memory, sampled while it runs: the peaks of RssAnon and
# VmHWM of the Wine process that runs it.
sample_memory() {
  local pid="" anon=0 hwm=0
  while [ -z "$pid" ]; do pid=$(pgrep -n -f 'large-setup\.exe' || true); sleep 0.05; done
  while [ -r "/proc/$pid/status" ]; do
    local a h
    a=$(awk '/^RssAnon:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    h=$(awk '/^VmHWM:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    [ "${a:-0}" -gt "$anon" ] && anon=$a
    [ "${h:-0}" -gt "$hwm" ] && hwm=$h
    sleep 0.1
  done
  echo "installer peak memory: anonymous $((anon / 1024)) MiB, resident $((hwm / 1024)) MiB" > "$work/memory.txt"
}
wineboot -i >/dev/null 2>&1 || true
wineserver -w
sample_memory &
sampler=$!
step=$(now)
set +e
wine "$work/large-setup.exe" /S /LOG='C:\large.log' /D='C:\TAVRO-L'
rc=$?
set -e
wineserver -w
wait "$sampler" || true
echo "installed (exit $rc): $(since "$step")"
cat "$work/memory.txt"
[ "$rc" = 0 ] || { cat "$prefix/drive_c/large.log" >&2 || true; exit 1; }

step=$(now)
for i in $(seq 0 $((count - 1))); do
  cmp "$work/files/f$i.bin" "$prefix/drive_c/TAVRO-L/data/f$i.bin"
done
echo "every byte checked: $(since "$step")"

step=$(now)
wine 'C:\TAVRO-L\uninstall.exe' /S
wineserver -w
wine wineboot -r >/dev/null 2>&1
wineserver -w
if [ -e "$prefix/drive_c/TAVRO-L" ]; then
  echo "the install folder is left:" >&2
  find "$prefix/drive_c/TAVRO-L" >&2
  exit 1
fi
echo "uninstalled, nothing left in C:\\TAVRO-L: $(since "$step")"
