#!/usr/bin/env bash
# Remakes the OCR fixtures in this folder with ImageMagick and qpdf.
# Text images are rendered with the WenQuanYi Zen Hei font (fonts-wqy-zenhei).
set -euo pipefail
cd "$(dirname "$0")"
FONT=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT

# Chinese and English on one image, for chi_sim+eng.
convert -size 560x130 xc:white -font "$FONT" -fill black -pointsize 34 \
  -annotate +20+50 '光学字符识别测试' -annotate +20+105 'Hello OCR World' \
  -strip PNG24:zh_en.png

# One English line in the five file formats.
convert -size 260x60 xc:white -font "$FONT" -fill black -pointsize 30 \
  -annotate +12+42 'OCR TEST 42' -strip "$T/base.png"
convert "$T/base.png" -strip PNG24:format.png
convert "$T/base.png" -strip -quality 92 format.jpg
convert "$T/base.png" -strip -type TrueColor BMP3:format.bmp
convert "$T/base.png" -strip -compress lzw format.tif
convert "$T/base.png" -strip -quality 90 format.webp

# The same line in other pixel modes.
convert "$T/base.png" -strip -type Grayscale -depth 8 PNG8:"$T/g.png"
convert "$T/base.png" -strip -colorspace Gray -depth 8 -define png:color-type=0 mode_l.png
convert "$T/base.png" -strip -fuzz 10% -transparent white PNG32:mode_rgba.png
convert "$T/base.png" -strip -colors 16 PNG8:mode_p.png
convert "$T/base.png" -strip -monochrome mode_1.png
convert "$T/base.png" -strip -colorspace Gray -depth 16 mode_16.tif
convert "$T/base.png" -strip -colorspace CMYK -quality 92 mode_cmyk.jpg

# Scanned PDFs: grey JPEG page images at 100 DPI (SCAN_DPI) wrapped in a bare PDF by hand (below), which
# qpdf then rewrites into a proper file with a cross-reference table. ImageMagick's PDF writer
# is disabled by Debian's security policy, and this is how scanners store pages anyway.
make_scanned_pdf() {  # out.pdf page1.jpg page2.jpg ...
  local out=$1; shift
  local raw="$T/raw.pdf" n=$# kids="" obj i=0
  printf '%%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n' > "$raw"
  for ((i = 0; i < n; i++)); do kids="$kids $((3 + 3 * i)) 0 R"; done
  printf '2 0 obj << /Type /Pages /Kids [%s ] /Count %d >> endobj\n' "$kids" "$n" >> "$raw"
  obj=3
  for img in "$@"; do
    read -r w h < <(identify -format '%w %h\n' "$img")
    local pw=$((w * 72 / ${SCAN_DPI:-100})) ph=$((h * 72 / ${SCAN_DPI:-100}))
    local content="q $pw 0 0 $ph 0 0 cm /Im0 Do Q"
    printf '%d 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents %d 0 R /Resources << /XObject << /Im0 %d 0 R >> >> >> endobj\n' \
      "$obj" "$pw" "$ph" $((obj + 1)) $((obj + 2)) >> "$raw"
    printf '%d 0 obj << /Length %d >> stream\n%s\nendstream endobj\n' $((obj + 1)) "${#content}" "$content" >> "$raw"
    printf '%d 0 obj << /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length %d >> stream\n' \
      $((obj + 2)) "$w" "$h" "$(stat -c %s "$img")" >> "$raw"
    cat "$img" >> "$raw"
    printf '\nendstream endobj\n' >> "$raw"
    obj=$((obj + 3))
  done
  printf 'trailer << /Root 1 0 R /Size %d >>\n%%%%EOF\n' "$obj" >> "$raw"
  qpdf --deterministic-id --warning-exit-0 "$raw" "$out" 2>/dev/null  # warns of the missing table it rebuilds
}

# Three pages (6 x 2 inches) with a blank middle page, and one tiny page (1 x 0.5 inch).
line_page() {  # out.jpg width height pointsize x y text
  convert -size "$2x$3" xc:white -font "$FONT" -fill black -pointsize "$4" \
    -annotate "+$5+$6" "$7" -colorspace Gray -strip -quality 90 "$1"
}
line_page "$T/p1.jpg" 600 200 40 30 120 'FIRST PAGE ALPHA'
convert -size 600x200 xc:white -colorspace Gray -strip -quality 90 "$T/p2.jpg"
line_page "$T/p3.jpg" 600 200 40 30 120 'THIRD PAGE GAMMA'
make_scanned_pdf scan3.pdf "$T/p1.jpg" "$T/p2.jpg" "$T/p3.jpg"
line_page "$T/tiny.jpg" 100 50 30 10 38 'A1'
make_scanned_pdf tiny.pdf "$T/tiny.jpg"
# Five pages with one word each, for pages recognised side by side.
for w in ONE TWO THREE FOUR FIVE; do line_page "$T/five_$w.jpg" 600 200 40 30 120 "PAGE $w"; done
make_scanned_pdf scan5.pdf "$T"/five_{ONE,TWO,THREE,FOUR,FIVE}.jpg

