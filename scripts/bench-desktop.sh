#!/usr/bin/env bash
# Benchmark of the desktop program under Xvfb against the same page in
# Debian's Chromium on the same display, in one run: start-up to the first
# frame and resident memory, with a stored empty scene and with a stored
# scene of 10,000 elements, each also as a ratio desktop / browser.
# QS_BENCH_RUNS sets the number of starts of each (5).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ ! -f build/desktop/host/quilora-sketch-probe ] || [ ! -f dist/index.html ]; then
  scripts/build.sh
fi
scene=build/bench/scene10k.json
if [ ! -f "$scene" ]; then
  mkdir -p build/bench
  # The generated scene is the same from every build of its generator.
  generator=build/native/engine/bench/scene_bench
  if [ ! -x "$generator" ]; then
    cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DQS_BENCH=ON >/dev/null
    cmake --build build/bench --target scene_bench -j4 >/dev/null
    generator=build/bench/engine/bench/scene_bench
  fi
  "$generator" --write-scene="$scene" >/dev/null
fi
rm -rf build/ts-tests/desktop-bench
npx esbuild tests/desktop/startup.bench.ts --bundle --platform=node --format=esm --target=node20 --packages=external \
  --outfile=build/ts-tests/desktop-bench/startup.bench.js --log-level=warning
xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- \
  node build/ts-tests/desktop-bench/startup.bench.js "$scene" 2> >(grep -v -e dbus-daemon -e SpiRegistry >&2)
