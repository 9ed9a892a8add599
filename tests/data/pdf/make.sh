#!/bin/sh
# Rebuilds the PDF fixtures of this folder from the flat ODF sources beside it.
# Needs LibreOffice, qpdf, poppler-utils (pdftoppm) and coreutils.
set -eu
cd "$(dirname "$0")"

# Good files: LibreOffice renders each flat ODF text document to PDF.
soffice --headless --convert-to pdf --outdir . \
    blank_middle_page.fodt three_pages.fodt two_columns.fodt scanned.fodt >/dev/null

# A PNG picture renamed to .pdf.
pdftoppm -png -r 8 -f 1 -l 1 -singlefile three_pages.pdf picture_png
mv picture_png.png png_renamed.pdf

# An empty file.
head -c 0 three_pages.pdf > empty.pdf

# The first third of a PDF: header and part of the objects, no cross-reference table.
size=$(wc -c < three_pages.pdf)
head -c $((size / 3)) three_pages.pdf > truncated.pdf

# Encrypted with a user password (must be refused) and with an owner password only
# (opens without a password, so it must be read normally).
qpdf --encrypt secret owner 256 -- three_pages.pdf user_password.pdf
qpdf --encrypt "" owner 256 -- three_pages.pdf owner_password_only.pdf

# A wrong startxref offset: the cross-reference table cannot be found where the trailer
# says, and both readers must rebuild it. The number is overwritten digit for digit
# with nines, so no other byte moves.
cp three_pages.pdf broken_xref.pdf
offset=$(tail -c 40 three_pages.pdf | tr -d '\r' | sed -n '/startxref/{n;p;}')
pos=$(grep -abo "startxref" three_pages.pdf | tail -1 | cut -d: -f1)
nines=$(printf '%s' "$offset" | tr '0-9' '9')
printf '%s' "$nines" | dd of=broken_xref.pdf bs=1 seek=$((pos + 10)) conv=notrunc 2>/dev/null

# Typed pages and a scanned page in one file, assembled with qpdf: page 1 and page 4 carry
# text, page 2 is the first (picture-only) page of ../ocr/scan3.pdf ("FIRST PAGE ALPHA"),
# page 3 is the empty middle page of blank_middle_page.pdf (neither text nor picture).
qpdf --deterministic-id --empty --pages three_pages.pdf 1 ../ocr/scan3.pdf 1 \
    blank_middle_page.pdf 2 three_pages.pdf 3 -- typed_and_scanned.pdf

# Damaged page trees, made from three_pages.pdf by editing qpdf's QDF form (one object per
# line group, uncompressed) and letting fix-qdf rewrite the offsets. The page tree there is
# one /Pages node "/Count 3" over the pages 3 0 R, 8 0 R and 9 0 R, with the page size and
# resources inherited from it.
T=$(mktemp -d); trap 'rm -rf "$T"' EXIT
qpdf --qdf --object-streams=disable --deterministic-id three_pages.pdf "$T/q.pdf"
damage() {  # out.pdf sed-script
    sed "$2" "$T/q.pdf" > "$T/d.pdf"
    fix-qdf "$T/d.pdf" > "$1"
}
damage huge_count.pdf 's|/Count 3|/Count 2000000000|'  # more pages than objects
damage count_too_big.pdf 's|/Count 3|/Count 9|'        # six pages that do not exist
damage kids_cycle.pdf 's|^    8 0 R|    4 0 R\n    8 0 R|'  # the node lists itself
damage page_twice.pdf 's|^    8 0 R|    8 0 R\n    8 0 R|'  # page two listed twice
damage bad_page.pdf 's|^    8 0 R|    5 0 R|'  # page two is a content stream, no page
