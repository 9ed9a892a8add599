#!/bin/sh
# Times writing a 1 MB Chinese+English text as PDF with each of our two writers and with
# LibreOffice (the tool a user would otherwise pick), and prints the ratios.
# Usage: bench/pdf_write.sh [BUILD_DIR]   (needs the pdf_write_bench target built)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
bench=$build/bench/pdf_write/pdf_write_bench
[ -x "$bench" ] || { echo "build the pdf_write_bench target first ($bench)" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 1 MB of mixed lines: Chinese sentences, English sentences, both on one line, some very long
# lines and blank lines, repeated with a counter so no two lines are the same.
python3 - "$work/in.txt" <<'PY'
import sys
zh = "在这个快速发展的时代，文档格式之间的转换已经成为日常办公中不可缺少的一部分。"
en = "The quick brown fox jumps over the lazy dog while the batch converter keeps working."
out, n = [], 0
while sum(len(l.encode()) + 1 for l in out) < 1_000_000:
    n += 1
    out += [f"第{n}段 {zh}", f"Paragraph {n}: {en}", f"{zh[:20]} mixed {en[:40]} 混排 {n}",
            (zh + en) * 3 if n % 10 == 0 else "", ""]
open(sys.argv[1], "w", encoding="utf-8").write("\n".join(out) + "\n")
PY

now() { date +%s.%N; }
run() {  # run NAME COMMAND... ; prints wall seconds, leaves the time in $secs
    t0=$(now); "$@" >/dev/null 2>&1 || { echo "$1 failed" >&2; exit 1; }; t1=$(now)
    secs=$(echo "$t1 - $t0" | bc -l)
}
pages() { pdfinfo "$1" 2>/dev/null | awk '/^Pages:/ {print $2}'; }
size_kb() { echo $(( $(stat -c %s "$1") / 1024 )); }

echo "input: $(stat -c %s "$work/in.txt") bytes, $(wc -l < "$work/in.txt") lines"
run "$bench" cid "$work/in.txt" "$work/cid.pdf"; cid=$secs
run "$bench" qt "$work/in.txt" "$work/qt.pdf"; qt=$secs
mkdir -p "$work/lo"
# A first conversion creates LibreOffice's profile, so the timed one measures its usual start.
echo warm-up > "$work/warm.txt"
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to pdf \
    --outdir "$work/lo" "$work/warm.txt" >/dev/null 2>&1
run soffice -env:UserInstallation="file://$work/profile" --headless \
    --infilter="Text (encoded):UTF8,LF,,," --convert-to pdf --outdir "$work/lo" "$work/in.txt"
lo=$secs

printf '%-34s %8s %7s %8s\n' writer seconds pages KiB
printf '%-34s %8.2f %7s %8s\n' "qpdf, standard CJK font" "$cid" "$(pages "$work/cid.pdf")" "$(size_kb "$work/cid.pdf")"
printf '%-34s %8.2f %7s %8s\n' "Qt, embedded TrueType subset" "$qt" "$(pages "$work/qt.pdf")" "$(size_kb "$work/qt.pdf")"
printf '%-34s %8.2f %7s %8s\n' "soffice --convert-to pdf" "$lo" "$(pages "$work/lo/in.pdf")" "$(size_kb "$work/lo/in.pdf")"
echo "ratios (wall time, whole process; LibreOffice includes starting up):"
printf '  soffice / qpdf writer = %.1f\n' "$(echo "$lo / $cid" | bc -l)"
printf '  soffice / Qt writer   = %.1f\n' "$(echo "$lo / $qt" | bc -l)"
printf '  Qt / qpdf writer      = %.1f\n' "$(echo "$qt / $cid" | bc -l)"
