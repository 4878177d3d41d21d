#!/usr/bin/env bash
# The install layout: `cmake --install` of this build (mksetup) and of the
# i686 and x86_64 builds (their stubs and uninstallers) into a scratch
# prefix, then the installed mksetup packs the demo with no --stub: the
# same bytes as the demo installer the i686 build packed with its own stub.
# --stub still names another (the x86_64 one).
#
#   install_layout_test.sh BINARY_DIR SOURCE_DIR
# Skipped (exit 77) while the Windows builds are not there.
set -euo pipefail
# shellcheck source=tests/native/windows_builds.sh
source "$(dirname "$0")/windows_builds.sh"
prefix=$work
"$source/scripts/install-prefix.sh" "$prefix" "$binary" "$win32" "$win64" >/dev/null

expected="bin/mksetup
share/doc/setupwizard/mksetup.md
share/setupwizard/i686/setup.exe
share/setupwizard/i686/uninstall.exe
share/setupwizard/x86_64/setup.exe
share/setupwizard/x86_64/uninstall.exe"
laid=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$laid" = "$expected" ] || { echo "the layout is:"; echo "$laid"; exit 1; }

"$prefix/bin/mksetup" --version
"$prefix/bin/mksetup" --search-dir "$win32/examples/demo" --out "$prefix/demo-setup.exe" "$source/examples/demo/product.toml"
cmp "$demo" "$prefix/demo-setup.exe"
echo "the installed mksetup wrote the demo installer byte for byte"

"$prefix/bin/mksetup" --stub "$prefix/share/setupwizard/x86_64/setup.exe" --search-dir "$win32/examples/demo" \
  --out "$prefix/demo-x64.exe" "$source/examples/demo/product.toml"
"$prefix/bin/mksetup" --inspect "$prefix/demo-x64.exe" >/dev/null
if cmp -s "$demo" "$prefix/demo-x64.exe"; then echo "--stub was not taken"; exit 1; fi
echo "--stub names the x86_64 stub instead"
