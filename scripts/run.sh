#!/usr/bin/env bash
# Sets up and builds what the page needs, then serves the workspace on a
# loopback address (PORT, 8080 unless set). The tests and the desktop
# program have their own commands: scripts/test.sh, scripts/desktop.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh serve
scripts/build-page.sh
exec node scripts/serve.mjs dist "${PORT:-8080}"
