#!/usr/bin/env bash
# Benchmark of the desktop program under Xvfb: start-up to the first frame
# and resident memory, with an empty scene and with 10,000 elements.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/desktop/host/quilora-sketch-probe ]; then
  scripts/build.sh
fi
scene=build/bench/scene10k.json
if [ ! -f "$scene" ]; then
  cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQS_BENCH=ON >/dev/null
  cmake --build build/bench --target scene_bench -j4 >/dev/null
  build/bench/engine/bench/scene_bench --write-scene="$scene"
fi
rm -rf build/ts-tests/desktop-bench
npx esbuild tests/desktop/startup.bench.ts --bundle --platform=node --format=esm --target=node20 --packages=external \
  --outfile=build/ts-tests/desktop-bench/startup.bench.js --log-level=warning
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  node build/ts-tests/desktop-bench/startup.bench.js "$scene" 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
