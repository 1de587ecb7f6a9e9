#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Each benchmark measures its
# own baseline in the same run; a benchmark that crashes fails the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${LV_BUILD_DIR:-$root/build}}
status=0
shopt -s nullglob
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "=== $(basename "$b")"
  QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 "$b" || { echo "benchmark $(basename "$b") failed"; status=1; }
done
exit $status
