#!/bin/sh
# PDF to DOCX paragraphs on a generated set: LibreOffice renders COUNT flat ODF documents of
# known paragraphs (bench/pdf_paragraphs.py) to PDF; our reader and LibreOffice's own PDF import
# (`soffice --infilter=writer_pdf_import --convert-to docx`) turn them back into DOCX, and each
# is scored by paragraph-boundary precision, recall and F1. Then our conversion is timed against
# the former line-per-paragraph output (pdf_paragraphs_bench old), in one process each.
# "same text": documents whose characters (white space aside) equal the source's. In some
# justified lines that mix Chinese and Latin, LibreOffice leaves out the CJK punctuation it
# would hang past the margin, so a few PDFs lack a "，" or "。" of their source themselves.
# Usage: bench/pdf_paragraphs.sh [BUILD_DIR] [COUNT] [RUNS]   (build pdf_paragraphs_bench first)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-30}
runs=${3:-3}
bench=$build/bench/pdf_paragraphs_bench
[ -x "$bench" ] || { echo "missing $bench: cmake --build $build --target pdf_paragraphs_bench" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/ours" "$work/lo" "$work/old" "$work/profile"
python3 "$here/pdf_paragraphs.py" make "$work/src" "$count"
# Their own profile, so that a LibreOffice already running on the machine does not interfere.
lo="soffice -env:UserInstallation=file://$work/profile --headless"
$lo --convert-to pdf --outdir "$work/src" "$work"/src/*.fodt >/dev/null 2>&1
pages=0
for pdf in "$work"/src/*.pdf; do
    pages=$((pages + $(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')))
done
echo "input: $count PDFs, $pages pages (one and two columns; Chinese, English, mixed)"

"$bench" new 1 "$work/ours" "$work"/src/*.pdf >/dev/null
start=$(date +%s%N)
$lo --infilter=writer_pdf_import --convert-to docx --outdir "$work/lo" "$work"/src/*.pdf >/dev/null 2>&1
t_lo=$(( ($(date +%s%N) - start) / 1000000 ))

printf '%-34s %9s %7s %7s %11s\n' "paragraphs" "precision" "recall" "F1" "same text"
for tool in ours lo; do
    set -- $(python3 "$here/pdf_paragraphs.py" score "$work/src" "$work/$tool")
    name=$([ $tool = ours ] && echo "ours (layout reader)" || echo "LibreOffice writer_pdf_import")
    printf '%-34s %9s %7s %7s %11s\n' "$name" "$1" "$2" "$3" "$4"
done

t_new=$("$bench" new "$runs" "$work/ours" "$work"/src/*.pdf)
t_old=$("$bench" old "$runs" "$work/old" "$work"/src/*.pdf)
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }
echo
printf '%-34s %9s  %s\n' "time (best of $runs, all files)" "ms" "ratio"
printf '%-34s %9d\n' "old: one paragraph per line" "$t_old"
printf '%-34s %9d  %sx old (goal <= 1.2x)\n' "new: paragraphs and headings" "$t_new" "$(ratio "$t_new" "$t_old")"
printf '%-34s %9d  (one run, its own process)\n' "LibreOffice writer_pdf_import" "$t_lo"
