#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite headless: the tests
# that need a display start an X server of their own.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs=$(nproc)

cmake -S . -B build >/dev/null
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"
