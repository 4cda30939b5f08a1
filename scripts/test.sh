#!/usr/bin/env bash
# Sets up and runs every test: the C++ tests natively and under
# AddressSanitizer and UndefinedBehaviorSanitizer, the fuzz targets for a
# short fixed time each (the engine library is built with their coverage),
# the WebAssembly build, the TypeScript checks and unit tests, the
# end-to-end tests in Chromium, and the desktop program's tests under Xvfb.
# Ends with a table of each step's time, also when a step fails.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
fuzz_seconds=${QS_FUZZ_SECONDS:-30}
mkdir -p build/logs

# The steps run so far: name, seconds, result.
step_rows=()
run_start=$(date +%s%N)

# Seconds since a time of `date +%s%N`, to a tenth.
seconds_since() {
  local tenths=$((($(date +%s%N) - $1) / 100000000))
  echo "$((tenths / 10)).$((tenths % 10))"
}

summary() {
  echo
  echo "== step times"
  printf '%-20s %9s  %s\n' step seconds result
  local row
  for row in "${step_rows[@]}"; do
    # shellcheck disable=SC2086
    printf '%-20s %9s  %s\n' $row
  done
  printf '%-20s %9s\n' total "$(seconds_since "$run_start")"
}
trap summary EXIT

# The failed tests of a test runner's log, each with the lines that say
# why, so that they are shown however long the log is.
failures() {
  grep -q -E '^ *not ok ' "$1" || return 0
  echo
  echo "== failed tests"
  awk '/^ *not ok / { shown = 60 } shown > 0 { print; shown-- }' "$1" | head -n 400
}

# Runs a step with its output in build/logs/<name>.log; shows the last
# `lines` lines when it passes and the last 150 when it fails.
step() {
  local name=$1 lines=$2
  shift 2
  local start seconds
  start=$(date +%s%N)
  if "$@" >"build/logs/$name.log" 2>&1; then
    seconds=$(seconds_since "$start")
    step_rows+=("$name $seconds passed")
    tail -n "$lines" "build/logs/$name.log"
  else
    seconds=$(seconds_since "$start")
    step_rows+=("$name $seconds FAILED")
    tail -n 150 "build/logs/$name.log"
    failures "build/logs/$name.log"
    echo "test.sh: $name failed (whole output in build/logs/$name.log)"
    exit 1
  fi
}

# Each fuzz target grows a corpus of its own from the seeds kept in the
# repository; the scene targets take the tokens of scene records. The
# targets run side by side, each for the same time.
fuzz_target() {
  local name=$1 seeds=$2
  local corpus=build/sanitize/fuzz-corpus/$name
  mkdir -p "$corpus"
  local dict=()
  [ "$seeds" = scene ] && dict=(-dict=engine/fuzz/scene.dict)
  build/sanitize/engine/fuzz/"$name" -max_total_time="$fuzz_seconds" -max_len=65536 -timeout=10 -rss_limit_mb=4096 \
    "${dict[@]}" -artifact_prefix=build/sanitize/"$name"- "$corpus" engine/fuzz/corpus/"$seeds" 2>build/logs/"$name".log
}

fuzz_targets() {
  local targets=(scene_reader_fuzz:scene scene_pipeline_fuzz:scene path_parser_fuzz:path)
  local target pids=() failed=0 i
  for target in "${targets[@]}"; do
    fuzz_target "${target%%:*}" "${target##*:}" &
    pids+=($!)
  done
  for i in "${!targets[@]}"; do
    local name=${targets[$i]%%:*}
    if wait "${pids[$i]}"; then
      grep -E '^Done [0-9]+ runs' build/logs/"$name".log | sed "s/^/$name: /"
    else
      echo "$name failed:"
      tail -n 40 build/logs/"$name".log
      failed=1
    fi
  done
  return "$failed"
}

step setup 3 scripts/setup.sh

echo "== C++ tests"
# Optimized as the benchmarks are, without debugging information (writing
# it is a third of the build); the sanitized build below names the file
# and line of a fault.
cmake -S . -B build/native -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DQS_TESTS=ON -DQS_BENCH=ON >/dev/null
step native-build 0 cmake --build build/native -j"$jobs"
step native-tests 3 ctest --test-dir build/native --output-on-failure -j"$jobs"

# One clang build serves the sanitized tests and the fuzz targets: its
# engine library carries the fuzzers' coverage, which the tests ignore.
# Assertions stay on; -O1 runs the tests and the fuzzers several times
# faster than none for little more build time. Line tables are all the
# debugging information a report's stack needs.
echo "== C++ tests under AddressSanitizer and UndefinedBehaviorSanitizer"
CC=clang CXX=clang++ cmake -S . -B build/sanitize -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only -O1" \
  -DQS_SANITIZE=ON -DQS_FUZZ=ON -DQS_BENCH=OFF >/dev/null
step asan-build 0 cmake --build build/sanitize -j"$jobs"
export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1
step asan-tests 3 ctest --test-dir build/sanitize --output-on-failure -j"$jobs"

echo "== fuzzing (${fuzz_seconds}s per target)"
step fuzz 3 fuzz_targets

echo "== WebAssembly build"
step wasm-build 0 scripts/build-wasm.sh

echo "== TypeScript"
step typecheck 0 npm run --silent typecheck
step web-build 0 npm run --silent build
step unit-tests 9 npm run --silent test:unit

echo "== exports judged (pngcheck, xmllint, rsvg-convert, qpdf, poppler, unzip, LibreOffice Impress, ezdxf)"
step export-judges 1 export/judge/judge_exports.sh

echo "== end-to-end tests in Chromium"
step e2e-tests 9 npm run --silent test:e2e

echo "== desktop program"
cmake -S . -B build/desktop -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_DESKTOP=ON -DQS_TESTS=ON -DQS_BENCH=OFF >/dev/null
step desktop-build 0 cmake --build build/desktop --target desktop -j"$jobs"
step desktop-unit-tests 3 ctest --test-dir build/desktop -L desktop --output-on-failure -j"$jobs"
step desktop-tests 9 xvfb-run -a -s "-screen 0 1920x1080x24" dbus-run-session -- npm run --silent test:desktop
