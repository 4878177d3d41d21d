# Sourced by the benchmarks that set today's programs against an earlier
# revision's: that revision's stub and uninstaller (i686), built once with
# the libraries its own scripts/setup-deps.sh builds, and linked with a map
# (bench/stub_parts.py reads it).
#
#   stub_at REVISION   -> build/bench/stub-REVISION/{setup,uninstall}.exe{,.map}
#
# Needs $root, the checkout's top folder.
stub_at() {
  local dir=$root/build/bench/stub-$1
  [ -f "$dir/uninstall.exe.map" ] && return
  rm -rf "$dir"
  mkdir -p "$dir/src"
  git -C "$root" archive "$1" | tar -x -C "$dir/src"
  echo "building the stub of $1 in ${dir#"$root"/}" >&2
  "$dir/src/scripts/setup-deps.sh" >/dev/null
  cmake -S "$dir/src" -B "$dir/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$dir/src/cmake/mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DBUILD_TESTING=OFF "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-Map=$dir/" >/dev/null
  cmake --build "$dir/build" --target setup uninstall >/dev/null
  cp "$dir/build/wizard/setup.exe" "$dir/build/wizard/uninstall.exe" "$dir/"
}
