#!/bin/sh
# Rebuilds the paragraph fixtures: make_fixtures.py writes each flat ODF document with its
# paragraphs beside it (NAME.paragraphs.txt), LibreOffice renders each to PDF.
# Needs python3 and LibreOffice.
set -eu
cd "$(dirname "$0")"
python3 make_fixtures.py
soffice --headless --convert-to pdf --outdir . chinese.fodt english.fodt mixed.fodt two_columns.fodt justified_columns.fodt >/dev/null
