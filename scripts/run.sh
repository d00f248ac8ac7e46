#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor on the current display.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "revideved needs a graphical display: there is none here (DISPLAY is not set)." >&2
  exit 1
fi
scripts/deps.sh run
cmake -S . -B build -DREVIDEVED_TESTS=OFF -DREVIDEVED_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)" --target revideved
exec build/revideved
