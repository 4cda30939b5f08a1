#!/usr/bin/env bash
# Builds the engine's WebAssembly modules into build/wasm/qsengine.{mjs,wasm}
# (the page's) and build/wasm/qsexport.{mjs,wasm} (the exports' worker's).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
if [ ! -f build/wasm/CMakeCache.txt ]; then
  emcmake cmake -S . -B build/wasm -DCMAKE_BUILD_TYPE=Release -DQS_BENCH=OFF >/dev/null
fi
# One target at a time: the first brings the build files up to date, so a
# target added since the folder was set up is known to the second.
for target in qsengine qsexport; do
  cmake --build build/wasm --target "$target" -j"$(nproc)"
done
