#!/usr/bin/env bash
# Installs and builds everything the builds and the three test tiers need.
# Idempotent: a second run only checks stamps and takes seconds.
#
#   scripts/setup-deps.sh          set up everything
#   DEPS_DIR=/some/dir ...         build the cross libraries there
#
# The cache folder (DEPS_DIR) holds: libzstd (two builds) and GoogleTest
# built for the two MinGW targets, and the template Wine prefix the tests
# copy. Several checkouts may share it and set up at once: a run holds the
# folder's lock to its end, so a second one waits, then finds it ready.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/deps-dir.sh
source "$here/deps-dir.sh"
lock_deps_dir

log() { printf '[setup] %s\n' "$*"; }
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

APT_PACKAGES=(
  cmake ninja-build make g++ pkg-config clang libclang-rt-14-dev
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix libz-mingw-w64-dev
  wine wine64 xvfb x11-utils xauth fonts-wqy-microhei imagemagick
  googletest zlib1g-dev libzstd-dev libjpeg62-turbo-dev libtomlplusplus-dev
  icoutils dpkg-dev file xcompmgr iproute2 util-linux osslsigncode openssl
)

install_apt_packages() {
  local missing=()
  for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ "${#missing[@]}" -gt 0 ]; then
    log "installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

# The i686 build is the product; Wine runs it through WoW64 with Debian's
# wine32 (multiarch), which needs a kernel that runs 32-bit code.
install_wine32() {
  dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q 'install ok installed' && return
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    log "adding the i386 architecture"
    as_root dpkg --add-architecture i386
  fi
  log "installing wine32:i386"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends wine32:i386
}

# A deb-src entry derived from the machine's own apt sources, added once,
# so that `apt-get source` finds Debian's source packages.
ensure_deb_src() {
  [ -n "$(apt-get source --print-uris "$1" 2>/dev/null | grep -F .dsc)" ] && return
  local list=/etc/apt/sources.list.d/setup-deps-src.sources
  log "adding a deb-src entry ($list)"
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    sed 's/^Types: deb$/Types: deb-src/' /etc/apt/sources.list.d/debian.sources | as_root tee "$list" >/dev/null
  else
    grep -h '^deb ' /etc/apt/sources.list 2>/dev/null | sed 's/^deb /deb-src /' |
      as_root tee /etc/apt/sources.list.d/setup-deps-src.list >/dev/null
  fi
  as_root apt-get update -qq
}

