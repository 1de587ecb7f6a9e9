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

source "$root/scripts/ctest-run.sh"
ctest_rc=0
lv_ctest_run "$build" 900 || ctest_rc=$?
if [ "$ctest_rc" -eq 1 ]; then
  echo "tests: ctest did not finish"
  exit 1
fi
[ "$ctest_rc" -eq 0 ] || status=1
echo "tests: $lv_ctest_passed passed, $lv_ctest_failed failed"
exit $status
