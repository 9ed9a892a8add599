#!/usr/bin/env bash
# Peak resident memory of the command-line converter on large inputs, measured with
# /usr/bin/time -v, against the goal of 4 x the text size + 150 MB. Prints figures only.
#
#   bench/memory.sh [BUILD_DIR] [TEXT_MB] [DOCX_TEXT_MB]
#
# Inputs (made here, removed afterwards): a TEXT_MB (default 200) text file of Chinese and
# Latin lines, converted to DOCX and PDF; a small DOCX whose one run expands to DOCX_TEXT_MB
# (default 500) of text, converted to TXT and PDF. Then image and page bombs, small files whose
# pixels would take gigabytes, against the same line with their file size as the input: a
# 100-megapixel grey PNG and an RGB one (just within the image limit; read scaled to the 10 Mpx
# one recognition gets), a 500-page TIFF of white A4 pages at 200 dpi, a 30000 x 30000 grey PNG
# and its 1-bit twin (refused from the header), a 200-inch (14,400-point) PDF page, a poster page
# of 250 x 500 inches through /UserUnit 10, and a 200-inch page holding one 1-bit 40000 x 40000
# image (pages are rendered at the largest resolution within the same 10 Mpx).
# A DOCX of a million short paragraphs goes to TXT and to PDF (text laid out).
# BOMBS_ONLY=1 skips the text and DOCX inputs. Each run's address space is capped at MEM_LIMIT_MB
# (default 8192), so that a build without the limits fails instead of taking the machine.
# Needs: the lanxu-docconv-cli target built, /usr/bin/time (Debian package "time"), zip, python3.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
text_mb=${2:-200}
docx_mb=${3:-500}
cli=$build/src/cli/lanxu-docconv-cli
[[ -x $cli ]] || { echo "missing: $cli (build the lanxu-docconv-cli target)" >&2; exit 1; }
for tool in /usr/bin/time zip python3; do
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
    (ulimit -v $((${MEM_LIMIT_MB:-8192} * 1024)) &&
        /usr/bin/time -v "$cli" "$@" --out "$out" > "$work/log" 2> "$work/time") || true
    end=$(date +%s.%N)
    local kb
    kb=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    local status
    status=$(grep -E '^完成' "$work/log" | tail -1 || true)
    # What the run said about the file itself (a refusal, a lowered resolution, a page failure).
    grep -E '^\[(错误|WARN|INFO)\]' "$work/log" | head -2 | sed 's/^/    /' > "$work/said" || true
    awk -v l="$label" -v kb="$kb" -v mb="$input_mb" -v s="$start" -v e="$end" -v st="$status" 'BEGIN {
        peak = kb / 1024; goal = 4 * mb + 150;
        printf "%-28s peak %7.0f MB  goal %6.0f MB  peak/goal %.2f  %5.1f s  %s\n",
               l, peak, goal, peak / goal, e - s, st }'
    cat "$work/said"
}

# The bombs, written with Python's zlib: PNG rows and PDF image streams of one colour compress
# about a thousandfold.
make_bombs() {
    python3 - "$work" <<'PY'
import struct, sys, zlib

work = sys.argv[1]

def png(path, width, height, bit_depth, colour_type=0):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    channels = 3 if colour_type == 2 else 1
    row = b"\0" + b"\xff" * ((width * channels * bit_depth + 7) // 8)
    z = zlib.compressobj(9)
    idat = b"".join(z.compress(row) for _ in range(height)) + z.flush()
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth, colour_type, 0, 0, 0)))
        f.write(chunk(b"IDAT", idat) + chunk(b"IEND", b""))

def pdf(path, page, content=b"q Q", image=None):
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R " + page + b" /Contents 4 0 R /Resources << "
               + (b"/XObject << /Im0 5 0 R >> " if image else b"") + b">> >>",
               b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content)]
    if image:
        objects.append(image)
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for i, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % i + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)

def tiff(path, pages, width, height):
    # 1-bit white pages, PackBits rows (a run of 128 then the rest), one strip each.
    row_bytes = (width + 7) // 8
    row = b""
    left = row_bytes
    while left > 0:
        n = min(128, left)
        row += bytes([(257 - n) % 256, 0]) if n > 1 else b"\0\0"
        left -= n
    strip = row * height
    out = bytearray(b"II*\0\0\0\0\0")
    previous_link = 4
    for _ in range(pages):
        strip_at = len(out)
        out += strip
        if len(out) % 2:
            out += b"\0"
        res_at = len(out)
        out += struct.pack("<IIII", 200, 1, 200, 1)
        ifd_at = len(out)
        struct.pack_into("<I", out, previous_link, ifd_at)
        entries = [(256, 4, 1, width), (257, 4, 1, height), (258, 3, 1, 1), (259, 3, 1, 32773),
                   (262, 3, 1, 0), (273, 4, 1, strip_at), (278, 4, 1, height),
                   (279, 4, 1, len(strip)), (282, 5, 1, res_at), (283, 5, 1, res_at + 8),
                   (296, 3, 1, 2)]
        out += struct.pack("<H", len(entries))
        for tag, kind, count, value in entries:
            out += struct.pack("<HHII", tag, kind, count, value)
        previous_link = len(out)
        out += b"\0\0\0\0"
    with open(path, "wb") as f:
        f.write(out)

