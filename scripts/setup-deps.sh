#!/usr/bin/env bash
# Installs and builds everything the builds and the three test tiers need.
# Idempotent: a second run only checks stamps and takes seconds.
#
#   scripts/setup-deps.sh          set up everything
#   DEPS_DIR=/some/dir ...         build the cross libraries there
#
# The cache folder (DEPS_DIR) holds: libjpeg-turbo, libzstd and GoogleTest
# built for the two MinGW targets, and the template Wine prefix the tests copy.
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=scripts/deps-dir.sh
source "$here/deps-dir.sh"
mkdir -p "$DEPS_DIR"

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

# Debian's source package of libjpeg-turbo, fetched once.
fetch_libjpeg_source() {
  local src="$DEPS_DIR/src"
  if ls "$src"/libjpeg-turbo-*/CMakeLists.txt >/dev/null 2>&1; then return; fi
  mkdir -p "$src"
  ensure_deb_src libjpeg-turbo
  log "fetching the libjpeg-turbo source package"
  (cd "$src" && apt-get source -qq --download-only libjpeg-turbo 2>/dev/null &&
     tar xzf libjpeg-turbo_*.orig.tar.gz)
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

# zstd's decoder and encoder as one static library, without threads, legacy
# formats or programs (the wizard only decodes).
build_zstd() {
  local triple=$1 prefix="$DEPS_DIR/$1"
  [ -f "$prefix/lib/libzstd.a" ] && [ -f "$prefix/lib/cmake/zstd/zstdConfig.cmake" ] && return
  fetch_zstd_source
  local srcdir
  srcdir=$(ls -d "$DEPS_DIR"/src/libzstd-*/build/cmake | head -n1)
  log "building libzstd for $triple"
  local bdir="$DEPS_DIR/build/zstd-$triple"
  configure_cross "$triple" "$srcdir" "$bdir" -DZSTD_BUILD_STATIC=ON -DZSTD_BUILD_SHARED=OFF \
    -DZSTD_BUILD_PROGRAMS=OFF -DZSTD_BUILD_TESTS=OFF -DZSTD_LEGACY_SUPPORT=OFF \
    -DZSTD_MULTITHREAD_SUPPORT=OFF
  cmake --build "$bdir" >/dev/null
  cmake --install "$bdir" >/dev/null
  rm -rf "$bdir"
}

build_libjpeg() {
  local triple=$1 prefix="$DEPS_DIR/$1"
  [ -f "$prefix/lib/libjpeg.a" ] && return
  fetch_libjpeg_source
  local srcdir
  srcdir=$(ls -d "$DEPS_DIR"/src/libjpeg-turbo-*/ | head -n1)
  log "building libjpeg-turbo for $triple"
  local bdir="$DEPS_DIR/build/libjpeg-$triple"
  configure_cross "$triple" "$srcdir" "$bdir" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
    -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -DWITH_JAVA=OFF
  cmake --build "$bdir" --target jpeg-static >/dev/null
  mkdir -p "$prefix/lib" "$prefix/include"
  cp "$bdir/libjpeg.a" "$prefix/lib/"
  cp "$srcdir"/{jpeglib.h,jmorecfg.h,jerror.h} "$bdir/jconfig.h" "$prefix/include/"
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
for t in x86_64 i686; do build_libjpeg "$t"; build_zstd "$t"; build_gtest "$t"; done
"$here/wine-template.sh"
log "ready: $DEPS_DIR"
