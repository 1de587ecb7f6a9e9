#!/usr/bin/env bash
# The second CI build: everything built again with clang, AddressSanitizer
# and UndefinedBehaviorSanitizer (undefined behaviour ends the process), the
# whole test suite run on it, then every fuzz target run over its corpus
# (inside ctest) and fuzzed for a short bounded time. Ends with one line
# "sanitized: N passed, N failed".
#
#   LV_SANITIZE_BUILD_DIR   build folder (default build-sanitize)
#   LV_FUZZ_SECONDS         fuzzing time per target (default 60; 0 skips it)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${LV_SANITIZE_BUILD_DIR:-$root/build-sanitize}
fuzz_seconds=${LV_FUZZ_SECONDS:-60}

bash "$root/scripts/install-deps.sh" --test

launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
# -O1 keeps the build and the instrumented tests quick; the benchmarks are
# left out (their figures mean nothing under the sanitizers).
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DLVZEL_SANITIZE=ON -DLVZEL_FUZZ=ON -DLVZEL_BUILD_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" -- -k 0

# Leak reports are off: Qt, fontconfig and the print system keep one-time
# allocations until exit, which would drown every other report.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:detect_stack_use_after_return=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

source "$root/scripts/print-queue.sh"
lv_print_queue_start
trap lv_print_queue_stop EXIT

status=0
source "$root/scripts/ctest-run.sh"
ctest_rc=0
lv_ctest_run "$build" 1200 || ctest_rc=$?
if [ "$ctest_rc" -eq 1 ]; then
  echo "sanitized: ctest did not finish"
  exit 1
fi
[ "$ctest_rc" -eq 0 ] || status=1

# A short fuzzing run per target, all at once; new inputs go to a scratch
# folder so the kept corpus only changes by hand. A crash leaves its input
# in the build folder.
if [ "$fuzz_seconds" -gt 0 ]; then
  pids=()
  names=()
  for target in "$build"/bin/fuzz_*; do
    [ -x "$target" ] || continue
    name=$(basename "$target")
    area=${name#fuzz_}
    scratch=$(mktemp -d)
    dict=(-dict="$root/tests/fuzz/xml.dict")
    [ "$area" = template ] && dict=(-dict="$root/tests/fuzz/json.dict")
    (rc=0
     cd "$build" && QT_QPA_PLATFORM=offscreen QT_FONT_DPI=96 "$target" \
       -max_total_time="$fuzz_seconds" -timeout=20 -rss_limit_mb=3072 -max_len=65536 \
       -artifact_prefix="$build/$name-" "${dict[@]}" "$scratch" "$root/tests/fuzz/corpus/$area" \
       >"$build/$name.log" 2>&1 || rc=$?; rm -rf "$scratch"; exit "$rc") &
    pids+=($!)
    names+=("$name")
  done
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then
      echo "fuzz: ${names[$i]} ran ${fuzz_seconds} s without a fault"
    else
      echo "fuzz: ${names[$i]} found a fault:"
      tail -n 40 "$build/${names[$i]}.log"
      status=1
    fi
  done
fi

echo "sanitized: $lv_ctest_passed passed, $lv_ctest_failed failed"
exit $status
