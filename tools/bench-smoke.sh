#!/bin/sh
# Runs every benchmark once with tiny sizes so none goes stale: each must
# end with status 0, which each gives only when its own correctness checks
# held (identical bytes, every line in order, every contact shown). The
# figures of such small runs mean nothing and are not looked at.
#
# usage: tools/bench-smoke.sh [BUILD_DIR]   (default build; needs Xvfb)
set -e
cd "$(dirname "$0")/.."
build=${1:-build}
cli="$build/wrenlix-cli"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failed=0

smoke() {
  name=$1
  shift
  if "$@" >"$log" 2>&1; then
    echo "bench smoke: $name ok"
  else
    echo "bench smoke: $name FAILED ($*):"
    cat "$log"
    failed=1
  fi
}

smoke bench_chat python3 bench/engine/bench_chat.py --cli "$cli" --latency 3 --burst 50
smoke bench_signin python3 bench/engine/bench_signin.py --cli "$cli" --contacts 60 --groups 6 --runs 1
smoke bench_gateway_latency python3 bench/net/bench_gateway_latency.py --cli "$cli" --lines 2 --idle-lines 1
smoke bench_gateway_throughput python3 bench/net/bench_gateway_throughput.py --cli "$cli" --kib 96 --runs 1
smoke switchboard_throughput python3 bench/transfer/switchboard_throughput.py --cli "$cli" 0.2 1
smoke bench_transfer "$build/bench/bench_transfer" 1.3 2
smoke bench_contact_tree xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_contact_tree" 300
smoke bench_transcript xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_transcript" 200
smoke bench_picture_decode xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_picture_decode" 200 4
smoke bench_flood xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_flood" 200 50 20 20
smoke bench_picture_storm xvfb-run -a -s "-screen 0 1280x1024x24" "$build/bench/bench_picture_storm" 100 1
exit $failed
