# Sourced by scripts/test.sh and scripts/sanitize.sh: runs the whole ctest
# suite of a build folder and reads its summary line.
#
#   lv_ctest_run BUILD_DIR TIMEOUT_SECONDS
#
# Sets lv_ctest_passed and lv_ctest_failed; returns 1 when ctest printed no
# summary (it crashed or was killed) or ran no test, 2 when a test failed.
lv_ctest_run() {
  local build=$1 timeout=$2 log summary total
  log=$(mktemp)
  (cd "$build" && ctest --output-on-failure -j "$(nproc)" --timeout "$timeout") 2>&1 | tee "$log" || true
  summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1 || true)
  rm -f "$log"
  lv_ctest_passed=0
  lv_ctest_failed=0
  [ -n "$summary" ] || return 1
  lv_ctest_failed=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$summary")
  total=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$summary")
  lv_ctest_passed=$((total - lv_ctest_failed))
  [ "$total" -gt 0 ] || return 1
  [ "$lv_ctest_failed" -eq 0 ] || return 2
}
