#!/usr/bin/env bash
# Installs build-package/lanxu-docconv_*.deb (scripts/package.sh) into a brand-new minimal
# Debian 12 made by debootstrap in a temporary folder, and runs both programs there: the CLI's
# version and tool report, a DOCX and a scanned PDF to TXT, an image OCR, a Chinese phone photo
# read by PaddleOCR with the models the package carries, the menu entry, and the
# window under Xvfb for a few seconds. Only the package's Depends are installed, so a missing
# dependency shows. Needs root, debootstrap and the Debian mirror; takes several minutes and is
# not part of test.sh.
#   bash scripts/check-package.sh [DEB]
# WITH_RECOMMENDS=1 then installs the Recommends too and converts a DOC (minutes more).
# MIRROR and SECURITY_MIRROR override the mirrors; KEEP=1 keeps the chroot for a look afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
mirror=${MIRROR:-http://deb.debian.org/debian}
deb=${1:-$(ls -t build-package/lanxu-docconv_*.deb 2>/dev/null | head -n1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "check-package: no package; run: bash scripts/package.sh" >&2
  exit 1
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "check-package: needs root (debootstrap, chroot, mount)" >&2
  exit 1
fi
if ! command -v debootstrap >/dev/null; then
  echo "check-package: debootstrap missing; run: bash scripts/install-deps.sh --with-package" >&2
  exit 1
fi

work=$(mktemp -d /tmp/lx-check-package.XXXXXX)
root=$work/root
cleanup() {
  umount "$root/dev/pts" "$root/proc" 2>/dev/null || true
  if [ "${KEEP:-0}" = 1 ]; then echo "chroot kept in $root"; else rm -rf "$work"; fi
}
trap cleanup EXIT

echo "== debootstrap --variant=minbase bookworm"
debootstrap --variant=minbase bookworm "$root" "$mirror" >"$work/debootstrap.log" 2>&1 ||
  { tail -n 20 "$work/debootstrap.log"; exit 1; }
# The sources a Debian 12 installation has: the release, its updates and security updates.
cat >"$root/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${SECURITY_MIRROR:-http://deb.debian.org/debian-security} bookworm-security main
EOF
mount -t proc proc "$root/proc"
mount -t devpts devpts "$root/dev/pts"

mkdir -p "$root/check"
cp "$deb" "$root/check/"
cp tests/data/docx/rich.docx tests/data/doc/rich.doc tests/data/ocr/scan3.pdf \
  tests/data/ocr/zh_en.png tests/data/ppocr/phone.jpg "$root/check/"

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
  LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

echo "== apt-get install ./$(basename "$deb") (no Recommends)"
in_root apt-get update -q
in_root bash -c 'cd /check && apt-get install -y -q --no-install-recommends ./lanxu-docconv_*.deb'

echo "== lanxu-docconv-cli --version / tools"
in_root lanxu-docconv-cli --version
in_root lanxu-docconv-cli tools

echo "== convert --to txt: a DOCX and a scanned PDF"
in_root lanxu-docconv-cli convert --to txt --out /check/txt /check/rich.docx /check/scan3.pdf
in_root test -s /check/txt/rich.txt
in_root grep -q . /check/txt/scan3.txt

echo "== ocr: a PNG"
in_root lanxu-docconv-cli ocr --out /check/ocr /check/zh_en.png
in_root grep -qi 'hello' /check/ocr/zh_en.txt

echo "== ocr: a phone photo of a Chinese page, by PaddleOCR (the models the package carries)"
in_root lanxu-docconv-cli tools | grep -q '^PaddleOCR models: /usr/share/lanxu-docconv/ppocr'
in_root lanxu-docconv-cli ocr --engine paddle --out /check/phone /check/phone.jpg | tee "$work/phone.log"
if grep -q 'PaddleOCR' "$work/phone.log"; then
  echo "check-package: PaddleOCR did not read the photo" >&2
  exit 1
fi
in_root grep -q '档案室的王老师说' /check/phone/phone.txt

echo "== menu entry and manual page"
in_root test -f /usr/share/applications/lanxu-docconv.desktop
in_root test -f /usr/share/icons/hicolor/scalable/apps/lanxu-docconv.svg
in_root test -f /usr/share/man/man1/lanxu-docconv-cli.1.gz

echo "== the window under Xvfb: shown with its title, still running 5 s later"
in_root apt-get install -y -q --no-install-recommends xvfb xauth x11-utils
status=0
in_root timeout 60 xvfb-run -a bash -c '
  lanxu-docconv >/check/window.log 2>&1 & pid=$!
  for i in $(seq 100); do
    xwininfo -root -tree | grep 岚序 >/check/window-shown && break
    sleep 0.2
  done
  sleep 5
  kill -0 $pid || exit 3
  kill $pid' || status=$?
cat "$root/check/window.log"
if [ "$status" -ne 0 ] || [ ! -s "$root/check/window-shown" ]; then
  echo "check-package: the window did not show or ended on its own (status $status)" >&2
  exit 1
fi
cat "$root/check/window-shown"

if [ "${WITH_RECOMMENDS:-0}" = 1 ]; then
  # What apt adds by default (LibreOffice, Qt's Chinese texts; about 320 MB): a DOC converts.
  echo "== the Recommends, and a DOC to TXT through LibreOffice"
  in_root apt-get install -y -q libreoffice-writer qt6-translations-l10n
  in_root lanxu-docconv-cli tools | grep -q '^LibreOffice: /'
  in_root lanxu-docconv-cli convert --to txt --out /check/doc /check/rich.doc
  in_root grep -q 你好 /check/doc/rich.txt
fi

echo "check-package: all checks passed in a fresh Debian 12 for $(basename "$deb")"
