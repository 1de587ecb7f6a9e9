#!/usr/bin/env bash
# Runs every benchmark and prints its figures. Each benchmark measures its
# own baseline in the same run; a benchmark that crashes fails the run.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${LV_BUILD_DIR:-$root/build}}
status=0
# The figures are an office workstation's: a print server runs there, and
# every new printer object asks it for its queues. Start the private one
# when the caller (scripts/test.sh) has not.
if [ -z "${CUPS_SERVER:-}" ]; then
  source "$root/scripts/print-queue.sh"
  if lv_print_queue_start >/dev/null; then
    trap lv_print_queue_stop EXIT
  else
    echo "no print server: printing figures are not an office workstation's"
  fi
fi
shopt -s nullglob
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "=== $(basename "$b")"
  started=$(date +%s)
  QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 "$b" || { echo "benchmark $(basename "$b") failed"; status=1; }
  echo "($(basename "$b") took $(( $(date +%s) - started )) s)"
done
exit $status
