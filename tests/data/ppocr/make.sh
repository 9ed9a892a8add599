#!/usr/bin/env bash
# Remakes the PP-OCR test pages from prose.txt and table.txt (text written for these tests):
# LibreOffice lays them out (make.py writes the OpenDocument), Poppler rasterises them, ImageMagick
# degrades them as scanners and phones do. Needs soffice, pdftoppm, convert, /usr/bin/python3 and
# the Noto CJK fonts.
set -euo pipefail
cd "$(dirname "$0")"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
/usr/bin/python3 make.py prose.txt table.txt "$tmp"
(cd "$tmp" && soffice --headless --convert-to pdf page.fodt columns.fodt table.fodt >/dev/null 2>&1)
pdftoppm -r 300 -gray -png -singlefile "$tmp/page.pdf" clean300
pdftoppm -r 200 -gray -png -singlefile "$tmp/page.pdf" "$tmp/p200"
pdftoppm -r 200 -gray -png -singlefile "$tmp/columns.pdf" columns
pdftoppm -r 200 -gray -png -singlefile "$tmp/table.pdf" table
convert clean300.png -strip -quality 40 jpeg40.jpg
convert "$tmp/p200.png" -strip -background white -rotate 1.5 -gravity center -extent 1654x2339 skew.png
convert "$tmp/p200.png" -strip -rotate 180 upside_down.png
convert upside_down.png -strip -rotate 90 turned90.png  # lying on its side, landscape
# A phone's picture of the page: seen at an angle, lit unevenly, a little blurred, noisy, in
# colour, 72 dpi recorded in the file.
convert "$tmp/p200.png" -strip -resize 75% -virtual-pixel white \
  -distort Perspective '0,0 60,90  1240,0 1150,40  0,1754 30,1700  1240,1754 1200,1740' \
  \( -size 1240x1754 radial-gradient:white-gray55 \) -compose multiply -composite \
  -colorspace sRGB -fill '#f4e8c8' -colorize 12 -blur 0x0.8 -attenuate 0.35 +noise Gaussian \
  -density 72 -units PixelsPerInch -quality 80 phone.jpg
ls -l clean300.png jpeg40.jpg skew.png upside_down.png turned90.png phone.jpg columns.png table.png
