#!/usr/bin/env bash
# DOCX → PDF with the layout kept, for 24 DOCX files (made by LibreOffice from varied Chinese
# and English documents): one direct `soffice --convert-to pdf` call with a kept profile (made
# by a first call, not timed), the program's OfficeSession (office_bench, on its kept profile,
# warmed the same way) and the CLI (`convert --to pdf`). Prints the times and the ratios to the
# direct call (goal ≤ 1.05), the fresh-profile calls beside them.
#
#   bench/docx_pdf.sh [BUILD_DIR]        (NO_CLI=1: the session alone, without the CLI run)
set -euo pipefail

source "$(dirname "$0")/office_files.sh"
office_bench_setup docx "${1:-}"

direct_call() {
    soffice -env:UserInstallation="file://$work/direct-profile" --headless \
        --convert-to pdf:writer_pdf_Export --outdir "$1" "${files[@]}" >/dev/null 2>&1
}
start=$(ms_now); direct_call "$work/direct-fresh"; fresh=$(( $(ms_now) - start ))
start=$(ms_now); direct_call "$work/direct"; direct=$(( $(ms_now) - start ))
echo "soffice --convert-to pdf (one call): ${direct} ms kept profile (fresh: ${fresh} ms), $(ls "$work/direct" | wc -l) files"

"$bench" pdf "$work/session-fresh" "${files[@]}" > "$work/session-fresh.txt"
session_fresh=$(awk '$1 == "total" { print $2 }' "$work/session-fresh.txt")
"$bench" pdf "$work/session" "${files[@]}" > "$work/session.txt"
session=$(awk '$1 == "total" { print $2 }' "$work/session.txt")
echo "OfficeSession (office_bench):        ${session} ms kept profile (fresh: ${session_fresh} ms), $(ls "$work/session" | wc -l) files"
grep FAILED "$work/session.txt" || true

if [[ ${NO_CLI:-} == 1 ]]; then
    awk -v d="$direct" -v s="$session" 'BEGIN { printf "ratio session / direct: %.2f (goal <= 1.05)\n", s / d }'
    exit 0
fi
start=$(ms_now)
"$cli" convert --to pdf --out "$work/cli" "${files[@]}" > "$work/cli.log" 2>/dev/null || true
cli_ms=$(( $(ms_now) - start ))
echo "lanxu-docconv-cli convert --to pdf:  ${cli_ms} ms, $(grep -c '^\[OK\]' "$work/cli.log") [OK]$(
    grep -q '保留版式' "$work/cli.log" || echo ' (text rendering: the layout route is not wired yet)')"

awk -v d="$direct" -v s="$session" -v c="$cli_ms" 'BEGIN {
    printf "ratio session / direct: %.2f (goal <= 1.05)\n", s / d;
    printf "ratio CLI / direct:     %.2f (goal <= 1.05)\n", c / d;
}'
