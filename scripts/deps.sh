#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and only those that are missing.
# Usage: scripts/deps.sh run|test
set -euo pipefail

build=(cmake g++ make pkg-config gettext libwxgtk3.2-dev libgtk-3-dev libx11-dev wx3.2-i18n libcli11-dev
       nlohmann-json3-dev)
run=()
test=(libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick locales clang
      libclang-rt-14-dev libxml2-utils desktop-file-utils polkitd python3 openbox dpkg-dev lintian
      devscripts bash-completion mandoc
      pkexec python3-pyatspi at-spi2-core dbus dbus-x11 orca
      g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 wine wine64 fonts-wine nsis xz-utils msitools wixl)

want=("${build[@]}")
case "${1:-}" in
  run) want+=("${run[@]}") ;;
  test) want+=("${test[@]}") ;;
  *) echo "usage: $0 run|test" >&2; exit 2 ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "missing packages: ${missing[*]} (run this as root, or install them with apt-get)" >&2
  exit 1
fi
echo "installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
