#!/usr/bin/env bash
# Makes docs/screenshots/*.png from inside the program on Qt's offscreen platform (no display,
# no mouse): both tabs idle, the document tab during a real OCR batch, after it, and after a
# second batch stopped in the middle of the scan.
# Needs the build (bash scripts/build.sh), Tesseract with chi_sim and fonts-wqy-zenhei
# (bash scripts/install-deps.sh). Takes a minute or two: the batch really runs.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/screenshots}
BUILD_DIR=${BUILD_DIR:-build}
helper=$BUILD_DIR/tests/window_screenshots

missing=()
command -v tesseract >/dev/null || missing+=("tesseract (tesseract-ocr)")
command -v fc-list >/dev/null && fc-list :lang=zh | grep -qi 'wenquanyi\|wqy' ||
  missing+=("a Chinese font (fonts-wqy-zenhei)")
if [ ${#missing[@]} -gt 0 ]; then
  echo "screenshots: missing ${missing[*]}; run: bash scripts/install-deps.sh" >&2
  exit 1
fi
if [ ! -x "$helper" ]; then
  cmake --build "$BUILD_DIR" --target window_screenshots 2>/dev/null || {
    echo "screenshots: $helper not built; run: bash scripts/build.sh (tests on)" >&2
    exit 1
  }
fi

mkdir -p "$out"
QT_QPA_PLATFORM=offscreen timeout 900 "$helper" "$out"
echo "screenshots in $out"
