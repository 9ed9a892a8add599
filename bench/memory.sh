#!/usr/bin/env bash
# Peak resident memory of the command-line converter on large inputs, measured with
# /usr/bin/time -v, against the goal of 4 x the text size + 150 MB. Prints figures only.
#
#   bench/memory.sh [BUILD_DIR] [TEXT_MB] [DOCX_TEXT_MB]
#
# Inputs (made here, removed afterwards): a TEXT_MB (default 200) text file of Chinese and
# Latin lines, converted to DOCX and PDF; a small DOCX whose one run expands to DOCX_TEXT_MB
# (default 500) of text, converted to TXT and PDF.
# Needs: the lanxu-docconv-cli target built, /usr/bin/time (Debian package "time"), zip.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
text_mb=${2:-200}
docx_mb=${3:-500}
cli=$build/src/cli/lanxu-docconv-cli
[[ -x $cli ]] || { echo "missing: $cli (build the lanxu-docconv-cli target)" >&2; exit 1; }
for tool in /usr/bin/time zip; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Text: lines of about 100 bytes, repeated to the size.
line='岚序文档转换 benchmark line with some Latin words, 数字 1234567890 和标点。'
{ yes "$line" || true; } | head -c $((text_mb * 1024 * 1024)) > "$work/big.txt"

# DOCX: one paragraph with one run of docx_mb MiB ('a' deflates to almost nothing).
mkdir -p "$work/pkg/_rels" "$work/pkg/word"
cat > "$work/pkg/[Content_Types].xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>
XML
cat > "$work/pkg/_rels/.rels" <<'XML'
<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>
XML
{
    printf '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body><w:p><w:r><w:t>'
    head -c $((docx_mb * 1024 * 1024)) /dev/zero | tr '\0' 'a'
    printf '</w:t></w:r></w:p></w:body></w:document>'
} > "$work/pkg/word/document.xml"
(cd "$work/pkg" && zip -q -9 -r "$work/one_run.docx" '[Content_Types].xml' _rels word)
rm -rf "$work/pkg"

measure() {
    local label=$1 input_mb=$2
    shift 2
    local out=$work/out
    rm -rf "$out"
    local start end
    start=$(date +%s.%N)
    /usr/bin/time -v "$cli" "$@" --out "$out" > "$work/log" 2> "$work/time" || true
    end=$(date +%s.%N)
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    local status
    status=$(grep -E '^完成' "$work/log" | tail -1 || true)
    awk -v l="$label" -v kb="$kb" -v mb="$input_mb" -v s="$start" -v e="$end" -v st="$status" 'BEGIN {
        peak = kb / 1024; goal = 4 * mb + 150;
        printf "%-28s peak %7.0f MB  goal %6.0f MB  peak/goal %.2f  %5.1f s  %s\n",
               l, peak, goal, peak / goal, e - s, st }'
}

echo "text ${text_mb} MB, DOCX run ${docx_mb} MiB"
measure "txt -> docx" "$text_mb" convert --to docx "$work/big.txt"
measure "txt -> pdf" "$text_mb" convert --to pdf "$work/big.txt"
measure "one-run docx -> txt" "$docx_mb" convert --to txt "$work/one_run.docx"
measure "one-run docx -> pdf" "$docx_mb" convert --to pdf "$work/one_run.docx"