png(f"{work}/grey10k.png", 10000, 10000, 8)
png(f"{work}/rgb10k.png", 10000, 10000, 8, 2)
tiff(f"{work}/pages500.tif", 500, 1654, 2339)
png(f"{work}/grey30k.png", 30000, 30000, 8)
png(f"{work}/bits30k.png", 30000, 30000, 1)
pdf(f"{work}/page200in.pdf", b"/MediaBox [0 0 14400 14400]")
pdf(f"{work}/userunit10.pdf", b"/MediaBox [0 0 1800 3600] /UserUnit 10")
side = 40000
z = zlib.compressobj(9)
bits = b"".join(z.compress(b"\0" * (side // 8)) for _ in range(side)) + z.flush()
pdf(f"{work}/bits_page.pdf", b"/MediaBox [0 0 14400 14400]", b"q 14400 0 0 14400 0 0 cm /Im0 Do Q",
    b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray "
    b"/BitsPerComponent 1 /Filter /FlateDecode /Length %d >>\nstream\n" % (side, side, len(bits))
    + bits + b"\nendstream")
PY
}

size_mb() {
    awk -v b="$(stat -c %s "$1")" 'BEGIN { printf "%.3f", b / 1048576 }'
}

if [[ ${BOMBS_ONLY:-0} != 1 ]]; then
    echo "text ${text_mb} MB, DOCX run ${docx_mb} MiB"
    measure "txt -> docx" "$text_mb" convert --to docx "$work/big.txt"
    measure "txt -> pdf" "$text_mb" convert --to pdf "$work/big.txt"
    measure "one-run docx -> txt" "$docx_mb" convert --to txt "$work/one_run.docx"
    measure "one-run docx -> pdf" "$docx_mb" convert --to pdf "$work/one_run.docx"
fi
rm -f "$work/big.txt" "$work/one_run.docx"

# A DOCX of a million short paragraphs.
if [[ ${BOMBS_ONLY:-0} != 1 ]]; then
    mkdir -p "$work/pkg/_rels" "$work/pkg/word"
    printf '%s' '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>' \
        > "$work/pkg/[Content_Types].xml"
    printf '%s' '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/></Relationships>' \
        > "$work/pkg/_rels/.rels"
    python3 - "$work/pkg/word/document.xml" <<'PY'
import sys
with open(sys.argv[1], "w", encoding="utf-8") as f:
    f.write('<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>')
    for i in range(1000000):
        f.write("<w:p><w:r><w:t>第%d段，一行短文字。</w:t></w:r></w:p>" % i)
    f.write("</w:body></w:document>")
PY
    (cd "$work/pkg" && zip -q -9 -r "$work/million.docx" '[Content_Types].xml' _rels word)
    rm -rf "$work/pkg"
    measure "million-paragraph docx -> txt" "$(size_mb "$work/million.docx")" \
        convert --to txt "$work/million.docx"
    measure "million-paragraph docx -> pdf" "$(size_mb "$work/million.docx")" \
        convert --to pdf --pdf-layout text "$work/million.docx"
    rm -f "$work/million.docx"
fi

make_bombs
echo "bombs (input: the file's size; peak: the CLI or its largest child, Tesseract included)"
measure "100 Mpx grey PNG ocr" "$(size_mb "$work/grey10k.png")" ocr --lang eng "$work/grey10k.png"
measure "100 Mpx RGB PNG ocr" "$(size_mb "$work/rgb10k.png")" ocr --lang eng "$work/rgb10k.png"
measure "100 Mpx RGB PNG -> pdf" "$(size_mb "$work/rgb10k.png")" \
    ocr --to pdf --lang eng "$work/rgb10k.png"
measure "500-page TIFF ocr" "$(size_mb "$work/pages500.tif")" ocr --lang eng "$work/pages500.tif"
measure "500-page TIFF -> pdf" "$(size_mb "$work/pages500.tif")" \
    ocr --to pdf --lang eng "$work/pages500.tif"
measure "30000^2 grey PNG ocr" "$(size_mb "$work/grey30k.png")" ocr --lang eng "$work/grey30k.png"
measure "30000^2 1-bit PNG ocr" "$(size_mb "$work/bits30k.png")" ocr --lang eng "$work/bits30k.png"
measure "200-inch page -> txt" "$(size_mb "$work/page200in.pdf")" \
    convert --to txt --lang eng "$work/page200in.pdf"
measure "/UserUnit 10 poster -> txt" "$(size_mb "$work/userunit10.pdf")" \
    convert --to txt --lang eng "$work/userunit10.pdf"
measure "1-bit 40000^2 page -> txt" "$(size_mb "$work/bits_page.pdf")" \
    convert --to txt --lang eng "$work/bits_page.pdf"
