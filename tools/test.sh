#!/bin/sh
# Installs what is missing, builds everything and runs every test:
#  1. the normal build: unit, end-to-end and GUI tests (GUI under Xvfb),
#     then its install layout and Debian package (tools/check-package.sh);
#  2. a ThreadSanitizer build of the core: unit and end-to-end tests;
#  3. a clang AddressSanitizer build: unit and end-to-end tests, then each
#     fuzz target for a short fixed time.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
JOBS=$(nproc)
FUZZ_SECONDS=${FUZZ_SECONDS:-20}

echo "== normal build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$JOBS"
(cd build && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j "$JOBS")

echo "== install layout and Debian package"
tools/check-package.sh build

echo "== ThreadSanitizer build"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWRENLIX_SANITIZE=thread -DWRENLIX_GUI=OFF -DWRENLIX_BENCH=OFF
cmake --build build-tsan -j "$JOBS"
(cd build-tsan && TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/../tools/tsan.supp" \
  ctest --output-on-failure -j "$JOBS" -L "unit|e2e")

echo "== AddressSanitizer and fuzz build (clang)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DWRENLIX_FUZZ=ON -DWRENLIX_GUI=OFF -DWRENLIX_BENCH=OFF
cmake --build build-fuzz -j "$JOBS"
(cd build-fuzz && ASAN_OPTIONS="detect_leaks=1" ctest --output-on-failure -j "$JOBS" -L "unit|e2e")
tools/run-fuzzers.sh build-fuzz "$FUZZ_SECONDS"

echo "== all tests passed"