# Debian's source package of libzstd, fetched once and unpacked with
# Debian's patches applied. The newest version comes first; when a mirror
# lacks one of its files, the next older version is taken.
fetch_zstd_source() {
  local src="$DEPS_DIR/src"
  if ls "$src"/libzstd-*/build/cmake/CMakeLists.txt >/dev/null 2>&1; then return; fi
  mkdir -p "$src"
  ensure_deb_src libzstd
  log "fetching the libzstd source package"
  local version fetched=
  for version in $(apt-cache showsrc libzstd | awk '/^Version:/ { print $2 }' | sort -rV); do
    if (cd "$src" && apt-get source -qq --download-only "libzstd=$version" >/dev/null 2>&1); then
      fetched=$version
      break
    fi
  done
  [ -n "$fetched" ] || { log "no version of the libzstd source package could be fetched"; return 1; }
  local plain=${fetched#*:} dir  # without an epoch
  dir=$(mktemp -d "$src/libzstd-unpack.XXXXXX")
  (cd "$src" && dpkg-source -x "libzstd_$plain.dsc" "$dir/tree" >/dev/null 2>&1)
  mv "$dir/tree" "$src/libzstd-${plain%-*}"
  rm -rf "$dir"
}

# A fresh build folder for a library of Debian's sources, configured for a
# MinGW target and installed into that target's prefix: triple srcdir bdir
# [cmake options].
configure_cross() {
  local triple=$1 srcdir=$2 bdir=$3
  shift 3
  rm -rf "$bdir"
  cmake -S "$srcdir" -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-$triple.cmake" \
    -DCMAKE_INSTALL_PREFIX="$DEPS_DIR/$triple" -Wno-dev "$@" >/dev/null
}

# zstd for the Windows programs, in two builds of Debian's source:
#   zstd-mt       the whole library, multi-threaded: mksetup.exe compresses
#                 with it (zstd's own threads on Win32)
#   zstd-decoder-hot-O2
#                 the decoder alone, compiled for size: the installer and
#                 the uninstaller only decode (one Huffman decoder, the
#                 short sequence decoder, no run-time CPU dispatch, no
#                 legacy formats); every other Windows program links it too.
#                 Its hot loops (the Huffman and sequence decoders, the
#                 frame checksum) are compiled -O2: at -Os they call memcpy
#                 for every short copy and decode four times slower, which
#                 the check before the wizard's window waits for
#                 (bench/first-window.sh); the folder is named for the
#                 build, so that a cache of an earlier one is built afresh
zstd_lib_dir() { ls -d "$DEPS_DIR"/src/libzstd-*/lib | head -n1; }

build_zstd_mt() {
  local triple=$1 dest="$DEPS_DIR/$1/zstd-mt"
  [ -f "$dest/lib/libzstd.a" ] && return
  fetch_zstd_source
  log "building libzstd (multi-threaded) for $triple"
  local bdir="$DEPS_DIR/build/zstd-mt-$triple"
  configure_cross "$triple" "$(zstd_lib_dir)/../build/cmake" "$bdir" -DCMAKE_INSTALL_PREFIX="$dest" \
    -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF \
    -DZSTD_LEGACY_SUPPORT=OFF -DZSTD_MULTITHREAD_SUPPORT=ON
  cmake --build "$bdir" >/dev/null
  cmake --install "$bdir" >/dev/null
  rm -rf "$bdir"
}

build_zstd_decoder() {
  local triple=$1 dest="$DEPS_DIR/$1/zstd-decoder-hot-O2"
  [ -f "$dest/lib/libzstd.a" ] && return
  fetch_zstd_source
  log "building zstd's decoder for $triple"
  local lib bdir="$DEPS_DIR/build/zstd-decoder-$triple"
  lib=$(zstd_lib_dir)
  rm -rf "$bdir" "$dest"
  mkdir -p "$bdir" "$dest/lib" "$dest/include"
  local source level
  for source in common/entropy_common common/error_private common/fse_decompress common/xxhash common/zstd_common \
                decompress/huf_decompress decompress/zstd_ddict decompress/zstd_decompress decompress/zstd_decompress_block; do
    case $source in
      common/xxhash|decompress/huf_decompress|decompress/zstd_decompress_block) level=-O2 ;;
      *) level=-Os ;;
    esac
    "$triple-w64-mingw32-gcc-posix" "$level" -ffunction-sections -fdata-sections -DNDEBUG -DZSTD_LEGACY_SUPPORT=0 \
      -DHUF_FORCE_DECOMPRESS_X1 -DZSTD_FORCE_DECOMPRESS_SEQUENCES_SHORT -DDYNAMIC_BMI2=0 -DZSTD_DISABLE_ASM \
      -c "$lib/$source.c" -o "$bdir/${source#*/}.o"
  done
  "$triple-w64-mingw32-ar" rcD "$dest/lib/libzstd.a" "$bdir"/*.o
  cp "$lib"/zstd.h "$lib"/zstd_errors.h "$dest/include/"
  rm -rf "$bdir"
}

build_gtest() {
  local triple=$1 prefix="$DEPS_DIR/$1"
  [ -f "$prefix/lib/libgtest.a" ] && return
  log "building GoogleTest for $triple"
  local bdir="$DEPS_DIR/build/gtest-$triple"
  rm -rf "$bdir"
  cmake -S /usr/src/googletest -B "$bdir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$here/../cmake/mingw-$triple.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
  cmake --build "$bdir" >/dev/null
  cmake --install "$bdir" >/dev/null
  rm -rf "$bdir"
}

install_apt_packages
if "$here/kernel-runs-i386.sh"; then
  install_wine32
else
  log "this kernel cannot run 32-bit code: the i686 tiers will be skipped"
fi
for t in x86_64 i686; do build_zstd_mt "$t"; build_zstd_decoder "$t"; build_gtest "$t"; done
"$here/wine-template.sh" 9>&-  # its wineserver may outlive this run
log "ready: $DEPS_DIR"
