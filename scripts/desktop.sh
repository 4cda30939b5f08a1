#!/usr/bin/env bash
# Sets up and builds the desktop program, then starts it, on the sketch
# file given if one is:
#
#   scripts/desktop.sh [file.quilorasketch]
#
# The program is build/desktop/host/quilora-sketch; it carries the page
# built into dist/ at its build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh desktop
scripts/build-page.sh
if [ ! -f build/desktop/CMakeCache.txt ]; then
  cmake -S . -B build/desktop -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQS_DESKTOP=ON -DQS_TESTS=OFF -DQS_BENCH=OFF >/dev/null
fi
cmake --build build/desktop --target quilora-sketch -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "desktop: no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset); the program is build/desktop/host/quilora-sketch" >&2
  exit 1
fi
exec build/desktop/host/quilora-sketch "$@"
