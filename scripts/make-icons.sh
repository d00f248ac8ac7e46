#!/usr/bin/env bash
# Makes app/revideved.ico, the Windows program's icon, from the program's own drawing of
# packaging/icons/revideved.svg. Run it after changing the picture, and commit the result: the
# Windows build takes the file as it is (a window test checks that it still matches).
# Needs a configured build folder (default: build), Xvfb and ImageMagick.
# Usage: scripts/make-icons.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake --build "$build" --target icon_export >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sizes=(16 24 32 48 64 128 256)
tests/with-xserver "$build/icon_export" "$work" "${sizes[@]}"
files=()
for size in "${sizes[@]}"; do files+=("$work/revideved-$size.png"); done
convert "${files[@]}" app/revideved.ico
echo "app/revideved.ico: ${sizes[*]}"
