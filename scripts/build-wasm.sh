#!/usr/bin/env bash
# Builds the engine's WebAssembly module into build/wasm/qsengine.{mjs,wasm}.
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
if [ ! -f build/wasm/CMakeCache.txt ]; then
  emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release -DQS_BENCH=OFF >/dev/null
fi
cmake --build build/wasm --target qsengine -j"$(nproc)"
