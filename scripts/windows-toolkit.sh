#!/usr/bin/env bash
# Builds wxWidgets for Windows (static, mingw-w64) from Debian's own source of the version the Linux
# build uses, and GoogleTest for the Windows tests, into a cache folder outside the checkout. A
# cached build is reused as long as the toolkit's and GoogleTest's versions and this script's flags
# for both are the same, so only the first run on a machine pays for it (about 20 minutes on two
# cores); runs at the same time build it once.
#
# Prints the cache folder of this toolkit on standard output; everything else goes to standard error.
# Usage: scripts/windows-toolkit.sh
set -euo pipefail
cd "$(dirname "$0")/.."

home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache_root=${REVIDEVED_CACHE:-${XDG_CACHE_HOME:-${home:-/var/cache}/.cache}/revideved}
host=x86_64-w64-mingw32
version=$(dpkg-query -W -f='${source:Version}' libwxgtk3.2-dev)

# What the configuration file tests and the editor use, nothing more: the DFSG source carries no
# image or compression libraries, and SVG output needs libpng, which configure does not check.
wx_flags=(--host=$host --with-msw --disable-shared
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-zlib
  --without-liblzma --without-opengl --disable-svg
  --disable-html --disable-xrc --disable-aui --disable-ribbon --disable-stc --disable-richtext
  --disable-webview --disable-mediactrl --disable-sockets --disable-protocols --disable-url
  --disable-fs_inet --disable-webrequest --disable-debugreport)
# GoogleTest from Debian's source in /usr/src, with the same compilers.
gtest_version=$(dpkg-query -W -f='${Version}' googletest)
gtest_flags=(-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$host-gcc-posix -DCMAKE_CXX_COMPILER=$host-g++-posix
  -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=OFF)
key=$( { echo "$version"; printf '%s\n' "${wx_flags[@]}"; echo "googletest $gtest_version";
         printf '%s\n' "${gtest_flags[@]}"; $host-g++-posix --version | head -1; } \
  | sha256sum | cut -c1-12)
dir=$cache_root/wx-msw-${version//[^A-Za-z0-9.+-]/_}-$key

log() { echo "windows-toolkit: $*" >&2; }

# One build at a time for each cache folder: a second run waits for the first and takes its result
# instead of building over it. The lock file lies beside the folder, in a parent that is ours alone,
# so that nobody else can hold the lock or put a link there.
mkdir -p -m 0700 "$cache_root"
if [ -L "$cache_root" ] || [ ! -O "$cache_root" ] || [ -n "$(find "$cache_root" -maxdepth 0 -perm /022)" ]; then
  log "$cache_root: not a folder of this user's alone"
  exit 1
fi
lock=$dir.lock
if [ -L "$lock" ]; then
  log "$lock: a link, not the lock file"
  exit 1
fi
(umask 077 && : >>"$lock")
if [ -L "$lock" ] || [ ! -f "$lock" ] || [ ! -O "$lock" ]; then
  log "$lock: not a file of this user's"
  exit 1
fi
exec 9<"$lock"
if ! flock -n 9; then
  log "waiting for another build of this toolkit"
  flock 9
fi

if [ -f "$dir/done" ]; then
  echo "$dir"
  exit 0
fi
rm -rf "$dir"
mkdir -p "$dir/src" "$dir/apt/lists/partial" "$dir/apt/cache/archives/partial"
start=$SECONDS

# Debian's source package, fetched with a source list of our own so that the system's apt
# configuration is left as it is.
log "fetching the source of wxwidgets3.2 $version"
suites=$(awk '/^Suites:/ { for (i = 2; i <= NF; i++) print $i; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$suites" ] || suites=bookworm
uri=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
[ -n "$uri" ] || uri=http://deb.debian.org/debian
for s in $suites; do
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $uri $s main"
done > "$dir/apt/sources.list"
apt_opts=(-o Dir::Etc::SourceList="$dir/apt/sources.list" -o Dir::Etc::SourceParts=/nonexistent
  -o Dir::State::Lists="$dir/apt/lists" -o Dir::Cache="$dir/apt/cache"
  -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
apt-get "${apt_opts[@]}" update -qq >&2
(cd "$dir/src" && apt-get "${apt_opts[@]}" source -qq --download-only "wxwidgets3.2=$version" >&2)
(cd "$dir/src" && dpkg-source -x --no-check ./*.dsc wx >&2)
rm -rf "$dir/apt"

log "configuring"
mkdir -p "$dir/build"
(cd "$dir/build" && "$dir/src/wx/configure" --prefix="$dir/prefix" \
  CC=$host-gcc-posix CXX=$host-g++-posix "${wx_flags[@]}" >"$dir/configure.log" 2>&1) \
  || { tail -30 "$dir/configure.log" >&2; exit 1; }
log "building (this takes a while once)"
make -C "$dir/build" -j"$(nproc)" >"$dir/make.log" 2>&1 || { tail -30 "$dir/make.log" >&2; exit 1; }
make -C "$dir/build" install >>"$dir/make.log" 2>&1
rm -rf "$dir/build" "$dir/src"
wx_seconds=$((SECONDS - start))

log "building GoogleTest $gtest_version"
cmake -S /usr/src/googletest -B "$dir/gtest-build" "${gtest_flags[@]}" -DCMAKE_INSTALL_PREFIX="$dir/prefix" >/dev/null
cmake --build "$dir/gtest-build" -j"$(nproc)" >/dev/null
cmake --install "$dir/gtest-build" >/dev/null
rm -rf "$dir/gtest-build"

log "toolkit built in ${wx_seconds} s, all in $((SECONDS - start)) s: $dir"
touch "$dir/done"
echo "$dir"
