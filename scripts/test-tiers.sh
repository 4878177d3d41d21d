#!/usr/bin/env bash
# Runs the test tiers named (native, win, e2e, fuzz; default the first
# three) one after another, each win and e2e tier once per Windows build,
# every one of them even when one before it failed. Ends with one line per
# tier and build:
#
#   native: passed (312 tests)
#   win x86_64: passed (25 tests)
#   win i686: FAILED (1 of 25: win.process_kill_test)
#   e2e x86_64: passed (29 tests)
#   e2e i686: skipped: this kernel cannot run 32-bit code
#   fuzz: passed (8 tests; runs: record 41210, payload 30337, ...)
#
# and exits non-zero when any tier failed (a tier without a single test
# counts as failed: it tested nothing). The builds must be there already
# (make test builds them first), but for the fuzz tier's, which is built
# here (the fuzz preset, clang) and runs each target FUZZ_SECONDS (5).
set -uo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

tiers=("$@")
[ ${#tiers[@]} -gt 0 ] || tiers=(native win e2e)

summary=()
failed=0

# run_tier TITLE PRESET [LABEL]: one ctest run, and its line of the summary.
run_tier() {
  local title=$1 preset=$2 label=${3:-} log
  log=$(mktemp "${TMPDIR:-/tmp}/test-tiers.XXXXXX")
  ctest --preset "$preset" ${label:+-L "^$label\$"} 2>&1 | tee "$log"
  local status=${PIPESTATUS[0]}
  # "100% tests passed, 0 tests failed out of 25"
  local counts
  counts=$(sed -n 's/.* tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\).*/\1 \2/p' "$log" | tail -1)
  local bad=${counts% *} total=${counts#* }
  if [ -z "$counts" ] || [ "$total" = 0 ]; then
    summary+=("$title: FAILED (no test ran; ctest exited with $status)")
    failed=1
  elif [ "$status" -ne 0 ] || [ "$bad" != 0 ]; then
    # The names from ctest's list "  12 - win.process_kill_test (Failed)".
    local names
    names=$(sed -n '/^The following tests FAILED:/,$ s/^[[:space:]]*[0-9]* - \([^ ]*\) .*/\1/p' "$log" | paste -sd' ')
    summary+=("$title: FAILED ($bad of $total: ${names:-see the log above})")
    failed=1
  else
    summary+=("$title: passed ($total tests)")
  fi
  rm -f "$log"
}

# Wine runs the i686 build only where the kernel runs 32-bit code.
i686_runs() { scripts/kernel-runs-i386.sh; }

# The executions each fuzz target ran, from libFuzzer's "Done N runs"
# lines in CTest's log: "record 41210, payload 30337, ...".
fuzz_runs() {
  awk '/^[0-9]+\/[0-9]+ Test: fuzz\./ { sub(/.*Test: fuzz\./, ""); reader = $1 }
       /^Done [0-9]+ runs/ && reader != "" { printf "%s%s %s", sep, reader, $2; sep = ", "; reader = "" }' \
    build/fuzz/Testing/Temporary/LastTest.log
}

for tier in "${tiers[@]}"; do
  case $tier in
    native)
      echo "== native tier =="
      run_tier native native;;
    win|e2e)
      extra=
      [ "$tier" = e2e ] && extra=", Xvfb with a compositor"
      echo "== $tier tier, x86_64 (under Wine$extra) =="
      run_tier "$tier x86_64" win64 "$tier"
      if i686_runs; then
        echo "== $tier tier, i686 (under Wine's WoW64$extra) =="
        run_tier "$tier i686" win32 "$tier"
      else
        echo "== $tier tier, i686: skipped: this kernel cannot run 32-bit code =="
        summary+=("$tier i686: skipped: this kernel cannot run 32-bit code")
      fi;;
    fuzz)
      seconds=${FUZZ_SECONDS:-5}
      echo "== fuzz tier (clang's libFuzzer, $seconds s a reader) =="
      if ! command -v clang++ >/dev/null; then
        summary+=("fuzz: skipped: clang++ is not installed")
      elif ! { cmake --preset fuzz -DFUZZ_SECONDS="$seconds" >/dev/null && cmake --build --preset fuzz; }; then
        summary+=("fuzz: FAILED (the fuzz targets do not build)")
        failed=1
      else
        run_tier fuzz fuzz
        summary[${#summary[@]}-1]="${summary[${#summary[@]}-1]%)}; runs: $(fuzz_runs))"
      fi;;
    *)
      echo "test-tiers: unknown tier \"$tier\" (native, win, e2e, fuzz)" >&2
      exit 2;;
  esac
done

echo "== summary =="
printf '%s\n' "${summary[@]}"
exit $failed
