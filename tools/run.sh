#!/bin/sh
# Installs what is missing, builds Wrenlix and starts it.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build --target wrenlix wrenlix-cli
exec build/wrenlix "$@"
