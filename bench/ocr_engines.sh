#!/usr/bin/env bash
# Chinese OCR side by side: COUNT pages (default 20) laid out by LibreOffice from the test prose
# (its sentences in another order on each page, three fonts and sizes), each in five forms: a
# clean 300-dpi scan, 200 dpi, JPEG quality 40, skewed 1.5 degrees, and a phone photo
# (perspective, light falloff, blur, noise, colour, 72 dpi in the file). Each image is read by
# the program with PaddleOCR (--engine paddle), by the program with Tesseract (--engine
# tesseract, our Tesseract path) and by Tesseract run directly (chi_sim+eng, --psm 1), all one
# thread and one image at a time. Prints character accuracy (white space removed) and seconds an
# image for each, side by side.
# Usage: bench/ocr_engines.sh [build-dir] [COUNT]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
count=${2:-20}
export OMP_THREAD_LIMIT=1
cmake --build "$build" --target lanxu-docconv-cli >/dev/null
cli="$build/src/cli/lanxu-docconv-cli"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/img" "$work/read"

/usr/bin/python3 "$root/bench/ocr_engines.py" pages "$root/tests/data/ppocr/prose.txt" "$work/src" "$count"
(cd "$work/src" && soffice --headless --convert-to pdf ./*.fodt >/dev/null 2>&1)
for pdf in "$work"/src/page*.pdf; do
  b=$(basename "$pdf" .pdf)
  pdftoppm -r 300 -gray -png -singlefile "$pdf" "$work/img/${b}_clean300"
  pdftoppm -r 200 -gray -png -singlefile "$pdf" "$work/img/${b}_dpi200"
  convert "$work/img/${b}_clean300.png" -strip -quality 40 "$work/img/${b}_jpeg40.jpg"
  convert "$work/img/${b}_dpi200.png" -strip -background white -rotate 1.5 -gravity center \
    -extent 1654x2339 "$work/img/${b}_skew.png"
  convert "$work/img/${b}_dpi200.png" -strip -resize 75% -virtual-pixel white \
    -distort Perspective '0,0 60,90  1240,0 1150,40  0,1754 30,1700  1240,1754 1200,1740' \
    \( -size 1240x1754 radial-gradient:white-gray55 \) -compose multiply -composite \
    -colorspace sRGB -fill '#f4e8c8' -colorize 12 -blur 0x0.8 -attenuate 0.35 +noise Gaussian \
    -density 72 -units PixelsPerInch -quality 80 "$work/img/${b}_phone.jpg"
done
images=$(ls "$work/img" | wc -l)
echo "$images images ($count pages x 5 forms)"

now() { date +%s.%N; }
declare -A seconds
run_cli() {  # engine
  local engine=$1 start
  mkdir -p "$work/read/$engine"
  start=$(now)
  "$cli" ocr --engine "$engine" --jobs 1 --out "$work/read/$engine" "$work"/img/* >/dev/null 2>&1
  seconds[$engine]=$(echo "$(now) - $start" | bc -l)
}
run_direct() {
  local start f
  mkdir -p "$work/read/direct"
  start=$(now)
  for f in "$work"/img/*; do
    tesseract "$f" - -l chi_sim+eng --psm 1 2>/dev/null > "$work/read/direct/$(basename "${f%.*}").txt"
  done
  seconds[direct]=$(echo "$(now) - $start" | bc -l)
}
run_cli paddle
run_cli tesseract
run_direct

declare -A acc
for e in paddle tesseract direct; do
  while read -r form value _; do acc[$e,$form]=$value; done \
    < <(/usr/bin/python3 "$root/bench/ocr_engines.py" score "$work/src" "$work/read/$e")
done
printf '\n%-10s %12s %12s %12s\n' form PaddleOCR "ours+Tess" Tesseract
for form in clean300 dpi200 jpeg40 skew phone; do
  printf '%-10s %12s %12s %12s\n' "$form" "${acc[paddle,$form]:-?}" "${acc[tesseract,$form]:-?}" "${acc[direct,$form]:-?}"
done
printf '%-10s %12.2f %12.2f %12.2f\n' "s/image" "$(echo "${seconds[paddle]} / $images" | bc -l)" \
  "$(echo "${seconds[tesseract]} / $images" | bc -l)" "$(echo "${seconds[direct]} / $images" | bc -l)"
