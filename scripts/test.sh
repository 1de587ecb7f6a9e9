#!/usr/bin/env bash
# Installs what is missing, builds, starts a private print queue and runs
# every test through ctest, then the benchmarks. Ends with one line
# "tests: N passed, N failed".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LV_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh" --test
bash "$root/scripts/build.sh"

source "$root/scripts/print-queue.sh"
lv_print_queue_start
trap lv_print_queue_stop EXIT

status=0
if [ "${LV_SKIP_BENCH:-}" = "" ]; then
  bash "$root/scripts/run-benchmarks.sh" "$build" || status=1
fi

log=$(mktemp)
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900) 2>&1 | tee "$log" || true
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
rm -f "$log"
if [ -z "$summary" ]; then
  echo "tests: ctest did not finish"
  exit 1
fi
failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
[ "$failed" -eq 0 ] || status=1
[ "$total" -gt 0 ] || status=1
echo "tests: $((total - failed)) passed, $failed failed"
exit $status
