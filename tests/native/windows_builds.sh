# Sourced by the native tier's scripts that pack with the Windows builds'
# stubs, with their arguments BINARY_DIR SOURCE_DIR: sets binary, source,
# win32, win64 (the builds), demo (the demo installer the i686 build
# packed) and work, a scratch folder removed at the end. Skips the test
# (exit 77) while the Windows builds are not there.
binary=$1 source=$2
win32=$source/build/win32 win64=$source/build/win64
demo=$win32/examples/demo/demo-setup.exe
for need in "$demo" "$win32/wizard/uninstall.exe" "$win64/wizard/setup.exe" "$win64/wizard/uninstall.exe"; do
  [ -f "$need" ] || { echo "skipped: $need is not built"; exit 77; }
done
work=$(mktemp -d "${TMPDIR:-/tmp}/$(basename "$0" .sh).XXXXXX")
trap 'rm -rf "$work"' EXIT
