# Sourced by the benches: jpegs_to_pdf OUT.pdf WIDTH_PT HEIGHT_PT PAGE.jpg... wraps grey JPEG
# pages, each drawn over a whole page of the given size, in a bare PDF that qpdf rebuilds with
# a cross-reference table: how scanners store pages. Needs qpdf and $work for a scratch file.
jpegs_to_pdf() {
  local out=$1 pw=$2 ph=$3; shift 3
  local raw="$work/raw-$$.pdf" kids="" obj=3 i img w h content
  printf '%%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n' > "$raw"
  for ((i = 0; i < $#; i++)); do kids="$kids $((3 + 3 * i)) 0 R"; done
  printf '2 0 obj << /Type /Pages /Kids [%s ] /Count %d >> endobj\n' "$kids" "$#" >> "$raw"
  for img in "$@"; do
    read -r w h < <(identify -format '%w %h\n' "$img")
    content="q $pw 0 0 $ph 0 0 cm /Im0 Do Q"
    printf '%d 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 %s %s] /Contents %d 0 R /Resources << /XObject << /Im0 %d 0 R >> >> >> endobj\n' \
      "$obj" "$pw" "$ph" $((obj + 1)) $((obj + 2)) >> "$raw"
    printf '%d 0 obj << /Length %d >> stream\n%s\nendstream endobj\n' $((obj + 1)) "${#content}" "$content" >> "$raw"
    printf '%d 0 obj << /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /DCTDecode /Length %d >> stream\n' \
      $((obj + 2)) "$w" "$h" "$(stat -c %s "$img")" >> "$raw"
    cat "$img" >> "$raw"
    printf '\nendstream endobj\n' >> "$raw"
    obj=$((obj + 3))
  done
  printf 'trailer << /Root 1 0 R /Size %d >>\n%%%%EOF\n' "$obj" >> "$raw"
  qpdf --warning-exit-0 "$raw" "$out" 2>/dev/null
  rm -f "$raw"
}
