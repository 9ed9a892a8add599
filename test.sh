#!/usr/bin/env bash
# Installs what is missing (test tools included), builds, runs every test, checks that the
# Windows code still compiles (scripts/check-windows.sh), then runs each fuzz target for 20 s
# (scripts/fuzz.sh; any finding fails the run).
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh --with-tests
bash scripts/build.sh
(cd build && ctest --output-on-failure --parallel "$(nproc)" "$@")
bash scripts/check-windows.sh
bash scripts/fuzz.sh 20