# Two scanned pages whose images lie turned (upside down, and a quarter to the left), with
# enough text for Tesseract's orientation detection.
for r in 180 270; do
  convert -size 1100x500 xc:white -font "$FONT" -fill black -pointsize 30 \
    -annotate +60+100 'The quick brown fox jumps over the lazy dog.' \
    -annotate +60+200 'Scanned pages are not always upright.' \
    -annotate +60+300 'Orientation detection turns them back.' \
    -annotate +60+400 "This page was turned by $r degrees." \
    -rotate "$r" -colorspace Gray -strip -quality 90 "$T/turned_$r.jpg"
done
make_scanned_pdf turned_pages.pdf "$T/turned_180.jpg" "$T/turned_270.jpg"

# A PDF without pages.
qpdf --deterministic-id --empty no_pages.pdf

# Turned pages: the Chinese and English image turned a quarter and three quarters.
convert zh_en.png -rotate 90 -strip PNG24:turned_90.png
convert zh_en.png -rotate 270 -strip PNG24:turned_270.png

# A JPEG stored on its side whose EXIF orientation (6) says to turn it a quarter clockwise for
# display, as cameras write them: an APP1 block holding one IFD entry, Orientation = 6, put in
# front of the JPEG's own segments.
convert "$T/base.png" -rotate 270 -strip -quality 92 "$T/side.jpg"
{
  printf '\377\330\377\341\000\042Exif\000\000II*\000\010\000\000\000'
  printf '\001\000\022\001\003\000\001\000\000\000\006\000\000\000\000\000\000\000'
  tail -c +3 "$T/side.jpg"
} > exif_rotated.jpg

# A three-page TIFF, one line a page.
for t in 'PAGE ONE 11' 'PAGE TWO 22' 'PAGE THREE 33'; do
  convert -size 300x60 xc:white -font "$FONT" -fill black -pointsize 30 -annotate +12+42 "$t" \
    -strip "$T/page-${t##* }.png"
done
convert "$T/page-11.png" "$T/page-22.png" "$T/page-33.png" -compress lzw pages3.tif

# The same line with a resolution tag of 300 dpi (a pHYs chunk), and a page with no text.
convert "$T/base.png" -units PixelsPerInch -density 300 -define png:exclude-chunks=date,time \
  PNG24:dpi300.png
convert -size 200x80 xc:white -strip PNG24:blank.png

# Scanned pages shown through /Rotate, with boxes away from the origin: each picture is stored
# turned back by the page's rotation, so that a viewer shows it upright. Page 1: /Rotate 90 and
# the media box at (100, 50); page 2: /Rotate 180 at (-30, 20); page 3: /Rotate 270 with a crop
# box 6 points inside its media box. The lines: "FIRST PAGE ALPHA", "PAGE TWO", "THIRD PAGE GAMMA".
make_turned_pdf() {  # out.pdf page1.jpg page2.jpg page3.jpg
  local out=$1 raw="$T/raw.pdf" obj=3 i=0
  local rotations=(90 180 270) origins=("100 50" "-30 20" "0 0")
  printf '%%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n' > "$raw"
  printf '2 0 obj << /Type /Pages /Kids [ 3 0 R 6 0 R 9 0 R ] /Count 3 >> endobj\n' >> "$raw"
  for img in "$2" "$3" "$4"; do
    local r=${rotations[$i]} x y w h
    read -r x y <<< "${origins[$i]}"
    convert "$img" -rotate "-$r" -colorspace Gray -strip -quality 90 "$T/turned.jpg"
    read -r w h < <(identify -format '%w %h\n' "$T/turned.jpg")
    local pw=$((w * 72 / 100)) ph=$((h * 72 / 100)) crop=""
    [ "$r" = 270 ] && crop="/CropBox [$((x + 6)) $((y + 6)) $((x + pw - 6)) $((y + ph - 6))]"
    local content="q $pw 0 0 $ph $x $y cm /Im0 Do Q"
    printf '%d 0 obj << /Type /Page /Parent 2 0 R /Rotate %d /MediaBox [%d %d %d %d] %s /Contents %d 0 R /Resources << /XObject << /Im0 %d 0 R >> >> >> endobj\n' \
      "$obj" "$r" "$x" "$y" $((x + pw)) $((y + ph)) "$crop" $((obj + 1)) $((obj + 2)) >> "$raw"
    printf '%d 0 obj << /Length %d >> stream\n%s\nendstream endobj\n' $((obj + 1)) "${#content}" "$content" >> "$raw"
    printf '%d 0 obj << /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length %d >> stream\n' \
      $((obj + 2)) "$w" "$h" "$(stat -c %s "$T/turned.jpg")" >> "$raw"
    cat "$T/turned.jpg" >> "$raw"
    printf '\nendstream endobj\n' >> "$raw"
    obj=$((obj + 3)); i=$((i + 1))
  done
  printf 'trailer << /Root 1 0 R /Size %d >>\n%%%%EOF\n' "$obj" >> "$raw"
  qpdf --deterministic-id --warning-exit-0 "$raw" "$out" 2>/dev/null
}
make_turned_pdf scan_turned.pdf "$T/p1.jpg" "$T/five_TWO.jpg" "$T/p3.jpg"

