#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: packages already present are left alone. Runs as root or through sudo.
set -euo pipefail

BUILD_PKGS=(
  cmake ninja-build g++ ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libmupdf-dev libjbig2dec0-dev libopenjp2-7-dev libgumbo-dev libmujs-dev
  libfreetype-dev libjpeg-dev zlib1g-dev libharfbuzz-dev
  libpoppler-private-dev libpoppler-dev
  libqpdf-dev libzip-dev libpugixml-dev libleptonica-dev
  libicu-dev  # ICU's charset detector for text files of unknown encoding
  libgtest-dev libgmock-dev
)
RUNTIME_PKGS=(
  tesseract-ocr tesseract-ocr-chi-sim tesseract-ocr-eng
  poppler-utils poppler-data fonts-wqy-zenhei
  # LibreOffice's PDF export draws 宋体/黑体 with Noto CJK; with the others they are the PDF
  # text writer's fallback fonts: Hangul, Latin/Arabic, Thai, emoji, CJK Extension B.
  fonts-noto-cjk fonts-dejavu-core fonts-tlwg-garuda-ttf fonts-symbola fonts-hanazono
  qt6-qpa-plugins qt6-translations-l10n xvfb xauth
)
TEST_PKGS=(
  libreoffice-writer-nogui jing libxml2-utils qpdf mupdf-tools imagemagick
  libreoffice-math  # remaking tests/data/docx/words.docx: LibreOffice writes its formula as Office Math
  g++-mingw-w64-x86-64
  clang libclang-rt-dev unzip
  desktop-file-utils appstream
  fontconfig  # fc-list: scripts/screenshots.sh looks for the Chinese font
  nodejs  # runs pdf.js (tests/pdfjs) on the searchable PDFs
  slurm-wlm munge  # tests/slurm: a one-node Slurm runs the job array script
)
# Only for scripts/package.sh (dpkg-shlibdeps computes the package's library dependencies) and
# scripts/check-package.sh (a fresh Debian 12 to install it in).
PACKAGE_PKGS=(
  dpkg-dev file debootstrap
)
# Only for the comparisons in bench/.
BENCH_PKGS=(
  pandoc hyperfine time zip
  python3 fonts-dejavu-core  # bench/pdf_paragraphs.sh writes its documents with python3, in DejaVu Serif
  ocrmypdf  # bench/searchable_pdf.sh compares its searchable PDF with ours
)

want=("${BUILD_PKGS[@]}" "${RUNTIME_PKGS[@]}")
for arg in "$@"; do
  case "$arg" in
    --with-tests) want+=("${TEST_PKGS[@]}") ;;
    --with-bench) want+=("${TEST_PKGS[@]}" "${BENCH_PKGS[@]}") ;;
    --with-package) want+=("${PACKAGE_PKGS[@]}") ;;
    *) echo "usage: $0 [--with-tests] [--with-bench] [--with-package]" >&2; exit 2 ;;
  esac
done

# npm comes with some builds of nodejs; Debian's own package only where the command is missing.
for p in "${want[@]}"; do
  if [ "$p" = nodejs ] && ! command -v npm >/dev/null; then want+=(npm); break; fi
done

# pdf.js for the tests, at the version tests/pdfjs/package-lock.json pins.
install_pdfjs() {
  local dir
  dir="$(cd "$(dirname "$0")/.." && pwd)/tests/pdfjs"
  if [[ " ${want[*]} " == *" nodejs "* ]] && [ ! -d "$dir/node_modules/pdfjs-dist" ]; then
    echo "Installing pdf.js into $dir"
    npm ci --prefix "$dir" --omit=optional --ignore-scripts --no-audit --no-fund
  fi
}

missing=()
for p in "${want[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "All packages are installed."
  install_pdfjs
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -q
$SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
install_pdfjs
