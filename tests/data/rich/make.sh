#!/bin/sh
# Rebuilds the PDF → Word fixtures: ImageMagick draws the two pictures, make_rich.py writes each
# flat ODF document with NAME.truth.json beside it, LibreOffice renders each to PDF.
# Needs python3, ImageMagick and LibreOffice.
set -eu
cd "$(dirname "$0")"
convert -size 320x240 gradient:navy-gold -fill white -draw "circle 160,120 160,40" -quality 85 pic.jpg
convert -size 200x200 xc:white -fill tomato -draw "rectangle 30,30 170,170" -fill teal -draw "circle 100,100 100,60" pic.png
python3 make_rich.py .
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
soffice -env:UserInstallation=file://$T --headless --convert-to pdf --outdir . \
    spacing_zh.fodt spacing_en.fodt tables.fodt pictures.fodt runs.fodt running.fodt columns.fodt lists.fodt small_table.fodt letters.fodt >/dev/null
