#!/usr/bin/env bash
# What makensis does with a product of more than 2 GiB: three files of
# 900 MiB of repeated bytes (each its own byte), packed by makensis with
# zlib and with solid LZMA, and each installer it writes installed silently
# under Wine, every file's size checked. NSIS_BYTES=random makes the
# files of random bytes instead, which no compressor shrinks, and packs
# them with zlib only (solid LZMA would take half an hour). Our own
# installers of such products: scripts/large-product.sh.
#
#   bench/nsis-beyond-2gb.sh [MiB per file] [files]     (default 900 3)
#
# Installs makensis (Debian's nsis) when missing. Works in
# build/bench/beyond-2gb-repeated (or -random).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
mib=${1:-900}
count=${2:-3}
bytes=${NSIS_BYTES:-repeated}
work=$root/build/bench/beyond-2gb-$bytes
if ! command -v makensis >/dev/null; then
  as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nsis >/dev/null
fi

mkdir -p "$work"
cd "$work"
letters=(A B C D E F G H I J K L M N O P)
for ((i = 0; i < count; i++)); do
  file=part$i.bin
  if [ "$(stat -c %s "$file" 2>/dev/null || echo 0)" != $((mib << 20)) ]; then
    if [ "$bytes" = random ]; then
      head -c $((mib << 20)) /dev/urandom > "$file"
    else
      head -c $((mib << 20)) /dev/zero | tr '\0' "${letters[i]}" > "$file"
    fi
  fi
done
echo "product: $count files of $mib MiB of $bytes bytes, $((count * mib)) MiB in all; makensis $(makensis -VERSION)"

write_nsis() {  # compressor outfile
  cat <<EOF
Unicode true
SetCompressor $1
Name "Beyond2G"
OutFile "$2"
InstallDir "\$PROGRAMFILES\\Beyond2G"
RequestExecutionLevel admin
Section
SetOutPath "\$INSTDIR"
EOF
  for ((i = 0; i < count; i++)); do echo "File \"$work/part$i.bin\""; done
  echo "SectionEnd"
}

compressors=(zlib lzma)
[ "$bytes" = random ] && compressors=(zlib)
for compressor in "${compressors[@]}"; do
  case $compressor in
    zlib) write_nsis "/FINAL zlib" nsis-zlib.exe > zlib.nsi ;;
    lzma) write_nsis "/SOLID /FINAL lzma" nsis-lzma.exe > lzma.nsi ;;
  esac
  rm -f "nsis-$compressor.exe"
  start=$(date +%s.%N)
  set +e
  makensis -V2 "$compressor.nsi" > "makensis-$compressor.log" 2>&1
  status=$?
  set -e
  seconds=$(echo "$(date +%s.%N) - $start" | bc)
  echo "makensis $compressor: exit $status after ${seconds%.*} s; its last words:"
  tail -n 4 "makensis-$compressor.log" | sed 's/^/    /'
  [ "$status" = 0 ] && [ -f "nsis-$compressor.exe" ] || continue
  echo "    installer: $(stat -c %s "nsis-$compressor.exe") bytes"
  prefix=$work/prefix
  set +e
  WINE_RUN_KEEP_PREFIX=$prefix timeout 1200 "$root/scripts/wine-run.sh" "$work/nsis-$compressor.exe" /S '/D=C:\Beyond2G' \
    > /dev/null 2>&1
  status=$?
  set -e
  whole=0
  for ((i = 0; i < count; i++)); do
    [ "$(stat -c %s "$prefix/drive_c/Beyond2G/part$i.bin" 2>/dev/null || echo 0)" = $((mib << 20)) ] && whole=$((whole + 1))
  done
  echo "    installed under Wine: exit $status, $whole of $count files whole"
  rm -rf "$prefix"
done