# A Chinese memo scanned at 200 DPI (6 x 5 in), its phrases repeated on several lines and a
# question and its answer side by side, for the text layer's phrase search.
SCAN_DPI=200
convert -size 1200x1000 xc:white -font "$FONT" -fill black -pointsize 44 \
  -annotate +80+110 '会议纪要' -pointsize 30 \
  -annotate +80+200 '本次会议讨论了销售额与预算报告。' \
  -annotate +80+270 '会议纪要由办公室整理，预算报告下周提交。' \
  -annotate +80+340 '销售额比去年增长百分之十二，会议纪要已存档。' \
  -annotate +80+410 'The budget report is due next week.' \
  -annotate +80+480 '第二季度销售额：1234 万元' \
  -annotate +80+600 '问：预算报告何时提交？' -annotate +660+600 '答：下周一提交预算报告。' \
  -annotate +80+670 '问：谁负责会议纪要？' -annotate +660+670 '答：办公室负责会议纪要。' \
  -annotate +80+800 'Sales grew twelve percent; see the budget report.' \
  -colorspace Gray -strip -quality 85 "$T/zh_scan.jpg"
make_scanned_pdf zh_scan.pdf "$T/zh_scan.jpg"

# A small label (1.7 x 1.2 in) scanned at 1200 DPI, eight lines about 2.5 points high.
SCAN_DPI=1200
convert -size 2040x1440 xc:white -font "$FONT" -fill black -pointsize 44 \
  -annotate +90+150 'LOT 4821 EXP 2027 BATCH A7' -annotate +90+290 'QTY 250 STORE BELOW 25C' \
  -annotate +90+430 'MADE IN SUZHOU CHINA' -annotate +90+570 'REF 88-314 NET 5KG' \
  -annotate +90+710 'KEEP AWAY FROM LIGHT' -annotate +90+850 'HANDLE WITH CARE' \
  -annotate +90+990 'SERIAL 7731-0042 GRADE B' -annotate +90+1130 'PACKED 12 MAY 2026' \
  -colorspace Gray -strip -quality 60 "$T/label.jpg"
make_scanned_pdf label.pdf "$T/label.jpg"
SCAN_DPI=100

# Image files for image PDFs: a 72-dpi photo (JFIF density 72), a CMYK JPEG of 200 dpi, and
# the same line stored on its side with EXIF orientation 6 in a PNG (eXIf chunk) and a WebP
# (EXIF chunk in an extended file), written around ImageMagick's output by python3.
convert -size 800x600 plasma:fractal -seed 7 -units PixelsPerInch -density 72 -quality 80 \
  photo72.jpg
convert "$T/base.png" -units PixelsPerInch -density 200 -colorspace CMYK -quality 92 \
  cmyk200.jpg
convert "$T/base.png" -rotate 270 -strip PNG24:"$T/side.png"
convert "$T/base.png" -rotate 270 -strip -define webp:lossless=true "$T/side.webp"
python3 - "$T/side.png" exif_rotated.png "$T/side.webp" exif_rotated.webp <<'PY'
import struct, sys, zlib
exif = b'II*\x00\x08\x00\x00\x00\x01\x00\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00\x00\x00\x00\x00\x00\x00'
png = open(sys.argv[1], 'rb').read()
chunk = struct.pack('>I', len(exif)) + b'eXIf' + exif + struct.pack('>I', zlib.crc32(b'eXIf' + exif))
open(sys.argv[2], 'wb').write(png[:33] + chunk + png[33:])  # after the signature and IHDR
webp = open(sys.argv[3], 'rb').read()
body = webp[12:]
bits = struct.unpack('<I', body[9:13])[0]
w, h = (bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1
vp8x = b'VP8X' + struct.pack('<I', 10) + bytes([0x08, 0, 0, 0]) + \
    (w - 1).to_bytes(3, 'little') + (h - 1).to_bytes(3, 'little')
ex = b'EXIF' + struct.pack('<I', len(exif)) + exif
data = b'WEBP' + vp8x + body + ex
open(sys.argv[4], 'wb').write(b'RIFF' + struct.pack('<I', len(data)) + data)
PY
