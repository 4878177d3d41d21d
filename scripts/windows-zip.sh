#!/usr/bin/env bash
# The setup builder for Windows hosts, as a vendor downloads it: for each
# machine type of mksetup.exe (x86_64, i686), one zip,
#   build/dist/setupwizard-<version>-windows-<machine>.zip
# holding one folder in the layout `make install` gives on Linux
# (cmake/InstallLayout.cmake): bin\mksetup.exe, the stubs and uninstallers
# of both machine types in share\setupwizard\i686\ and \x86_64\, and
# mksetup's README in share\doc\setupwizard\. So mksetup.exe finds the i686
# stub as the installed Linux mksetup does. The zips are the same bytes
# for the same programs (sorted entries, a fixed time stamp).
set -euo pipefail
cd "$(dirname "$0")/.."
for preset in win32 win64; do
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" --target mksetup setup uninstall
done
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/win64/CMakeCache.txt)
dist=$PWD/build/dist
mkdir -p "$dist"
for builder in win64:x86_64 win32:i686; do
  preset=${builder%%:*} machine=${builder#*:}
  name=setupwizard-$version-windows-$machine
  rm -rf "${dist:?}/$name" "$dist/$name.zip"
  scripts/install-prefix.sh "$dist/$name" "build/$preset" build/win32 build/win64 >/dev/null
  (cd "$dist" && find "$name" -type f | LC_ALL=C sort > "$name.files" &&
     cmake -E tar cf "$name.zip" --format=zip --mtime=2000-01-01T00:00:00Z --files-from="$name.files" &&
     rm "$name.files")
  echo "$dist/$name.zip"
done
