#!/usr/bin/env bash
# The installer's peak memory by the product's size: products of 100 MiB,
# 1 GiB and 3 GiB of files of repeated bytes (each file its own byte, so
# none is stored as another's copy), installed silently by the i686
# installer under Wine (scripts/large-product.sh, which also checks every
# byte and removes the product again), with the payload in SETUPPACK and
# after the image. The figures are the Wine process's peaks as Linux sees
# them: anonymous resident memory (the nearest to Windows' private bytes)
# and the resident set.
#
#   bench/installer-memory.sh [arch]     (default win32)
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-win32}
printf '%-10s %-9s %-60s %s\n' "product" "payload" "peak memory" "install time"
for size in 100:4 1024:4 3072:12; do
  for place in resource after; do
    out=$(LARGE_PRODUCT_PAYLOAD=$place scripts/large-product.sh "$arch" "${size%%:*}" "${size##*:}")
    memory=$(echo "$out" | sed -n 's/^installer peak memory: //p')
    time=$(echo "$out" | sed -n 's/^installed (exit 0): //p')
    printf '%-10s %-9s %-60s %s\n' "${size%%:*} MiB" "$place" "$memory" "$time"
  done
done
