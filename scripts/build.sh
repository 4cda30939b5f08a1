#!/usr/bin/env bash
# Builds the engine (native and WebAssembly) and the page into dist/.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/native -j"$jobs"
scripts/build-wasm.sh
npm run --silent build
