#!/usr/bin/env bash
# Makes the fixture drawing's exports (the engine's writers natively and in
# WebAssembly, the page's share in Node, pictures by rsvg-convert) and
# judges them. Needs the native build, the WebAssembly build and the npm
# modules.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/export-judged
rm -rf "$out" && mkdir -p "$out"
build/native/export/export_outputs "$out"
for svg in "$out"/frame-*.svg "$out"/sheet.svg; do rsvg-convert -o "${svg%.svg}.png" "$svg"; done
build/native/scripts/build_fonts/build_fonts scripts/build_fonts/skeletons "$out/fonts" >/dev/null
node_modules/.bin/esbuild export/judge/finish_exports.ts --bundle --platform=node --format=esm --target=node20 \
  --packages=external --outfile=build/ts-tests/finish_exports.mjs --log-level=warning
node build/ts-tests/finish_exports.mjs "$out" "$out/fonts" \
  node_modules/@expo-google-fonts/patrick-hand/400Regular/PatrickHand_400Regular.ttf
/usr/bin/python3 export/judge/judge_exports.py "$out"
