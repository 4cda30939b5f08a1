#!/usr/bin/env bash
# Sets up, builds everything and serves the workspace on a loopback address.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
exec node scripts/serve.mjs dist "${PORT:-8080}"
