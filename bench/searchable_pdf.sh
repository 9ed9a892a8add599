#!/usr/bin/env bash
# Searchable PDF of a ten-page scan: lanxu-docconv-cli convert --to pdf against what a user would
# do by hand, pdftoppm + `tesseract ... pdf` per page and `qpdf --empty --pages` to join them,
# and against Debian's OCRmyPDF (`ocrmypdf --output-type pdf`), all with JOBS pages at once and
# one Tesseract thread each. Prints seconds, the time ratios, each output's size against the
# input PDF, and how many Chinese phrases of the pages Poppler finds in each output (Tesseract's
# own text layer, which OCRmyPDF uses too, puts a space after every Chinese word).
# Usage: bench/searchable_pdf.sh [build-dir]   (LANG_SPEC, DPI, JOBS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
lang=${LANG_SPEC:-chi_sim+eng}
dpi=${DPI:-200}
jobs=${JOBS:-2}
tessdata=${TESSDATA_PREFIX:-/usr/share/tesseract-ocr/5/tessdata}
pages=10
export OMP_THREAD_LIMIT=1

cmake --build "$build" --target lanxu-docconv-cli >/dev/null
cli="$build/src/cli/lanxu-docconv-cli"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

# The OCR benchmarks' grey "scans" at 200 DPI (5.5 x 4 inches, Chinese and Latin lines).
source "$root/bench/scan_pages.sh"
make_scanned_pdf "$work/scan.pdf" "$pages"

now() { date +%s.%N; }
page() {  # page number: rendered, then Tesseract's own PDF of it
  pdftoppm -r "$dpi" -f "$1" -l "$1" -png -singlefile "$work/scan.pdf" "$work/d$1"
  tesseract "$work/d$1.png" "$work/d$1" -l "$lang" --tessdata-dir "$tessdata" --dpi "$dpi" pdf \
    >/dev/null 2>&1
}
export -f page
export work dpi lang tessdata

t0=$(now)
seq 1 "$pages" | xargs -P "$jobs" -I{} bash -c 'page {}'
qpdf --empty --pages $(for ((i = 1; i <= pages; i++)); do echo "$work/d$i.pdf"; done) -- \
  "$work/direct.pdf"
direct=$(echo "$(now) - $t0" | bc)

t0=$(now)
"$cli" convert --to pdf --force-ocr --lang "$lang" --dpi "$dpi" --jobs "$jobs" \
  --out "$work/ours" "$work/scan.pdf" >/dev/null 2>&1
ours=$(echo "$(now) - $t0" | bc)

ocrmypdf_time=""
if command -v ocrmypdf >/dev/null; then
  t0=$(now)
  ocrmypdf --output-type pdf -l "$lang" --jobs "$jobs" --quiet "$work/scan.pdf" \
    "$work/ocrmypdf.pdf" >/dev/null 2>&1
  ocrmypdf_time=$(echo "$(now) - $t0" | bc)
fi

in_size=$(stat -c %s "$work/scan.pdf")
direct_size=$(stat -c %s "$work/direct.pdf")
ours_size=$(stat -c %s "$work/ours/scan.pdf")
printf 'searchable PDF of a %d-page scan (%d DPI, %s, %d at once)\n' "$pages" "$dpi" "$lang" "$jobs"
printf '  %-44s %8.2f s\n' "pdftoppm + tesseract pdf + qpdf, directly" "$direct"
if [ -n "$ocrmypdf_time" ]; then
  printf '  %-44s %8.2f s\n' "ocrmypdf --output-type pdf" "$ocrmypdf_time"
fi
printf '  %-44s %8.2f s   time ratio %.2f (to direct)\n' "lanxu-docconv-cli convert --to pdf" \
  "$ours" "$(echo "$ours / $direct" | bc -l)"
if [ -n "$ocrmypdf_time" ]; then
  printf '  %-44s %8s     time ratio %.2f (to ocrmypdf)\n' "" "" \
    "$(echo "$ours / $ocrmypdf_time" | bc -l)"
fi
printf '  %-44s %8d bytes\n' "input PDF" "$in_size"
printf '  %-44s %8d bytes   %.2f x input\n' "direct output" "$direct_size" \
  "$(echo "$direct_size / $in_size" | bc -l)"
printf '  %-44s %8d bytes   %.2f x input\n' "our output" "$ours_size" \
  "$(echo "$ours_size / $in_size" | bc -l)"
if [ -n "$ocrmypdf_time" ]; then
  ocrmypdf_size=$(stat -c %s "$work/ocrmypdf.pdf")
  printf '  %-44s %8d bytes   %.2f x input, size ratio %.2f (ours to ocrmypdf)\n' \
    "ocrmypdf output" "$ocrmypdf_size" "$(echo "$ocrmypdf_size / $in_size" | bc -l)" \
    "$(echo "$ours_size / $ocrmypdf_size" | bc -l)"
fi
words_direct=$(pdftotext "$work/direct.pdf" - | wc -w)
words_ours=$(pdftotext "$work/ours/scan.pdf" - | wc -w)
printf '  words found: direct %d, ours %d\n' "$words_direct" "$words_ours"

# Phrases every page holds once (bench/scan_pages.sh): how many pages Poppler finds each in.
phrases=(光学字符识别 速度测试 扫描文件 通常只有图像 没有文字层 每一页 都要先 再交给)
hits() { pdftotext "$1" - 2>/dev/null | { grep -o "$2" || true; } | wc -l; }
printf '  %-16s %8s %8s %9s\n' "phrase (x$pages)" ours direct ocrmypdf
total_ours=0 total_ocrmypdf=0
for p in "${phrases[@]}"; do
  o=$(hits "$work/ours/scan.pdf" "$p")
  d=$(hits "$work/direct.pdf" "$p")
  m=-
  [ -n "$ocrmypdf_time" ] && m=$(hits "$work/ocrmypdf.pdf" "$p")
  total_ours=$((total_ours + o))
  [ "$m" != - ] && total_ocrmypdf=$((total_ocrmypdf + m))
  printf '  %-16s %8s %8s %9s\n' "$p" "$o" "$d" "$m"
done
printf '  phrases found: ours %d/%d, ocrmypdf %s/%d\n' "$total_ours" $((pages * ${#phrases[@]})) \
  "$([ -n "$ocrmypdf_time" ] && echo "$total_ocrmypdf" || echo -)" $((pages * ${#phrases[@]}))
