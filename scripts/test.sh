#!/usr/bin/env bash
# Installs what is missing, builds, starts a private print queue and runs
# every test through ctest, then the benchmarks.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LV_BUILD_DIR:-$root/build}

bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh"

source "$root/scripts/print-queue.sh"
lv_print_queue_start
trap lv_print_queue_stop EXIT

status=0
(cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout 900) || status=$?

if [ "${LV_SKIP_BENCH:-}" = "" ]; then
  bash "$root/scripts/run-benchmarks.sh" "$build" || status=1
fi
exit $status
