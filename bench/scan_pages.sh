# Sourced by the OCR benchmarks: make_scanned_pdf OUT.pdf PAGES [IMAGE_DIR] writes PAGES grey
# "scans" at 200 DPI (5.5 x 4 inches, Chinese and Latin lines) as JPEG pages of a bare PDF that
# qpdf rebuilds, and with IMAGE_DIR also each page as photo{i}.png there. Needs ImageMagick,
# qpdf and the WenQuanYi Zen Hei font.
make_scanned_pdf() {
  local out=$1 n=$2 images=${3:-} font=/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc
  local tmp raw kids="" obj=3 i
  tmp=$(mktemp -d)
  raw="$tmp/raw.pdf"
  printf '%%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n' > "$raw"
  for ((i = 0; i < n; i++)); do kids="$kids $((3 + 3 * i)) 0 R"; done
  printf '2 0 obj << /Type /Pages /Kids [%s ] /Count %d >> endobj\n' "$kids" "$n" >> "$raw"
  for ((i = 1; i <= n; i++)); do
    local img="$tmp/scan$i.jpg"
    convert -size 1100x800 xc:white -font "$font" -fill black -pointsize 30 \
      -annotate +60+100 "第 $i 页：光学字符识别的速度测试" \
      -annotate +60+200 "Page $i: the quick brown fox jumps" \
      -annotate +60+300 '扫描文件通常只有图像，没有文字层。' \
      -annotate +60+400 'Scanned files hold images, not text.' \
      -annotate +60+500 '每一页都要先渲染，再交给 Tesseract。' \
      -annotate +60+600 "Each page is rendered, then read: $((i * 1234))" \
      -colorspace Gray -quality 85 -strip "$img"
    if [ -n "$images" ]; then convert "$img" -strip "$images/photo$i.png"; fi
    printf '%d 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 396 288] /Contents %d 0 R /Resources << /XObject << /Im0 %d 0 R >> >> >> endobj\n' \
      "$obj" $((obj + 1)) $((obj + 2)) >> "$raw"
    local content="q 396 0 0 288 0 0 cm /Im0 Do Q"
    printf '%d 0 obj << /Length %d >> stream\n%s\nendstream endobj\n' $((obj + 1)) "${#content}" "$content" >> "$raw"
    printf '%d 0 obj << /Type /XObject /Subtype /Image /Width 1100 /Height 800 /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length %d >> stream\n' \
      $((obj + 2)) "$(stat -c %s "$img")" >> "$raw"
    cat "$img" >> "$raw"
    printf '\nendstream endobj\n' >> "$raw"
    obj=$((obj + 3))
  done
  printf 'trailer << /Root 1 0 R /Size %d >>\n%%%%EOF\n' "$obj" >> "$raw"
  qpdf --warning-exit-0 "$raw" "$out" 2>/dev/null || true  # warns of the table it rebuilds
  rm -rf "$tmp"
}
