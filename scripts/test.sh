#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs the whole test suite headless: the tests
# that need a display start an X server of their own. Twice: as built for release, and built with
# AddressSanitizer, UndefinedBehaviorSanitizer and LeakSanitizer, where the reader's fuzzer runs too.
# Then the Windows program, its tests and its installer, cross-built and run under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

# REVIDEVED_JOBS caps the cores that the builds and the suites use, on a machine shared with others.
jobs=${REVIDEVED_JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
  echo "REVIDEVED_JOBS must be a number of cores, not '$jobs'" >&2
  exit 2
fi

# A build's tests: each takes one of $jobs cores while it runs, but the suites that mostly wait (ctest
# label "waits": for a window to draw, for Wine, for a screen reader) take none, and run beside the
# rest, so that their waiting overlaps: up to $2 times as many tests as cores at once.
run_tests() {
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"cores": [{"id": "0", "slots": %d}]}]}\n' \
    "$jobs" >"$PWD/$1/cores.json"
  ctest --test-dir "$1" --output-on-failure -j"$(($2 * jobs))" --resource-spec-file "$PWD/$1/cores.json"
}

scripts/deps.sh test

# The prefix /usr: the Debian package that the tests build needs it.
cmake -S . -B build -DCMAKE_INSTALL_PREFIX=/usr -DREVIDEVED_TESTS=ON -DREVIDEVED_BENCH=ON -DREVIDEVED_SANITIZE=OFF >/dev/null
cmake --build build -j"$jobs"
run_tests build 4

CC=clang CXX=clang++ cmake -S . -B build-sanitize -DREVIDEVED_SANITIZE=ON -DREVIDEVED_FUZZ=ON \
  -DREVIDEVED_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"
# Twice as many as cores, not four times: the sanitized programs compute much more while their suites
# wait, and the tests that compute would wait for the cores.
run_tests build-sanitize 2

# The toolkit for Windows is built once per machine and kept outside the checkout.
toolkit=$(scripts/windows-toolkit.sh)
cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DREVIDEVED_WINDOWS_TOOLKIT="$toolkit" >/dev/null
cmake --build build-windows -j"$jobs"
run_tests build-windows 4
