#!/usr/bin/env bash
# Peak resident memory of the command-line converter on hostile DOCX files (compression bombs),
# measured with /usr/bin/time -v, beside the goal of 4 x the input file + 150 MB. A bomb the
# reader refuses should peak far below the goal; the log line says whether it was refused.
#
#   bench/memory_docx.sh [BUILD_DIR]
#
# Bombs (made here, removed afterwards; nothing large is kept):
#   tags      document.xml of 500 MiB of empty paragraphs (<w:p/>), about 1000:1
#   parts     a small document.xml; the same bomb in footnotes.xml, styles.xml and numbering.xml
#   text      200 MB of Chinese and Latin text in one paragraph per line, about 250:1
#   loose100  100 MiB of text with a random word every 400 bytes, about 55:1: past 64 MiB the
#             reader takes at most 50:1
#   loose60   the same at 60 MiB: below every bound, so it is read, and shows what the
#             largest such file costs
#   formatted 500 MiB of Word's usual paragraph and run properties around short texts, random
#             revision ids in each paragraph, about 20:1: under both bounds, read in pieces
#   chinese   about 100 MB of plain Chinese text (random characters, hardly packed): read in
#             pieces, the text itself the largest part of the memory
# Needs: the lanxu-docconv-cli target built, /usr/bin/time (Debian package "time"), zip, python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
cli=$build/src/cli/lanxu-docconv-cli
[[ -x $cli ]] || { echo "missing: $cli (build the lanxu-docconv-cli target)" >&2; exit 1; }
for tool in /usr/bin/time zip; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
w=http://schemas.openxmlformats.org/wordprocessingml/2006/main
rel=http://schemas.openxmlformats.org/officeDocument/2006/relationships

# package NAME: zips $work/pkg into $work/NAME.docx and empties the folder.
package() {
    mkdir -p "$work/pkg/_rels" "$work/pkg/word/_rels"
    cat > "$work/pkg/[Content_Types].xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>
XML
    echo "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"$rel/officeDocument\" Target=\"word/document.xml\"/></Relationships>" \
        > "$work/pkg/_rels/.rels"
    (cd "$work/pkg" && zip -q -9 -r "$work/$1.docx" .)
    rm -rf "$work/pkg"
}

# part ROOT FILE MIB UNIT: a part whose root holds UNIT repeated to MIB MiB.
part() {
    mkdir -p "$(dirname "$2")"
    {
        printf '<w:%s xmlns:w="%s"><w:body>' "$1" "$w"
        { yes "$4" | tr -d '\n' | head -c $(($3 * 1024 * 1024)); } || true  # yes ends by SIGPIPE
        printf '</w:body></w:%s>' "$1"
    } > "$2"
}

part document "$work/pkg/word/document.xml" 500 '<w:p/>'
package tags

mkdir -p "$work/pkg/word"
printf '<w:document xmlns:w="%s"><w:body><w:p><w:r><w:t>正文</w:t></w:r></w:p></w:body></w:document>' "$w" \
    > "$work/pkg/word/document.xml"
for kind in footnotes styles numbering; do
    part "$kind" "$work/pkg/word/$kind.xml" 500 '<w:p/>'
done
mkdir -p "$work/pkg/word/_rels"
echo "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"r1\" Type=\"$rel/footnotes\" Target=\"footnotes.xml\"/><Relationship Id=\"r2\" Type=\"$rel/styles\" Target=\"styles.xml\"/><Relationship Id=\"r3\" Type=\"$rel/numbering\" Target=\"numbering.xml\"/></Relationships>" \
    > "$work/pkg/word/_rels/document.xml.rels"
package parts

part document "$work/pkg/word/document.xml" 200 '<w:p><w:r><w:t>岚序文档转换 benchmark line with some Latin words, 数字 1234567890 和标点。</w:t></w:r></w:p>'
package text

# loose MIB: text with a random word every 400 bytes.
loose() {
    mkdir -p "$work/pkg/word"
    {
        printf '<w:document xmlns:w="%s"><w:body>' "$w"
        { od -An -tx4 -w4 -v /dev/urandom | head -n $(($1 * 1024 * 1024 / 440)) |
            awk -v pad="$(head -c 400 /dev/zero | tr '\0' 'a')" '{ printf "<w:p><w:r><w:t>%s%s</w:t></w:r></w:p>", pad, $1 }'; } || true
        printf '</w:body></w:document>'
    } > "$work/pkg/word/document.xml"
    package "loose$1"
}
loose 100
loose 60

# formatted MIB / chinese MB: made by python3 (the content is random, so it is not all alike).
mkdir -p "$work/pkg/word"
python3 - "$work/pkg/word/document.xml" 500 <<'PY'
import random, sys
random.seed(1)
w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
limit = int(sys.argv[2]) << 20
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write('<w:document xmlns:w="%s"><w:body>' % w)
    size, i = 0, 0
    while size < limit:
        p = ('<w:p w:rsidR="%08X" w:rsidRDefault="%08X" w:rsidP="%08X"><w:pPr><w:spacing '
             'w:after="0" w:line="240" w:lineRule="auto"/><w:jc w:val="both"/></w:pPr><w:r '
             'w:rsidRPr="%08X"><w:rPr><w:rFonts w:ascii="Times New Roman" w:eastAsia="宋体" '
             'w:hAnsi="Times New Roman"/><w:sz w:val="24"/></w:rPr><w:t>第%d段</w:t></w:r></w:p>'
             % (random.getrandbits(32), random.getrandbits(32), random.getrandbits(32),
                random.getrandbits(32), i))
        f.write(p)
        size += len(p.encode())
        i += 1
    f.write('</w:body></w:document>')
PY
package formatted
mkdir -p "$work/pkg/word"
python3 - "$work/pkg/word/document.xml" 100 <<'PY'
import random, sys
random.seed(2)
w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
limit = int(sys.argv[2]) * 1000000 * 3 // 2  # XML bytes for about that much packed
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write('<w:document xmlns:w="%s"><w:body>' % w)
    size = 0
    while size < limit:
        text = "".join(chr(random.randint(0x4E00, 0x9FA5)) for _ in range(200)) + "。"
        p = "<w:p><w:r><w:t>%s</w:t></w:r></w:p>" % text
        f.write(p)
        size += len(p.encode())
    f.write('</w:body></w:document>')
PY
package chinese

measure() {
    local name=$1 file=$work/$1.docx
    local out=$work/out
    rm -rf "$out"
    /usr/bin/time -v "$cli" convert --to txt "$file" --out "$out" > "$work/log" 2> "$work/time" || true
    local kb size unpacked said
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    size=$(stat -c %s "$file")
    unpacked=$(unzip -l "$file" | tail -1 | awk '{print $1}')
    said=$(grep -E '错误|OK' "$work/log" | head -1 || true)
    awk -v n="$name" -v kb="$kb" -v s="$size" -v u="$unpacked" -v said="$said" 'BEGIN {
        mb = s / 1048576; peak = kb / 1024; goal = 4 * mb + 150;
        printf "%-8s %6.2f MB file, %5.0f MiB unpacked  peak %7.0f MB  4x input + 150 MB = %5.0f MB  peak/goal %.2f\n         %s\n",
               n, mb, u / 1048576, peak, goal, peak / goal, said }'
}

for bomb in tags parts text loose100 loose60 formatted chinese; do
    measure "$bomb"
done
