#!/usr/bin/env bash
# Builds the engine (native and WebAssembly), the page into dist/ and the
# desktop program from it into build/desktop/host/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs"
scripts/build-wasm.sh
npm run --silent build
cmake -S . -B build/desktop -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_DESKTOP=ON -DQS_BENCH=OFF >/dev/null
cmake --build build/desktop --target desktop -j"$jobs"
