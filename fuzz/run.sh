#!/usr/bin/env bash
# Builds the fuzz targets (the fuzz preset: clang's libFuzzer, ASan + UBSan,
# from the build's own libraries) and runs each reader for a bounded time,
# from its seeds and what earlier runs found (build/fuzz/fuzz/corpus/).
#   fuzz/run.sh [seconds]     (default 60 a reader)
set -euo pipefail
cd "$(dirname "$0")/.."
FUZZ_SECONDS=${1:-60} exec scripts/test-tiers.sh fuzz
