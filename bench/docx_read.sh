#!/usr/bin/env bash
# Compares reading the text of a large DOCX with the program's reader and with
# `pandoc -t plain`, on the same file made by LibreOffice, and prints the ratio.
#
#   bench/docx_read.sh [BUILD_DIR] [PARAGRAPHS]
#
# Needs: the docx_read_bench target built (cmake --build BUILD_DIR --target docx_read_bench),
# soffice and pandoc.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
paragraphs=${2:-30000}
runs=3
bench=$build/bench/docx_read_bench

for tool in soffice pandoc; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[[ -x $bench ]] || { echo "missing: $bench (build the docx_read_bench target)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A flat ODF text of mixed Chinese and Latin paragraphs, some with a tab, a link or a span.
{
    cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:xlink="http://www.w3.org/1999/xlink" office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text"><office:body><office:text>
HEAD
    awk -v n="$paragraphs" 'BEGIN {
        for (i = 1; i <= n; i++) {
            if (i % 10 == 0) printf "<text:p>第%d段<text:tab/>with a <text:a xlink:type=\"simple\" xlink:href=\"https://example.org/%d\">link</text:a> 和更多的中文文字。</text:p>\n", i, i;
            else if (i % 7 == 0) printf "<text:p/>\n";
            else printf "<text:p>第%d段：The quick brown fox jumps over the lazy dog. 敏捷的棕色狐狸跳过了懒狗。</text:p>\n", i;
        }
    }'
    echo '</office:text></office:body></office:document>'
} > "$work/large.fodt"

soffice -env:UserInstallation="file://$work/profile" --headless --convert-to docx \
    --outdir "$work" "$work/large.fodt" >/dev/null 2>&1
docx=$work/large.docx
echo "file: $paragraphs paragraphs, $(stat -c %s "$docx") bytes (made by LibreOffice)"

read -r ours chars < <("$bench" "$docx" "$runs")
echo "lanxu read_docx_text: ${ours} ms (best of $runs, $chars characters)"

best=""
for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    pandoc -f docx -t plain --wrap=none "$docx" -o /dev/null
    ms=$(( ($(date +%s%N) - start) / 1000000 ))
    if [[ -z $best || $ms -lt $best ]]; then best=$ms; fi
done
echo "pandoc -t plain:      ${best} ms (best of $runs)"

awk -v a="$ours" -v b="$best" 'BEGIN {
    if (a < 1) a = 1;
    printf "ratio pandoc / lanxu: %.1fx\n", b / a
}'
