#!/bin/sh
# Installs what is missing, builds everything and runs every test:
#  1. the normal build: unit, end-to-end and GUI tests (GUI under Xvfb),
#     a smoke run of every benchmark with tiny sizes (their correctness
#     checks only, tools/bench-smoke.sh), then its install layout and
#     Debian package (tools/check-package.sh);
#  2. a ThreadSanitizer build of the core: unit and end-to-end tests;
#  3. a clang AddressSanitizer build: unit and end-to-end tests, then each
#     fuzz target for a short fixed time.
# Every skipped test fails the run (WRENLIX_FAIL_ON_SKIP), and so does any
# sanitizer report, even one written while a process was exiting.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
export WRENLIX_FAIL_ON_SKIP=1

# A fresh folder for the sanitizer reports of one build's run.
report_folder() {
  rm -rf "$1/sanitizer-reports"
  mkdir -p "$1/sanitizer-reports"
  echo "$PWD/$1/sanitizer-reports"
}

# Fails when any process of the run wrote a sanitizer report.
check_reports() {
  if [ -n "$(ls -A "$1")" ]; then
    for report in "$1"/*; do
      echo "== sanitizer report $report"
      cat "$report"
    done
    echo "== sanitizer reports were written (above): failing"
    exit 1
  fi
}

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$JOBS")

echo "== benchmarks, tiny sizes, correctness only"
tools/bench-smoke.sh build

echo "== install layout and Debian package"
tools/check-package.sh build

echo "== ThreadSanitizer build"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWRENLIX_SANITIZE=thread -DWRENLIX_GUI=OFF -DWRENLIX_BENCH=OFF
cmake --build build-tsan -j "$JOBS"
reports=$(report_folder build-tsan)
status=0
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../tools/tsan.supp log_path=$reports/tsan" \
  ctest --output-on-failure -j "$JOBS" -L "unit|e2e") || status=$?
check_reports "$reports"
[ "$status" -eq 0 ] || exit "$status"

echo "== AddressSanitizer and fuzz build (clang)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWRENLIX_FUZZ=ON -DWRENLIX_GUI=OFF -DWRENLIX_BENCH=OFF
cmake --build build-fuzz -j "$JOBS"
reports=$(report_folder build-fuzz)
status=0
(cd build-fuzz && ASAN_OPTIONS="detect_leaks=1:log_path=$reports/asan" UBSAN_OPTIONS="print_stacktrace=1:log_path=$reports/ubsan" \
  ctest --output-on-failure -j "$JOBS" -L "unit|e2e") || status=$?
check_reports "$reports"
[ "$status" -eq 0 ] || exit "$status"
tools/run-fuzzers.sh build-fuzz "$FUZZ_SECONDS"

echo "== all tests passed"
