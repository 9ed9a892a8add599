#!/usr/bin/env bash
# OCR side by side: an eight-page scanned PDF and a batch of eight images, each read four ways:
# pdftoppm + tesseract run directly one page after the other, the same as two pipelines at once
# (xargs -P2), and lanxu-docconv-cli with --jobs 1 and with its default (one per core, at most 8).
# Prints seconds and ratios to the direct sequential run. Tesseract runs with
# OMP_THREAD_LIMIT=1 everywhere, as the program runs it; images use --psm 1 as the program does
# when Tesseract has its orientation data.
# Usage: bench/ocr.sh [build-dir]   (LANG_SPEC, DPI and ROUNDS may be set in the environment)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
lang=${LANG_SPEC:-chi_sim+eng}
dpi=${DPI:-200}
rounds=${ROUNDS:-2}
tessdata=${TESSDATA_PREFIX:-/usr/share/tesseract-ocr/5/tessdata}
pages=8
export OMP_THREAD_LIMIT=1

cmake --build "$build" --target lanxu-docconv-cli >/dev/null
cli="$build/src/cli/lanxu-docconv-cli"
work=$(mktemp -d); trap 'rm -rf "$work"' EXIT
mkdir -p "$work/images"

psm=""
if tesseract --list-langs --tessdata-dir "$tessdata" 2>&1 | grep -qx osd; then psm=1; fi

source "$root/bench/scan_pages.sh"
make_scanned_pdf "$work/scan.pdf" "$pages" "$work/images"

now() { date +%s.%N; }
# One page or one image, as the program reads it.
page() {  # page number
  pdftoppm -r "$dpi" -f "$1" -l "$1" -png -singlefile "$work/scan.pdf" "$work/d$1"
  tesseract "$work/d$1.png" "$work/d$1" -l "$lang" --tessdata-dir "$tessdata" --dpi "$dpi" \
    >/dev/null 2>&1
}
image() {  # image number
  tesseract "$work/images/photo$1.png" "$work/i$1" -l "$lang" --tessdata-dir "$tessdata" \
    ${psm:+--psm "$psm"} >/dev/null 2>&1
}
export -f page image
export work dpi lang tessdata psm

timed() {  # command...
  local t0
  t0=$(now)
  "$@" >/dev/null 2>&1
  echo "$(now) - $t0" | bc
}
direct_seq() { local i; for ((i = 1; i <= pages; i++)); do "$1" "$i"; done; }
direct_p2() { seq 1 "$pages" | xargs -P2 -I{} bash -c "$1 {}"; }
ours() {  # kind [--jobs N]
  local out="$work/out"; rm -rf "$out"
  if [ "$1" = pdf ]; then
    TESSDATA_PREFIX="$tessdata" "$cli" convert --to txt --lang "$lang" --dpi "$dpi" --out "$out" \
      "${@:2}" "$work/scan.pdf"
  else
    TESSDATA_PREFIX="$tessdata" "$cli" ocr --lang "$lang" --out "$out" "${@:2}" "$work/images"
  fi
}

# Rounds interleave the variants so that a busy machine slows all of them alike; the fastest
# run of each counts.
declare -A best
variants=(pdf_seq pdf_p2 pdf_j1 pdf_default img_seq img_p2 img_j1 img_default)
for ((round = 1; round <= rounds; round++)); do
  for v in "${variants[@]}"; do
    case $v in
      pdf_seq) t=$(timed direct_seq page) ;;
      pdf_p2) t=$(timed direct_p2 page) ;;
      pdf_j1) t=$(timed ours pdf --jobs 1) ;;
      pdf_default) t=$(timed ours pdf) ;;
      img_seq) t=$(timed direct_seq image) ;;
      img_p2) t=$(timed direct_p2 image) ;;
      img_j1) t=$(timed ours img --jobs 1) ;;
      img_default) t=$(timed ours img) ;;
    esac
    if [ -z "${best[$v]:-}" ] || [ "$(echo "$t < ${best[$v]}" | bc)" = 1 ]; then best[$v]=$t; fi
  done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "$pages pages / $pages images, $dpi DPI, -l $lang, $(nproc --all) cores, load $(cut -d' ' -f1 /proc/loadavg); best of $rounds, seconds, ratio to direct sequential"
for kind in pdf img; do
  if [ $kind = pdf ]; then echo "scanned PDF:"; else echo "image batch${psm:+ (--psm $psm)}:"; fi
  seq_t=${best[${kind}_seq]}
  printf '  %-44s %8.2f\n' "pdftoppm + tesseract directly, one at a time" "$seq_t"
  printf '  %-44s %8.2f  %s\n' "the same, two pipelines at once (xargs -P2)" "${best[${kind}_p2]}" "$(ratio "${best[${kind}_p2]}" "$seq_t")"
  printf '  %-44s %8.2f  %s\n' "lanxu-docconv-cli --jobs 1" "${best[${kind}_j1]}" "$(ratio "${best[${kind}_j1]}" "$seq_t")"
  printf '  %-44s %8.2f  %s\n' "lanxu-docconv-cli (default jobs)" "${best[${kind}_default]}" "$(ratio "${best[${kind}_default]}" "$seq_t")"
done
