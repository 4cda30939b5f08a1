#!/usr/bin/env bash
# Runs the benchmarks: natively, then the same scene in the WebAssembly build.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQS_BENCH=ON >/dev/null
cmake --build build/bench --target benchmarks -j"$(nproc)" >/dev/null
scripts/build-wasm.sh >/dev/null
build/bench/engine/bench/scene_bench --write-scene=build/bench/scene10k.json
build/bench/engine/bench/scene_bench --write-shapes=build/bench/shapes10k.json
build/bench/engine/bench/scene_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
node engine/bench/wasm_scene_bench.mjs build/wasm build/bench/scene10k.json
build/bench/engine/bench/interaction_bench
build/bench/engine/bench/snapping_bench
build/bench/engine/bench/history_bench
node engine/bench/wasm_history_bench.mjs build/wasm build/bench/shapes10k.json
node engine/bench/wasm_memory_bench.mjs build/wasm build/bench/shapes10k.json
build/bench/engine/bench/shapes_bench
build/bench/engine/bench/editing_bench
build/bench/engine/bench/connector_bench
build/bench/engine/bench/connector_bench --write-scene=build/bench/connectors10k.json
node engine/bench/wasm_connector_bench.mjs build/wasm build/bench/connectors10k.json
build/bench/engine/bench/ink_bench
build/bench/engine/bench/text_bench
node engine/bench/wasm_text_bench.mjs build/wasm
build/bench/engine/bench/content_bench
build/bench/export/export_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
# The nine handwriting fonts from their skeletons (the build's own report).
build/bench/scripts/build_fonts/build_fonts scripts/build_fonts/skeletons build/bench/fonts --report | tail -n 1
# Share links of the first 2,000 elements of the same scene (Node.js).
npx esbuild tests/bench/share_link.bench.ts --bundle --platform=node --format=esm --target=node20 --packages=external --outfile=build/bench/share_link.bench.mjs --log-level=warning
node build/bench/share_link.bench.mjs build/bench/scene10k.json
