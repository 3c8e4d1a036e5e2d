#!/usr/bin/env bash
# Qt for 64-bit Windows, built here from Debian's qt6-base source package with the MinGW-w64
# toolchain of `./dev windows`: static, and only what Tovrel.exe needs (Core, Gui, Widgets,
# PrintSupport, the windows and offscreen platforms, the gif, ico and jpeg image readers) and
# what its tests need (Test).
# Its third-party libraries (zlib, libpng, libjpeg, PCRE2, HarfBuzz, double-conversion) are the
# copies inside that same source package. The host's Qt tools of the same version (moc, rcc,
# uic from qt6-base-dev-tools) do the code generation.
#
# It is built once per machine into a cache folder named by Qt's version and a digest of the
# options below, and reused afterwards:
#   scripts/windows-qt.sh           build when missing; the last line printed is the folder
#   scripts/windows-qt.sh --prefix  only print the folder (it holds .complete once built)
# The environment can move the cache (TOVREL_CACHE, default ~/.cache/tovrel), set the number
# of compile jobs (TOVREL_QT_JOBS, default all cores) and run the compilers at a lower
# priority (TOVREL_QT_NICE, default 0).
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
CACHE=${TOVREL_CACHE:-$HOME/.cache/tovrel}
JOBS=${TOVREL_QT_JOBS:-$(nproc)}
NICE=${TOVREL_QT_NICE:-0}

# The host's Qt (qt6-base-dev, qt6-base-dev-tools): its version is the one built, and its
# CMake packages and tools serve as QT_HOST_PATH.
HOST_CMAKE=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/Qt6HostInfoConfig.cmake$')")")
HOST_VERSION=$(dpkg-query -W -f='${Version}' qt6-base-dev-tools)
QT_VERSION=${HOST_VERSION%%+*}

# What is built. A change here gives a new cache folder.
OPTIONS=(
  -DBUILD_SHARED_LIBS=OFF -DCMAKE_BUILD_TYPE=Release
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_pkg_config=OFF
  # Modules and platform parts the window does not use.
  -DFEATURE_dbus=OFF -DFEATURE_sql=OFF -DFEATURE_network=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no
  -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_freetype=OFF -DFEATURE_fontconfig=OFF
  # Qt's DirectWrite font engines are built only with Direct2D, yet their features stay on
  # without it and the windows platform then links against what was never built: GDI fonts.
  -DFEATURE_directwrite=OFF -DFEATURE_directwrite3=OFF
  -DFEATURE_zstd=OFF -DFEATURE_androiddeployqt=OFF -DFEATURE_windeployqt=OFF
  # Debian's source leaves out the tablet header (wintab.h), so no tablet events.
  -DFEATURE_tabletevent=OFF
  # The third-party libraries from the same source package.
  -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_libb2=OFF
  # The image readers of the Linux window: gif, ico and jpeg besides the built-in ones.
  -DFEATURE_gif=ON -DFEATURE_ico=ON -DFEATURE_jpeg=ON
)
# The compilers and the Windows headers and libraries it was built with.
TOOLCHAIN=$(dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev)
DIGEST=$( (echo "$HOST_VERSION"; echo "$TOOLCHAIN"; printf '%s\n' "${OPTIONS[@]}") | sha1sum | cut -c1-8)
PREFIX=$CACHE/qt-$QT_VERSION-mingw-static-$DIGEST

if [ "${1:-}" = --prefix ]; then
  echo "$PREFIX"
  exit 0
fi
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

# shellcheck source=scripts/debian-sources.sh
. "$ROOT/scripts/debian-sources.sh"
enable_sources

start=$(date +%s)
echo "Building Qt $QT_VERSION for Windows into $PREFIX: once per machine, it takes a while" \
  "(the README's Windows section has the measured time)" >&2
# The work folder carries the same digest: an interrupted build goes on where it stopped.
WORK=$CACHE/work-qt-$QT_VERSION-$DIGEST
rm -rf "$PREFIX"
if [ ! -f "$WORK/src/.unpacked" ]; then
  rm -rf "$WORK"
  mkdir -p "$WORK/src"
  (cd "$WORK/src" && apt-get source -qq "qt6-base=$HOST_VERSION" 2>&1 |
    grep -v -e '^gpgv:' -e 'cannot verify' -e 'unsandboxed' -e '^dpkg-source: info' >&2 || true)
  touch "$WORK/src/.unpacked"
fi
SRC=$(find "$WORK/src" -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
[ -n "$SRC" ] || { echo "apt-get source unpacked no qt6-base" >&2; exit 1; }

# The toolchain file is kept in the work folder: the build refers to it for good, and the
# checkout that started the build may be gone when it goes on.
cp "$ROOT/cmake/mingw-w64.cmake" "$WORK/mingw-w64.cmake"
if [ -f "$WORK/build/build.ninja" ]; then
  echo "Going on with the build in $WORK/build" >&2
else
  nice -n "$NICE" cmake -S "$SRC" -B "$WORK/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$WORK/mingw-w64.cmake" -DCMAKE_INSTALL_PREFIX="$PREFIX" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$HOST_CMAKE" "${OPTIONS[@]}" \
    >"$WORK/configure.log" 2>&1 || { tail -n 40 "$WORK/configure.log" >&2; exit 1; }
fi
nice -n "$NICE" cmake --build "$WORK/build" -j "$JOBS" >>"$WORK/build.log" 2>&1 ||
  { grep -B2 -A20 -m3 'FAILED\|error:' "$WORK/build.log" >&2; exit 1; }
cmake --install "$WORK/build" >"$WORK/install.log" 2>&1
end=$(date +%s)
{
  echo "qt6-base $HOST_VERSION, built $(date -u +%FT%TZ), the last run $((end - start)) s with $JOBS jobs"
  echo "$TOOLCHAIN"
  printf '%s\n' "${OPTIONS[@]}"
} >"$PREFIX/.complete"
rm -rf "$WORK"
echo "Qt for Windows built in $(((end - start) / 60)) min $(((end - start) % 60)) s" >&2
echo "$PREFIX"
