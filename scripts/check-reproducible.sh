#!/usr/bin/env bash
# Same input, same bytes: builds the programs we ship of one Windows build
# once more, from a copy of this source tree in a scratch folder elsewhere
# (as a fresh clone in another folder would be), and compares them byte for
# byte with BUILD_DIR's: setup.exe, uninstall.exe, the demo's program and
# the demo installer. The copy is configured with the same preset, and
# packs with the same native mksetup.
#
#   scripts/check-reproducible.sh PRESET BUILD_DIR [MKSETUP]
#     PRESET     win32 or win64 (CMakePresets.json)
#     BUILD_DIR  the build of this tree to compare with (built already)
#     MKSETUP    the native mksetup (default: build/native's)
#
# The test tiers run it once per Windows build (win.reproducible_build).
# Exits 0 when every file is the same; else names each file that differs
# and where.
set -euo pipefail
preset=$1
build=$(cd "$2" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
mksetup=${3:-$here/build/native/tools/mksetup/mksetup}
programs=(wizard/setup.exe wizard/uninstall.exe examples/demo/TAVRO-X.exe examples/demo/demo-setup.exe)

for program in "${programs[@]}"; do
  [ -f "$build/$program" ] || { echo "check-reproducible: $build/$program is not built" >&2; exit 2; }
done
[ -x "$mksetup" ] || { echo "check-reproducible: $mksetup is not built" >&2; exit 2; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/reproducible.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
copy=$scratch/another-checkout

# The tracked tree and whatever is changed in it, without builds and Git's data.
mkdir -p "$copy"
tar -C "$here" --exclude=./build --exclude=./.git -cf - . | tar -C "$copy" -xf -
(
  cd "$copy"
  cmake --preset "$preset" -DBUILD_TESTING=OFF -DMKSETUP_EXECUTABLE="$mksetup" >/dev/null
  cmake --build --preset "$preset" -j 2 --target setup uninstall demo_setup >"$scratch/build.log" 2>&1 ||
    { cat "$scratch/build.log"; exit 2; }
)

status=0
for program in "${programs[@]}"; do
  again=$copy/build/$preset/$program
  if cmp -s "$build/$program" "$again"; then
    echo "same bytes: $program"
  else
    status=1
    echo "DIFFERENT: $program ($(stat -c %s "$build/$program") and $(stat -c %s "$again") bytes; the first differing offsets, in hex, and bytes, in octal:)"
    cmp -l "$build/$program" "$again" 2>/dev/null | head -8 | awk '{ printf "  0x%x: %s %s\n", $1 - 1, $2, $3 }'
  fi
done
exit $status
