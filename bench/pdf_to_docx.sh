#!/bin/sh
# PDF to DOCX on a generated set: make_rich.py (tests/data/rich) writes COUNT Chinese documents at
# 115-200 % line spacing with bold and italic runs, half of them with a table (ruled or not) and
# a third with a JPEG picture; LibreOffice renders them to PDF. Ours (the page model and
# write_docx_document, in one process), LibreOffice's PDF import and calibre's ebook-convert
# turn them back into DOCX, each scored by bench/pdf_to_docx.py against the source. Then the
# text of a 936-page PDF: ours (the TXT route's reading) against `mutool draw -F txt` and
# pdftotext.
# calibre is for this bench only: `apt-get install calibre` (left out where it is missing).
# Usage: bench/pdf_to_docx.sh [BUILD_DIR] [COUNT] [RUNS]   (build pdf_docx_bench first)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-20}
runs=${3:-3}
bench=$build/bench/pdf_docx_bench
[ -x "$bench" ] || { echo "missing $bench: cmake --build $build --target pdf_docx_bench" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/src" "$work/ours" "$work/lo" "$work/calibre" "$work/profile"
convert -size 320x240 gradient:navy-gold -fill white -draw "circle 160,120 160,40" -quality 85 "$work/src/pic.jpg"
python3 "$here/../tests/data/rich/make_rich.py" "$work/src" "$count"
lo="soffice -env:UserInstallation=file://$work/profile --headless"
$lo --convert-to pdf --outdir "$work/src" "$work"/src/*.fodt >/dev/null 2>&1
pages=0
for pdf in "$work"/src/*.pdf; do
    pages=$((pages + $(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')))
done
echo "input: $count PDFs, $pages pages (Chinese, 115-200 % line spacing, tables, pictures)"

spp=$("$bench" docx "$work/ours" "$runs" "$work"/src/*.pdf)
start=$(date +%s%N)
$lo --infilter=writer_pdf_import --convert-to docx --outdir "$work/lo" "$work"/src/*.pdf >/dev/null 2>&1
t_lo=$(( ($(date +%s%N) - start) / 1000000 ))
t_cal=-
if command -v ebook-convert >/dev/null; then
    start=$(date +%s%N)
    for pdf in "$work"/src/*.pdf; do
        ebook-convert "$pdf" "$work/calibre/$(basename "$pdf" .pdf).docx" >/dev/null 2>&1 || true
    done
    t_cal=$(( ($(date +%s%N) - start) / 1000000 ))
fi

printf '%-30s %7s %11s %9s %7s %7s %12s\n' "" "para F1" "cell recall" "pictures" "bold" "italic" "s per page"
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.3f", a / b }'; }
row() {
    set -- "$1" "$2" $(python3 "$here/pdf_to_docx.py" "$work/src" "$work/$3")
    printf '%-30s %7s %11s %9s %7s %7s %12s\n' "$1" "$3" "$4" "$5" "$6" "$7" "$2"
}
row "ours" "$spp (goal <= 0.1)" ours
row "LibreOffice writer_pdf_import" "$(ratio "$t_lo" $((pages * 1000)))" lo
if [ "$t_cal" != - ]; then row "calibre ebook-convert" "$(ratio "$t_cal" $((pages * 1000)))" calibre
else echo "calibre ebook-convert: not installed (apt-get install calibre)"; fi

# 936 pages of text: a heading and six paragraphs a page, one page break between pages.
{
    sed -n '/^<?xml/,/<office:body>/p' "$work/src/bench_000.fodt" | sed '/<office:master-styles>/,/<\/office:master-styles>/d'
    para='The quick brown fox jumps over the lazy dog while the batch converter reads every page of the file. 批量转换程序逐页读取文件中的文字，并把结果写入文本文件。Numbers 0123456789 and punctuation, too.'
    p=1
    while [ $p -le 936 ]; do
        echo "<text:h text:outline-level=\"1\" text:style-name=\"PB\">Page $p 第 $p 页</text:h>"
        i=1
        while [ $i -le 6 ]; do echo "<text:p>$para $para</text:p>"; i=$((i + 1)); done
        p=$((p + 1))
    done
    echo ' </office:text></office:body></office:document>'
} | sed 's#</office:automatic-styles>#<style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style></office:automatic-styles>#' > "$work/text936.fodt"
$lo --convert-to pdf --outdir "$work" "$work/text936.fodt" >/dev/null 2>&1
big=$work/text936.pdf
echo
echo "text of $(pdfinfo "$big" | sed -n 's/^Pages: *//p') pages, best of $runs"
best() {
    b=
    i=0
    while [ $i -lt "$runs" ]; do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        t=$(( ($(date +%s%N) - start) / 1000000 ))
        if [ -z "$b" ] || [ "$t" -lt "$b" ]; then b=$t; fi
        i=$((i + 1))
    done
    echo "$b"
}
t_ours=$(awk -v s="$("$bench" txt "$runs" "$big")" 'BEGIN { printf "%d", s * 1000 }')
t_mutool=$(best mutool draw -F txt -o /dev/null "$big")
t_pdftotext=$(best pdftotext "$big" /dev/null)
printf '%-28s %7s  %s\n' "" "ms" "ours ÷ it"
printf '%-28s %7d\n' "ours (page model, in-process)" "$t_ours"
printf '%-28s %7d  %s (goal <= 1.3)\n' "mutool draw -F txt" "$t_mutool" "$(ratio "$t_ours" "$t_mutool")"
printf '%-28s %7d  %s\n' "pdftotext" "$t_pdftotext" "$(ratio "$t_ours" "$t_pdftotext")"

# Text of the corpus PDFs from the page model beside Poppler's layout reader (the text output
# before it): difflib's ratio per file. Tables differ on purpose: rows now, columns before.
echo
echo "text of tests/data/corpus/pdf: similarity to the layout reader's"
for pdf in "$here"/../tests/data/corpus/pdf/*.pdf; do
    "$bench" layout "$pdf" > "$work/a.txt" 2>/dev/null || continue
    "$bench" text "$pdf" > "$work/b.txt" 2>/dev/null || continue
    python3 -c 'import difflib,sys
a=open(sys.argv[1],encoding="utf-8").read(); b=open(sys.argv[2],encoding="utf-8").read()
r=difflib.SequenceMatcher(None,a,b,autojunk=False).ratio() if a or b else 1.0
print("  %.4f  %6d chars  %s" % (r, len(a), sys.argv[3]))' "$work/a.txt" "$work/b.txt" "$(basename "$pdf")"
done
