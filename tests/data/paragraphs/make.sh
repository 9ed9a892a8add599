#!/bin/sh
# Rebuilds the paragraph fixtures: make_fixtures.py writes each flat ODF document with its
# paragraphs beside it (NAME.paragraphs.txt), LibreOffice renders each to PDF.
# Needs python3, LibreOffice, poppler-utils and ImageMagick.
set -eu
cd "$(dirname "$0")"
python3 make_fixtures.py
soffice --headless --convert-to pdf --outdir . chinese.fodt english.fodt mixed.fodt two_columns.fodt justified_columns.fodt >/dev/null

# A scan of english.pdf for the OCR paragraphs: 200 dpi, one bit, margins trimmed.
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
pdftoppm -r 200 -mono -singlefile english.pdf "$T/scan"
convert "$T/scan.pbm" -trim +repage -bordercolor white -border 20 -strip PNG8:english_scan.png
