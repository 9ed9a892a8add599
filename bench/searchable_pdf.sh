#!/usr/bin/env bash
# Searchable PDF of a ten-page scan: lanxu-docconv-cli convert --to pdf against what a user would
# do by hand, pdftoppm + `tesseract ... pdf` per page and `qpdf --empty --pages` to join them,
# both with JOBS pages at once (xargs -P for the direct run). Prints seconds, the time ratio, and
# each output's size against the input PDF (the direct run re-encodes every page image; ours
# keeps the original pages and adds only the text layers).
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

in_size=$(stat -c %s "$work/scan.pdf")
direct_size=$(stat -c %s "$work/direct.pdf")
ours_size=$(stat -c %s "$work/ours/scan.pdf")
printf 'searchable PDF of a %d-page scan (%d DPI, %s, %d at once)\n' "$pages" "$dpi" "$lang" "$jobs"
printf '  %-44s %8.2f s\n' "pdftoppm + tesseract pdf + qpdf, directly" "$direct"
printf '  %-44s %8.2f s   time ratio %.2f\n' "lanxu-docconv-cli convert --to pdf" "$ours" \
  "$(echo "$ours / $direct" | bc -l)"
printf '  %-44s %8d bytes\n' "input PDF" "$in_size"
printf '  %-44s %8d bytes   %.2f x input\n' "direct output" "$direct_size" \
  "$(echo "$direct_size / $in_size" | bc -l)"
printf '  %-44s %8d bytes   %.2f x input\n' "our output" "$ours_size" \
  "$(echo "$ours_size / $in_size" | bc -l)"
words_direct=$(pdftotext "$work/direct.pdf" - | wc -w)
words_ours=$(pdftotext "$work/ours/scan.pdf" - | wc -w)
printf '  words found: direct %d, ours %d\n' "$words_direct" "$words_ours"
