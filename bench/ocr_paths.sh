#!/usr/bin/env bash
# OCR of a five-page scanned PDF: the program's two page paths against the limit, pdftoppm and
# tesseract run directly on the same pages, and the effect of OMP_THREAD_LIMIT=1 on Tesseract.
# Needs the build folder with the lx_bench_ocr target (add_subdirectory(bench) at the top).
# Usage: bench/ocr_paths.sh [build-dir]   (LANG_SPEC and DPI may be set in the environment)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
lang=${LANG_SPEC:-chi_sim+eng}
dpi=${DPI:-200}
tessdata=${TESSDATA_PREFIX:-/usr/share/tesseract-ocr/5/tessdata}

cmake --build "$build" --target lx_bench_ocr >/dev/null
bench="$build/bench/lx_bench_ocr"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT

source "$root/bench/scan_pages.sh"
make_scanned_pdf "$work/scan5.pdf" 5
pdf="$work/scan5.pdf"

now() { date +%s.%N; }

# The limit: one pdftoppm and one tesseract per page, as the Poppler path does them, in
# Tesseract's default page mode; $psm adds the program's "--psm 1" (orientation detection).
direct() {
  local t0 p
  t0=$(now)
  for p in 1 2 3 4 5; do
    pdftoppm -r "$dpi" -f "$p" -l "$p" -png -singlefile "$pdf" "$work/d$p"
    tesseract "$work/d$p.png" "$work/d$p" -l "$lang" --tessdata-dir "$tessdata" --dpi "$dpi" \
      ${psm:+--psm "$psm"} >/dev/null 2>&1
  done
  echo "$(now) - $t0" | bc
}

run_direct() {  # OMP_THREAD_LIMIT value, or "" for OpenMP's default; page mode or ""
  if [ -n "$1" ]; then export OMP_THREAD_LIMIT=$1; else unset OMP_THREAD_LIMIT; fi
  psm=${2:-} direct
}
run_program() {  # OMP_THREAD_LIMIT value or "", path
  if [ -n "$1" ]; then export OMP_THREAD_LIMIT=$1; else unset OMP_THREAD_LIMIT; fi
  TESSDATA_PREFIX="$tessdata" "$bench" "$2" "$pdf" "$lang" "$dpi" | awk '{print $1}'
}

# Rounds interleave the variants so that a busy machine slows all of them alike; the fastest
# run of each counts.
declare -A best
variants=(direct_one direct_psm1 direct_omp mupdf poppler mupdf_omp)
for round in 1 2 3; do
  for v in "${variants[@]}"; do
    case $v in
      direct_one) t=$(run_direct 1) ;;
      direct_psm1) t=$(run_direct 1 1) ;;
      direct_omp) t=$(run_direct "") ;;
      mupdf) t=$(run_program "" mupdf) ;;
      poppler) t=$(run_program "" poppler) ;;
      mupdf_omp) t=$(run_program 1024 mupdf) ;;
    esac
    if [ -z "${best[$v]:-}" ] || [ "$(echo "$t < ${best[$v]}" | bc)" = 1 ]; then best[$v]=$t; fi
  done
done
direct_one=${best[direct_one]} direct_psm1=${best[direct_psm1]} direct_omp=${best[direct_omp]}
mupdf=${best[mupdf]} poppler=${best[poppler]} mupdf_omp=${best[mupdf_omp]}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "five scanned pages, $dpi DPI, -l $lang, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg); best of 3, seconds"
printf '%-50s %8.2f\n' "pdftoppm + tesseract directly (OMP_THREAD_LIMIT=1)" "$direct_one"
printf '%-50s %8.2f  ratio %s\n' "ocr_pdf_pages_by_mupdf" "$mupdf" "$(ratio "$mupdf" "$direct_one")"
printf '%-50s %8.2f  ratio %s\n' "ocr_pdf_pages_by_poppler" "$poppler" "$(ratio "$poppler" "$direct_one")"
echo "the same pages with orientation detection (--psm 1, which the program uses for single images only):"
printf '%-50s %8.2f  ratio %s\n' "  pdftoppm + tesseract --psm 1 directly" "$direct_psm1" "$(ratio "$direct_psm1" "$direct_one")"
printf '%-50s %8.2f  ratio %s\n' "  ocr_pdf_pages_by_mupdf against it" "$mupdf" "$(ratio "$mupdf" "$direct_psm1")"
echo "effect of OMP_THREAD_LIMIT=1 (time with OpenMP's default threads / time with 1):"
printf '%-50s %8.2f  ratio %s\n' "  pdftoppm + tesseract directly, default" "$direct_omp" "$(ratio "$direct_omp" "$direct_one")"
printf '%-50s %8.2f  ratio %s\n' "  ocr_pdf_pages_by_mupdf, user's OMP_THREAD_LIMIT=1024" "$mupdf_omp" "$(ratio "$mupdf_omp" "$mupdf")"
