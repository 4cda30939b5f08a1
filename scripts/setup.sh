#!/usr/bin/env bash
# Installs what a use of the checkout needs on Debian 12, skipping what is
# already there: the Debian packages below, then the page's npm packages.
#
#   scripts/setup.sh serve     the served page: the WebAssembly build, the font builder, the page build
#   scripts/setup.sh desktop   that and the desktop program
#   scripts/setup.sh [all]     everything, with what the tests and benchmarks need
set -euo pipefail
cd "$(dirname "$0")/.."
use=${1:-all}

serve=(
  cmake g++ make pkg-config          # native build (the font builder)
  libfmt-dev libfast-float-dev       # header-only number formatting and reading
  emscripten                         # the WebAssembly build
  libpolyclipping-dev                # the font builder's polygon union
)
desktop=(
  libgtk-3-dev libwebkit2gtk-4.1-dev # the desktop program
  libbrotli-dev                      # its compressed table of the page's files
)
tests=(
  clang libclang-rt-14-dev           # libFuzzer targets
  libgtest-dev libgmock-dev          # C++ tests
  libbenchmark-dev                   # benchmarks
  chromium                           # end-to-end tests
  fonttools opentype-sanitizer       # judges of the built fonts: fontTools, ots-sanitize
  freetype2-demos libharfbuzz-bin    # and FreeType (ftlint), HarfBuzz (hb-shape)
  xvfb xauth dbus                    # the desktop program's tests (display, session bus)
  python3-gi gir1.2-gtk-3.0 libxtst6 # and the second program that drags files onto its window
  zlib1g-dev                         # the export tests' compressed fixtures
  pngcheck qpdf poppler-utils        # judges of the exports: PNG, PDF (qpdf, pdfinfo, pdftoppm)
  librsvg2-bin libxml2-utils         # SVG (rsvg-convert, xmllint), the frames' pictures
  libreoffice-impress python3-ezdxf  # presentations, DXF
  unzip                              # archives (unzip, zipinfo)
  openssl                            # the certificate of the offline worker's https tests
)

case $use in
  serve) packages=("${serve[@]}") ;;
  desktop) packages=("${serve[@]}" "${desktop[@]}") ;;
  all) packages=("${serve[@]}" "${desktop[@]}" "${tests[@]}") ;;
  *) echo "usage: scripts/setup.sh [serve|desktop|all]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# Node.js and npm for the page's build and tests: Debian's packages unless
# the machine already has them (some ship npm inside their nodejs package).
command -v node >/dev/null || missing+=(nodejs)
command -v npm >/dev/null || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# npm ci when node_modules is missing or older than the lock file. A
# node_modules that links to another checkout's is left alone: npm ci would
# empty that checkout's folder.
if [ ! -L node_modules ] && { [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; }; then
  echo "setup: npm ci"
  npm ci --no-audit --no-fund --loglevel=error
fi
