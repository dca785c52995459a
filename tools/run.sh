#!/bin/sh
# Installs what is missing, builds Wrenlix and starts it.
#
#   tools/run.sh           the demo: a local test server with demo accounts and
#                          a live contact (a bot), and Wrenlix pointed at it in
#                          a throw-away data folder (tools/demo/run_demo.py)
#   tools/run.sh --real    Wrenlix on your own settings and data folder; any
#                          further arguments go to the program
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target wrenlix wrenlix-cli
if [ "$1" = "--real" ]; then
  shift
  exec build/wrenlix "$@"
fi
exec python3 tools/demo/run_demo.py --build build "$@"
