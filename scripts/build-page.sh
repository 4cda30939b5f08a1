#!/usr/bin/env bash
# Builds what the served page needs and nothing else: the font builder
# (native), the engine's WebAssembly module and the page into dist/. A
# native build that is already configured (by scripts/build.sh or the
# tests) is reused as it is; a new one leaves the tests and benchmarks out.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/native/CMakeCache.txt ]; then
  cmake -S . -B build/native -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_TESTS=OFF -DQS_BENCH=OFF >/dev/null
fi
cmake --build build/native --target build_fonts -j"$(nproc)"
scripts/build-wasm.sh
npm run --silent build
