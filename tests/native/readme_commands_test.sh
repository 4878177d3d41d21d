#!/usr/bin/env bash
# The README's packing commands, taken from README.md and run as they are
# written, so that they cannot drift from what mksetup does:
#   - "Packing a product", from an installed prefix: `make install
#     PREFIX=...` lays the prefix out as scripts/install-prefix.sh does (from
#     this build), then the commands run from a folder holding my-product
#     (the demo's description and files, its program beside them), with
#     HOME a folder of the test's own;
#   - "Packing a product", from the build tree: in a folder whose build/ and
#     examples/ are this checkout's;
#   - "Signing": the throwaway certificate, then the signing commands, with
#     `-CAfile vendor.crt` added to `verify` as the README says.
# The installers packed must be the demo installer the i686 build packed,
# byte for byte (the signed one is checked by its own verify and --inspect).
#
#   readme_commands_test.sh BINARY_DIR SOURCE_DIR
# Skipped (exit 77) while the Windows builds are not there.
set -euo pipefail
# shellcheck source=tests/native/windows_builds.sh
source "$(dirname "$0")/windows_builds.sh"

# Block $2 (from 1) of the indented command blocks in the README's section
# $1, a command a line (a line ending in "\" joined with the next).
readme_block() {
  awk -v section="$1" -v want="$2" '
    /^## / { inside = ($0 == "## " section); next }
    !inside { next }
    /^    / {
      if (!inblock) { block++; inblock = 1 }
      line = joined substr($0, 5)
      if (line ~ /\\$/) { joined = substr(line, 1, length(line) - 1); next }
      joined = ""
      if (block == want) print line
      next
    }
    /^$/ { next }
    { inblock = 0 }
  ' "$source/README.md"
}

# Runs the commands `$2` in the folder $1, each echoed first.
run_block() {
  echo "== in $1:"
  (cd "$1" && bash -euxo pipefail -c "$2")
}

# A folder in which build/native, build/win32 and examples/ are this
# checkout's, as the README's commands from the build tree expect.
build_tree() {
  mkdir -p "$1/build"
  ln -s "$binary" "$1/build/native"
  ln -s "$win32" "$1/build/win32"
  ln -s "$source/examples" "$1/examples"
}

# --- from an installed prefix ---
block=$(readme_block "Packing a product" 1)
grep -q '^make install PREFIX=' <<<"$block" || { echo "the README no longer installs with make install PREFIX=:"; echo "$block"; exit 1; }
block=$(sed "s|^make install PREFIX=\(.*\)\$|\"$source/scripts/install-prefix.sh\" \1 \"$binary\" \"$win32\" \"$win64\" >/dev/null|" <<<"$block")
home=$work/home
mkdir -p "$home/my-product"
cp -r "$source/examples/demo/product.toml" "$source/examples/demo/files" "$win32/examples/demo/TAVRO-X.exe" "$home/my-product/"
HOME=$home run_block "$home" "$block"
cmp "$demo" "$home/my-product/my-setup.exe"
echo "the installed mksetup, as the README runs it, wrote the demo installer byte for byte"

# --- from the build tree ---
build_tree "$work/tree"
run_block "$work/tree" "$(readme_block "Packing a product" 2)"
cmp "$demo" "$work/tree/my-setup.exe"
echo "the build tree's mksetup, as the README runs it, wrote the demo installer byte for byte"

# --- signing ---
if ! command -v osslsigncode >/dev/null || ! command -v openssl >/dev/null; then
  echo "osslsigncode or openssl is not installed (scripts/setup-deps.sh installs them)" >&2
  exit 1
fi
build_tree "$work/signing"
run_block "$work/signing" "$(readme_block "Signing" 2)"
block=$(readme_block "Signing" 1)
grep -q '^osslsigncode verify ' <<<"$block" || { echo "the README's signing no longer verifies:"; echo "$block"; exit 1; }
run_block "$work/signing" "$(sed 's/^osslsigncode verify /osslsigncode verify -CAfile vendor.crt /' <<<"$block")"
echo "the README's signing commands signed and packed the demo"
