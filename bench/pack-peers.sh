#!/usr/bin/env bash
# Packing against the peers, side by side in one run, on two products made
# of this machine's own files:
#   small-files  the 255 largest files of /usr/lib and /usr/share of at
#                most 512 KiB each
#   large-files  the largest files of any size there, up to 255 of them
#                and 100 MiB in all (bench/products.sh)
# Each is packed by mksetup (zlib, zstd) into the i686 stub and by makensis
# (zlib, solid LZMA); then mksetup's packing time is set against pigz -9 -z
# and zstd -T0 at mksetup's settings on the same bytes (the payload mksetup
# compresses: the files in table order, identical files once) with the same
# cores, and the zlib stream's size against zlib's in one piece. Last, the
# stub and the uninstaller that every installer carries, by part (what each
# library brings, bench/stub_parts.py), as they are now and as they were
# at STUB_BEFORE (default 878aaaa, before they were made smaller; built
# once in build/bench/stub-<revision>/ with that revision's libraries).
#
#   bench/pack-peers.sh [rounds] [product...]
#                          (default 3 rounds, both products)
#   STUB_BEFORE=<revision> bench/pack-peers.sh ...
#
# Times are medians of the rounds; in each round every packer runs once, in
# turn, so that all meet the same load on a shared machine. Sizes do not
# change between rounds.
#
# Installs what it compares with when missing (Debian's nsis, pigz, zstd,
# python3 for zlib in one piece); make test never needs them. The
# installers stay in build/bench/peers/<product>/ for the installation
# benchmarks: mksetup-zlib.exe, mksetup-zstd.exe, nsis-zlib.exe,
# nsis-lzma.exe, beside the descriptions, NSIS scripts and the payload.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
shift $(( $# > 0 ? 1 : 0 ))
products=(small-files large-files)
[ $# -eq 0 ] || products=("$@")
root=$PWD
out=$root/build/bench/peers
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# The peers.
missing=()
for tool in makensis:nsis pigz:pigz zstd:zstd python3:python3; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "installing ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# mksetup optimised and without sanitizers; the product's stub (i686).
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target mksetup >/dev/null
mksetup=$root/build/bench/tools/mksetup/mksetup
stub=$root/build/win32/wizard/setup.exe
# Built every time (nothing to do when current), so the peers meet today's
# stub and the uninstaller mksetup packs beside it.
[ -d build/win32 ] || cmake --preset win32 >/dev/null
cmake --build --preset win32 --target setup uninstall >/dev/null
cores=$(nproc)

# shellcheck source=bench/products.sh
source bench/products.sh
# shellcheck source=bench/stub-at.sh
source bench/stub-at.sh

# The product's files, "size<TAB>path", largest first.
select_files() {  # product -> list on stdout
  product_list "$1" "$root/build/bench/product-$1.txt"
  tr '\n' '\0' < "$root/build/bench/product-$1.txt" | xargs -0 stat -c '%s	%n'
}

# The name a file gets in the install folder: its index and its own name.
install_names() {  # list -> "index-name" per line
  awk -F'\t' '{ n = $2; sub(/.*\//, "", n); gsub(/[^A-Za-z0-9._-]/, "_", n);
                printf "%03d-%s\n", NR, substr(n, 1, 60) }' "$1"
}

write_description() {  # list names compression -> toml
  echo 'VendorName = "PackBench"'
  echo 'ProductName = "PackBench"'
  echo 'FolderName = "PackBench"'
  echo "Compression = \"$3\""
  paste "$1" "$2" | awk -F'\t' '{ printf "\n[[Files]]\nRelPath = '"'"'\\data\\%s'"'"'\nSource = '"'"'%s'"'"'\n", $3, $2 }'
}

write_nsis() {  # list names compressor outfile -> nsi
  cat <<EOF
Unicode true
SetCompressor $3
Name "PackBench"
OutFile "$4"
InstallDir "\$PROGRAMFILES\\PackBench"
RequestExecutionLevel admin
Page directory
Page instfiles
Section
SetOutPath "\$INSTDIR\\data"
EOF
  paste "$1" "$2" | awk -F'\t' '{ printf "File \"/oname=%s\" \"%s\"\n", $3, $2 }'
  echo "SectionEnd"
}

# The bytes mksetup compresses: the files in order, each content once,
# then the uninstaller it adds (the one beside the stub).
write_payload() {  # list payload
  { cut -f2 "$1"; echo "$(dirname "$stub")/uninstall.exe"; } | tr '\n' '\0' | xargs -0 md5sum | awk '!seen[$1]++ { print substr($0, 35) }' |
    tr '\n' '\0' | xargs -0 cat > "$2"
}

# mksetup's zstd settings (tools/mksetup/compression.cpp).
zstd_settings="--ultra -20 --long=26 -B64MiB --zstd=ovlog=7"

seconds() { date +%s.%N; }
# Runs a command and prints the seconds it took.
timed() {
  local start end
  start=$(seconds)
  "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  end=$(seconds)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f", b - a }'
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END {
  printf "%.2f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
size() { stat -c %s "$1"; }
mb() { awk -v b="$1" 'BEGIN { printf "%.1f", b / 1e6 }'; }

bench_product() {
  local product=$1 dir=$out/$1
  mkdir -p "$dir"
  cd "$dir"
  select_files "$product" > files.txt
  install_names files.txt > names.txt
  write_description files.txt names.txt zlib > zlib.toml
  write_description files.txt names.txt zstd > zstd.toml
  write_nsis files.txt names.txt "/FINAL zlib" nsis-zlib.exe > zlib.nsi
  write_nsis files.txt names.txt "/SOLID /FINAL lzma" nsis-lzma.exe > lzma.nsi
  write_payload files.txt payload.bin

  local count total unique copies
  count=$(wc -l < files.txt)
  total=$(awk -F'\t' '{ s += $1 } END { print s }' files.txt)
  unique=$(size payload.bin)
  copies=$(cut -f2 files.txt | tr '\n' '\0' | xargs -0 md5sum | awk 'seen[$1]++' | wc -l)

  declare -A t
  local names=(mk_zlib mk_zstd nsis_zlib nsis_lzma pigz zstd)
  for name in "${names[@]}"; do t[$name]=""; done
  for round in $(seq "$rounds"); do
    echo "  $product: round $round of $rounds" >&2
    t[mk_zlib]+=" $(timed "$mksetup" --stub "$stub" --out mksetup-zlib.exe zlib.toml)"
    t[pigz]+=" $(timed sh -c "pigz -9 -z -p $cores -c payload.bin > payload.pigz")"
    t[nsis_zlib]+=" $(timed makensis -V1 zlib.nsi)"
    t[mk_zstd]+=" $(timed "$mksetup" --stub "$stub" --out mksetup-zstd.exe zstd.toml)"
    t[zstd]+=" $(timed zstd -q -f -T0 $zstd_settings payload.bin -o payload.zst)"
    t[nsis_lzma]+=" $(timed makensis -V1 lzma.nsi)"
  done
  declare -A m
  for name in "${names[@]}"; do m[$name]=$(echo "${t[$name]}" | median); done

  # The payload as mksetup laid it out must be these bytes, and the zlib
  # stream's size is set against zlib's in one piece (level 9, one thread).
  local inspect payload_size stream_zlib stream_zstd one_piece start_py py_time
  inspect=$("$mksetup" --inspect mksetup-zlib.exe)
  payload_size=$(echo "$inspect" | sed -n 's/^# SETUPPACK: \([0-9]*\) bytes.*/\1/p')
  [ "$payload_size" = "$unique" ] || { echo "mksetup's payload is $payload_size bytes, not $unique" >&2; exit 1; }
  stream_zlib=$(( $(echo "$inspect" | sed -n 's/^# Stored: .*SETUPPACK \([0-9]*\) bytes.*/\1/p') - 4 ))
  # Both installers carry the same stub and record around their payload.
  stream_zstd=$(( $(size mksetup-zstd.exe) - $(size mksetup-zlib.exe) + stream_zlib ))
  start_py=$(seconds)
  one_piece=$(python3 -c 'import sys, zlib; print(len(zlib.compress(open(sys.argv[1], "rb").read(), 9)))' payload.bin)
  py_time=$(awk -v a="$start_py" -v b="$(seconds)" 'BEGIN { printf "%.2f", b - a }')

  echo
  echo "== $product: $count files, $(mb "$total") MB; $copies of them copies of others, $(mb $((total - unique))) MB =="
  printf '%-34s %12s %14s\n' "installer" "size (MB)" "packing (s)"
  printf '%-34s %12s %14s\n' "mksetup, zlib" "$(mb "$(size mksetup-zlib.exe)")" "${m[mk_zlib]}"
  printf '%-34s %12s %14s\n' "mksetup, zstd" "$(mb "$(size mksetup-zstd.exe)")" "${m[mk_zstd]}"
  printf '%-34s %12s %14s\n' "makensis, zlib" "$(mb "$(size nsis-zlib.exe)")" "${m[nsis_zlib]}"
  printf '%-34s %12s %14s\n' "makensis, solid LZMA" "$(mb "$(size nsis-lzma.exe)")" "${m[nsis_lzma]}"
  echo "-- the same $(mb "$unique") MB (identical files once) on $cores cores --"
  printf '%-34s %12s %14s\n' "compressor" "output (MB)" "time (s)"
  printf '%-34s %12s %14s\n' "mksetup, zlib (whole packing)" "$(mb "$stream_zlib")" "${m[mk_zlib]}"
  printf '%-34s %12s %14s\n' "pigz -9 -z" "$(mb "$(size payload.pigz)")" "${m[pigz]}"
  printf '%-34s %12s %14s\n' "zlib level 9, one piece (python3)" "$(mb "$one_piece")" "$py_time"
  printf '%-34s %12s %14s\n' "mksetup, zstd (whole packing)" "$(mb "$stream_zstd")" "${m[mk_zstd]}"
  printf '%-34s %12s %14s\n' "zstd -T0, mksetup's settings" "$(mb "$(size payload.zst)")" "${m[zstd]}"
  # Once: zstd's own job size at these settings (256 MiB), as mksetup
  # packed before its jobs were made smaller.
  local one_job_time
  one_job_time=$(timed zstd -q -f -T0 --ultra -20 --long=26 payload.bin -o payload-one-job.zst)
  printf '%-34s %12s %14s\n' "the same in one job (once)" "$(mb "$(size payload-one-job.zst)")" "$one_job_time"
  awk -v a="$(size payload.zst)" -v b="$(size payload-one-job.zst)" 'BEGIN {
    printf "zstd in 64 MiB jobs: %+.2f %% of one job\n", (a / b - 1) * 100 }'
  awk -v a="${m[mk_zlib]}" -v b="${m[pigz]}" -v c="${m[mk_zstd]}" -v d="${m[zstd]}" \
      -v s="$stream_zlib" -v o="$one_piece" -v z="$(size mksetup-zlib.exe)" -v n="$(size nsis-zlib.exe)" \
      -v zs="$(size mksetup-zstd.exe)" -v l="$(size nsis-lzma.exe)" 'BEGIN {
    printf "ratios: mksetup/pigz %.2fx, mksetup/zstd %.2fx; zlib stream %+.2f %% of one piece;\n", a / b, c / d, (s / o - 1) * 100
    printf "        installers: mksetup zlib / makensis zlib %.3f, mksetup zstd / makensis LZMA %.3f\n", z / n, zs / l }'
  echo "rounds (s): mksetup zlib${t[mk_zlib]}; pigz${t[pigz]}; makensis zlib${t[nsis_zlib]};"
  echo "            mksetup zstd${t[mk_zstd]}; zstd${t[zstd]}; makensis LZMA${t[nsis_lzma]}"
  rm -f payload.pigz payload.zst
  cd "$root"
}

# The stub and the uninstaller packed here, linked once more with a map
# (the same bytes: checked).
map_now() {  # -> build/bench/stub-now/{setup,uninstall}.exe and .map
  local dir=$root/build/bench/stub-now program line
  mkdir -p "$dir"
  for program in setup uninstall; do
    line=$(ninja -C build/win32 -t commands "wizard/$program.exe" | tail -n1)
    line=${line//-o wizard\/$program.exe/-o $dir/$program.exe -Wl,-Map=$dir/$program.exe.map}
    line=$(echo "$line" | sed "s|--out-implib,[^ ]*|--out-implib,$dir/lib$program.dll.a|")
    (cd build/win32 && eval "$line")
    cmp -s "$dir/$program.exe" "build/win32/wizard/$program.exe" ||
      echo "note: $program.exe linked with a map differs from build/win32's" >&2
  done
}

compressed_alone() {  # file -> "zstd N, zlib M": as the payload would take it alone
  echo "zstd $(zstd -q --ultra -22 -c "$1" | wc -c), zlib $(python3 -c 'import sys, zlib; print(len(zlib.compress(open(sys.argv[1], "rb").read(), 9)))' "$1")"
}

stubs_by_part() {
  local before=${STUB_BEFORE:-878aaaa} b now=$root/build/bench/stub-now
  b=$root/build/bench/stub-$before
  map_now
  stub_at "$before"
  echo
  echo "== the programs every installer carries (i686), by part: before ($before) and now =="
  python3 bench/stub_parts.py "setup before" "$b/setup.exe" "$b/setup.exe.map" "setup now" "$now/setup.exe" "$now/setup.exe.map" \
    "uninst. before" "$b/uninstall.exe" "$b/uninstall.exe.map" "uninst. now" "$now/uninstall.exe" "$now/uninstall.exe.map"
  echo "uninstall.exe compressed alone, bytes: before $(compressed_alone "$b/uninstall.exe"); now $(compressed_alone "$now/uninstall.exe")"
}

echo "mksetup against makensis, pigz and zstd; $rounds rounds; $cores cores; load now: $(cut -d' ' -f1-3 /proc/loadavg)"
for product in "${products[@]}"; do bench_product "$product"; done
stubs_by_part
echo
echo "load at the end: $(cut -d' ' -f1-3 /proc/loadavg); installers in ${out#"$root"/}/<product>/"
