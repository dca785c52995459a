#!/usr/bin/env bash
# Runs every libFuzzer target of a -DWRENLIX_FUZZ=ON build for SECONDS
# each, starting from a scratch copy of its seed corpus (fuzz/corpus/<name>)
# so the repository is never modified. Fails when any target crashes,
# leaks, hangs or trips a sanitizer; crashing inputs are kept in
# BUILD_DIR/fuzz-artifacts.
#
# usage: tools/run-fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail

build_dir=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts="$build_dir/fuzz-artifacts"

# Every sanitizer report ends the run with an error, whatever the build's
# defaults; toolkit assertions abort through the targets' own handler
# (fuzz/FuzzSupport.h).
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="halt_on_error=1:abort_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"

# A report that still slipped through (a recovering check, a handler that
# only printed) fails the target all the same.
findings='runtime error:|ERROR: (Address|Leak|Undefined)Sanitizer|SUMMARY: [A-Za-z]+Sanitizer|toolkit assertion failed|assert .* failed in'

status=0
ran=0
for target in "$build_dir"/fuzz/fuzz_*; do
  [[ -f "$target" && -x "$target" ]] || continue
  name=$(basename "$target")
  ran=$((ran + 1))
  corpus="$work/corpus/$name"
  mkdir -p "$corpus" "$work/artifacts/$name"
  if [[ -d "$repo/fuzz/corpus/$name" ]]; then
    cp -R "$repo/fuzz/corpus/$name/." "$corpus/"
  fi
  echo "== $name: ${seconds}s"
  if "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$work/artifacts/$name/" "$corpus" >"$work/$name.log" 2>&1 \
     && ! grep -Eq "$findings" "$work/$name.log"; then
    grep -E '^(stat::number_of_executed_units|Done )' "$work/$name.log" || true
  else
    echo "FAILED: $name"
    tail -n 60 "$work/$name.log"
    mkdir -p "$artifacts/$name"
    cp -R "$work/artifacts/$name/." "$artifacts/$name/"
    echo "crashing inputs kept in $artifacts/$name"
    status=1
  fi
done

if [[ $ran -eq 0 ]]; then
  echo "no fuzz targets in $build_dir/fuzz (configure with -DWRENLIX_FUZZ=ON under clang)" >&2
  exit 1
fi
exit $status
