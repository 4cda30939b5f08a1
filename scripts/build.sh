#!/usr/bin/env bash
# Builds everything: the engine natively with its tests and benchmarks, the
# WebAssembly module, the page into dist/ and the desktop program from it
# into build/desktop/host/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_TESTS=ON -DQS_BENCH=ON >/dev/null
cmake --build build/native -j"$jobs"
scripts/build-page.sh
cmake -S . -B build/desktop -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_DESKTOP=ON -DQS_TESTS=ON -DQS_BENCH=OFF >/dev/null
cmake --build build/desktop --target desktop -j"$jobs"
