#!/usr/bin/env bash
# DOC → DOCX for a batch of 24 DOC files (made by LibreOffice from varied Chinese and English
# documents): one direct `soffice --convert-to docx` call over all of them with a kept profile
# (the profile made by a first call, not timed), the program's OfficeSession (office_bench: one
# LibreOffice for the batch, on the profile it keeps in the cache folder, warmed the same way),
# and the CLI (`convert --to docx`, on that kept profile). Prints the times, the ratios to the
# direct call (goal ≤ 1.05), the first calls with a fresh profile beside them, and the
# session's per-file cost of the first file against the following ones.
#
#   bench/doc.sh [BUILD_DIR]        (NO_CLI=1: the session alone, without the CLI run)
set -euo pipefail

source "$(dirname "$0")/office_files.sh"
office_bench_setup doc "${1:-}"

direct_call() {
    soffice -env:UserInstallation="file://$work/direct-profile" --headless \
        --convert-to "docx:MS Word 2007 XML" --outdir "$1" "${files[@]}" >/dev/null 2>&1
}
start=$(ms_now); direct_call "$work/direct-fresh"; fresh=$(( $(ms_now) - start ))
start=$(ms_now); direct_call "$work/direct"; direct=$(( $(ms_now) - start ))
echo "soffice --convert-to docx (one call): ${direct} ms kept profile (fresh: ${fresh} ms), $(ls "$work/direct" | wc -l) files"

"$bench" docx "$work/session-fresh" "${files[@]}" > "$work/session-fresh.txt"
session_fresh=$(awk '$1 == "total" { print $2 }' "$work/session-fresh.txt")
"$bench" docx "$work/session" "${files[@]}" > "$work/session.txt"
session=$(awk '$1 == "total" { print $2 }' "$work/session.txt")
echo "OfficeSession (office_bench):         ${session} ms kept profile (fresh: ${session_fresh} ms), $(ls "$work/session" | wc -l) files"
awk '$1 != "total" { if (n++ == 0) first = $1; else { rest += $1; k++ } }
     END { printf "  per file: first %d ms (LibreOffice start included), following %.0f ms on average\n", first, rest / k }' \
    "$work/session.txt"
grep FAILED "$work/session.txt" || true

if [[ ${NO_CLI:-} == 1 ]]; then
    awk -v d="$direct" -v s="$session" 'BEGIN { printf "ratio session / direct: %.2f (goal <= 1.05)\n", s / d }'
    exit 0
fi
start=$(ms_now)
"$cli" convert --to docx --out "$work/cli" "${files[@]}" > "$work/cli.log" 2>/dev/null || true
cli_ms=$(( $(ms_now) - start ))
echo "lanxu-docconv-cli convert --to docx:  ${cli_ms} ms, $(grep -c '^\[OK\]' "$work/cli.log") [OK]"

awk -v d="$direct" -v s="$session" -v c="$cli_ms" 'BEGIN {
    printf "ratio session / direct: %.2f (goal <= 1.05)\n", s / d;
    printf "ratio CLI / direct:     %.2f (goal <= 1.05)\n", c / d;
}'
