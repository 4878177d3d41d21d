#!/usr/bin/env bash
# The package benchmark: loading a payload (the stream + byte-sum check) with
# zlib and with zstd, side by side, and the peak memory of each, on two
# products of real files of this machine (bench/products.sh) and on the
# demo payload when it has been built; in an optimised build without
# sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."
# shellcheck source=bench/products.sh
source bench/products.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build build/bench --target package_bench >/dev/null
for product in small-files large-files; do
  list=build/bench/product-$product.txt
  product_list "$product" "$list"
  echo "== $product: $(wc -l < "$list") files =="
  build/bench/bench/package_bench "$list"
done
demo=examples/demo
if [ -d "$demo" ] && ls build/win32/examples/demo/*.exe >/dev/null 2>&1; then
  echo "== demo payload =="
  find "$demo" build/win32/examples/demo -maxdepth 1 -type f \( -name '*.exe' -o -name '*.txt' -o -name '*.url' -o -name '*.skin' \) \
    ! -name 'demo-setup.exe' | LC_ALL=C sort > build/bench/payload-demo.txt
  build/bench/bench/package_bench build/bench/payload-demo.txt
fi
