#!/usr/bin/env bash
# A Chinese text of about 100 pages to DOCX, both rendered to PDF by LibreOffice: the page count
# of our TXT → DOCX against LibreOffice's own TXT → DOCX of the same text (goal: within 15 %),
# with the lines per page and characters per line of each (page 2, from pdftotext's boxes) and
# the ratio those alone give: where the two ratios agree, the difference is the page layout
# (LibreOffice's own import sets the text in 10 pt "Preformatted Text" with 2 cm margins; ours
# is 11 pt 微软雅黑 with a Chinese Word's margins), not the line spacing. A line grid that
# doubled every line showed as a ratio of about 2.9.
#
#   bench/docx_pages.sh [BUILD_DIR] [CHARACTERS]      (default 210000 characters)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
chars=${2:-210000}
cli=$build/src/cli/lanxu-docconv-cli
for tool in soffice pdfinfo pdftotext python3; do
    command -v "$tool" >/dev/null || { echo "missing: $tool" >&2; exit 1; }
done
[[ -x $cli ]] || { echo "missing: $cli (build first)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Paragraphs of 30 to 300 common characters with a comma or two, a fixed seed.
python3 - "$work/中文.txt" "$chars" <<'PY'
import random, sys
random.seed(7)
common = ("的一是在不了有和人这中大为上个国我以要他时来用们生到作地于出就分对成会可主发年动同工也能下过子说产种面"
          "而方后多定行学法所民得经十三之进着等部度家电力里如水化高自二理起小物现实加量都两体制机当使点从业本去把性"
          "好应开它合还因由其些然前外天政四日那社义事平形相全表间样与关各重新线内数正心反你明看原又么利比或但质气第")
out, n = [], 0
while n < int(sys.argv[2]):
    s = "".join(random.choice(common) for _ in range(random.randint(30, 300)))
    for _ in range(random.randint(0, 2)):
        i = random.randrange(1, len(s))
        s = s[:i] + "，" + s[i:]
    out.append(s + "。")
    n += len(out[-1])
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(out) + "\n")
PY

profile="file://$work/profile"
lo() { soffice -env:UserInstallation="$profile" --headless "$@" >/dev/null 2>&1; }
"$cli" convert --to docx --out "$work/ours" "$work/中文.txt" >/dev/null 2>&1
lo --convert-to docx --outdir "$work/lo" "$work/中文.txt"
lo --convert-to pdf --outdir "$work/ours-pdf" "$work/ours/中文.docx"
lo --convert-to pdf --outdir "$work/lo-pdf" "$work/lo/中文.docx"

pages() { pdfinfo "$1" | awk '$1 == "Pages:" { print $2 }'; }
# Lines on page 2 and the longest line's characters.
page_shape() {
    pdftotext -f 2 -l 2 -bbox-layout "$1" - | python3 -c '
import re, sys
s = sys.stdin.read()
lines = re.findall(r"<line .*?</line>", s, re.S)
longest = max(len("".join(re.findall(r">([^<]+)</word>", l))) for l in lines)
print(len(lines), longest)'
}
ours=$(pages "$work/ours-pdf/中文.pdf")
theirs=$(pages "$work/lo-pdf/中文.pdf")
read -r our_lines our_chars < <(page_shape "$work/ours-pdf/中文.pdf")
read -r lo_lines lo_chars < <(page_shape "$work/lo-pdf/中文.pdf")
echo "text: $(wc -m < "$work/中文.txt") characters, $(wc -l < "$work/中文.txt") paragraphs"
echo "LibreOffice TXT → DOCX → PDF:       $theirs pages, $lo_lines lines a page, up to $lo_chars characters a line"
echo "ours TXT → DOCX, LibreOffice → PDF: $ours pages, $our_lines lines a page, up to $our_chars characters a line"
awk -v o="$ours" -v t="$theirs" -v ol="$our_lines" -v oc="$our_chars" -v tl="$lo_lines" -v tc="$lo_chars" 'BEGIN {
    printf "ratio ours / LibreOffice: %.2f (goal 0.85 to 1.15)\n", o / t;
    printf "ratio the two page areas alone give (characters a line x lines a page): %.2f\n", (tl * tc) / (ol * oc);
}'
