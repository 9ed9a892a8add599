#!/usr/bin/env bash
# Installs what is missing (test tools included), builds, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh --with-tests
bash scripts/build.sh
cd build
ctest --output-on-failure --parallel "$(nproc)" "$@"
