#!/usr/bin/env bash
# Builds the Debian package lanxu-docconv_{version}_{arch}.deb into ./build-package.
# Needs dpkg-dev (dpkg-shlibdeps) besides the build packages of install-deps.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-package}
bash scripts/install-deps.sh --with-package
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DLX_BUILD_TESTS=OFF -DLX_BUILD_BENCH=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
(cd "$BUILD_DIR" && cpack -G DEB)
ls "$BUILD_DIR"/lanxu-docconv_*.deb
