#!/bin/sh
# Times both PDF text extractors against pdftotext and `mutool draw -F txt` on one 100-page
# PDF (Chinese and English text, made by LibreOffice) and prints the ratios.
# Usage: bench/pdf_text.sh [BUILD_DIR] [RUNS]     (build the target pdf_text_bench first)
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
runs=${2:-5}
bench=$build/bench/pdf_text_bench
[ -x "$bench" ] || { echo "missing $bench: cmake --build $build --target pdf_text_bench" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 100 pages, each a heading and a few paragraphs of mixed text, one page break between pages.
{
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="WenQuanYi Zen Hei" svg:font-family="'WenQuanYi Zen Hei'"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name="WenQuanYi Zen Hei" style:font-name-asian="WenQuanYi Zen Hei"
    fo:font-size="10pt" style:font-size-asian="10pt"/>
  </style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="PB" style:family="paragraph"><style:paragraph-properties fo:break-before="page"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
HEAD
    para='The quick brown fox jumps over the lazy dog while the batch converter reads every page of the file. 批量转换程序逐页读取文件中的文字，并把结果写入文本文件。Numbers 0123456789 and punctuation, too.'
    page=1
    while [ $page -le 100 ]; do
        if [ $page -eq 1 ]; then echo "<text:p>Page $page 第 $page 页</text:p>"
        else echo "<text:p text:style-name=\"PB\">Page $page 第 $page 页</text:p>"; fi
        i=1
        while [ $i -le 6 ]; do echo "<text:p>$para $para</text:p>"; i=$((i + 1)); done
        page=$((page + 1))
    done
    echo ' </office:text></office:body>'
    echo '</office:document>'
} > "$work/bench100.fodt"
soffice --headless --convert-to pdf --outdir "$work" "$work/bench100.fodt" >/dev/null 2>&1
pdf=$work/bench100.pdf
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
echo "input: $pages pages, $(wc -c < "$pdf") bytes; $runs runs each"

# Mean wall time of one run in milliseconds.
ms_per_run() {
    start=$(date +%s%N)
    i=0
    while [ $i -lt "$runs" ]; do "$@" > /dev/null 2>&1; i=$((i + 1)); done
    end=$(date +%s%N)
    echo $(( (end - start) / runs / 1000000 ))
}

# One warm-up run of each, so that all read the file from the page cache.
for mode in layout mupdf; do "$bench" $mode "$pdf" > /dev/null; done
pdftotext "$pdf" - > /dev/null 2>&1
mutool draw -q -F txt -o - "$pdf" > /dev/null 2>&1

t_pdftotext=$(ms_per_run pdftotext "$pdf" -)
t_mutool=$(ms_per_run mutool draw -q -F txt -o - "$pdf")
t_layout=$(ms_per_run "$bench" layout "$pdf")
t_mupdf=$(ms_per_run "$bench" mupdf "$pdf")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }
printf '%-28s %8s  %s\n' "program" "ms/run" "ratio"
printf '%-28s %8d\n' "pdftotext" "$t_pdftotext"
printf '%-28s %8d\n' "mutool draw -F txt" "$t_mutool"
printf '%-28s %8d  %sx pdftotext\n' "read_pdf_pages_by_layout" "$t_layout" "$(ratio "$t_layout" "$t_pdftotext")"
printf '%-28s %8d  %sx mutool, %sx pdftotext\n' "extract_pdf_text_by_mupdf" "$t_mupdf" \
    "$(ratio "$t_mupdf" "$t_mutool")" "$(ratio "$t_mupdf" "$t_pdftotext")"
