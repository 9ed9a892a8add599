#!/usr/bin/env bash
# One OCR queue across the files of a document batch: ten one-page scans (the pages of
# bench/scan_pages.sh's scan, split by qpdf) to TXT with --jobs 3, against the same ten pages
# as one PDF through our program, against `xargs -P3` of the direct pipeline (pdftoppm +
# tesseract per file), and against --jobs 1. A, B, C, D interleaved for ROUNDS rounds; the
# medians count. Goals: ≤ 0.95× the xargs pipeline, and within 10 % of the one-PDF run.
# Usage: bench/ocr_batch.sh [build-dir]   (LANG_SPEC, DPI and ROUNDS may be set)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
lang=${LANG_SPEC:-chi_sim+eng}
dpi=${DPI:-200}
rounds=${ROUNDS:-5}
tessdata=${TESSDATA_PREFIX:-/usr/share/tesseract-ocr/5/tessdata}
export OMP_THREAD_LIMIT=1

cmake --build "$build" --target lanxu-docconv-cli >/dev/null
cli="$build/src/cli/lanxu-docconv-cli"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
source "$root/bench/scan_pages.sh"
make_scanned_pdf "$work/all.pdf" 10
mkdir -p "$work/scans"
qpdf --split-pages "$work/all.pdf" "$work/scans/scan-%d.pdf"

now() { date +%s.%N; }
direct() {  # one file, as the program reads it
  local base="$work/direct/$(basename "$1" .pdf)"
  pdftoppm -r "$dpi" -png -singlefile "$1" "$base"
  tesseract "$base.png" "$base" -l "$lang" --tessdata-dir "$tessdata" --dpi "$dpi" >/dev/null 2>&1
}
export -f direct
export work dpi lang tessdata
run() {  # variant: seconds
  local t0 out="$work/out"
  rm -rf "$out" "$work/direct"; mkdir -p "$work/direct"
  t0=$(now)
  case $1 in
    files3) "$cli" convert --to txt --lang "$lang" --dpi "$dpi" --jobs 3 --out "$out" "$work/scans" ;;
    files1) "$cli" convert --to txt --lang "$lang" --dpi "$dpi" --jobs 1 --out "$out" "$work/scans" ;;
    onepdf) "$cli" convert --to txt --lang "$lang" --dpi "$dpi" --jobs 3 --out "$out" "$work/all.pdf" ;;
    xargs3) ls "$work"/scans/*.pdf | xargs -P3 -I{} bash -c 'direct {}' ;;
  esac >/dev/null 2>&1
  awk -v a="$(now)" -v b="$t0" 'BEGIN { printf "%.3f", a - b }'
}
declare -A times
for ((round = 1; round <= rounds; round++)); do
  for v in files3 xargs3 onepdf files1; do times[$v]="${times[$v]:-} $(run "$v")"; done
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
f3=$(median "${times[files3]}"); x3=$(median "${times[xargs3]}")
op=$(median "${times[onepdf]}"); f1=$(median "${times[files1]}")
echo "10 one-page scans to TXT, $lang at $dpi DPI, medians of $rounds rounds ($(nproc --all) cores, load $(cut -d' ' -f1 /proc/loadavg))"
printf '  ours, 10 files, --jobs 3:     %6.2f s\n' "$f3"
printf '  xargs -P3 pdftoppm+tesseract: %6.2f s   ours / xargs    = %.2f× (goal ≤ 0.95)\n' "$x3" "$(awk -v a="$f3" -v b="$x3" 'BEGIN { print a / b }')"
printf '  ours, one 10-page PDF, -j 3:  %6.2f s   files / one PDF = %.2f× (goal ≤ 1.10)\n' "$op" "$(awk -v a="$f3" -v b="$op" 'BEGIN { print a / b }')"
printf '  ours, 10 files, --jobs 1:     %6.2f s   --jobs 3 / 1    = %.2f×\n' "$f1" "$(awk -v a="$f3" -v b="$f1" 'BEGIN { print a / b }')"
