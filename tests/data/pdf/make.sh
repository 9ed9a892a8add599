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
