#!/usr/bin/env bash
# Signs the demo as a vendor does, with a throwaway certificate made here:
# the uninstaller signed, packed with --uninstaller, the installer signed,
# both verified. The certificate and key live in a temporary folder that
# goes at the end; OUT_DIR receives signed-uninstall.exe and signed-setup.exe.
#
#   sign-demo.sh MKSETUP STUB UNINSTALLER DESCRIPTION OUT_DIR [SEARCH_DIR...]
set -euo pipefail
mksetup=$1 stub=$2 uninstaller=$3 description=$4 out=$5
shift 5
search=()
for dir in "$@"; do search+=(--search-dir "$dir"); done
for tool in osslsigncode openssl; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/setup-deps.sh installs it)" >&2; exit 1; }
done
keys=$(mktemp -d "${TMPDIR:-/tmp}/sign-demo.XXXXXX")
trap 'rm -rf "$keys"' EXIT
mkdir -p "$out"
rm -f "$out/signed-uninstall.exe" "$out/signed-setup.exe"

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj '/CN=Throwaway Test Vendor' \
  -addext extendedKeyUsage=codeSigning -keyout "$keys/key.pem" -out "$keys/cert.pem" 2>/dev/null
sign() {  # in out
  osslsigncode sign -certs "$keys/cert.pem" -key "$keys/key.pem" -n "TAVRO-X" -h sha256 -in "$1" -out "$2" >/dev/null
  osslsigncode verify -CAfile "$keys/cert.pem" -in "$2" >/dev/null
}
sign "$uninstaller" "$out/signed-uninstall.exe"
"$mksetup" --stub "$stub" --uninstaller "$out/signed-uninstall.exe" "${search[@]}" \
  --out "$keys/setup.exe" "$description"
sign "$keys/setup.exe" "$out/signed-setup.exe"
echo "signed and verified: $out/signed-setup.exe, with $out/signed-uninstall.exe packed"
