#!/usr/bin/env bash
# `./dev windows`: cross-builds Tovrel.exe, tovrel-cli.exe and their tests for 64-bit Windows
# with Debian's MinGW-w64, makes the installer and the portable zip, and runs the tests and
# scenarios under Wine. Everything it makes stays in build-windows/:
#   src/     the Debian source packages of libdeflate, LodePNG and RE2, and of zlib and libspng
#            that only the tests use (the second encoder and decoder they compare against)
#   prefix/  those built for Windows, and the header-only libraries' headers
#   build/   the CMake build (cmake/mingw-w64.cmake), with Tovrel-VERSION-setup.exe and
#            Tovrel-VERSION-portable.zip
#   wine/    the private WINEPREFIX
#   scenario/, installer/, window/  the scenarios' files
# Qt for Windows comes from scripts/windows-qt.sh, built once per machine into ~/.cache/tovrel/.
# TOVREL_WINDOWS_QT=cached uses it only when it is there and otherwise leaves the window out
# (CI); by default a missing Qt is built first.
# The packages it needs are installed by ./dev first.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
OUT=$ROOT/build-windows
PREFIX=$OUT/prefix
JOBS=$(nproc)
HOST=x86_64-w64-mingw32

# shellcheck source=scripts/debian-sources.sh
. "$ROOT/scripts/debian-sources.sh"

source_folder() { # pattern: the one unpacked source folder of that name
  local found
  found=$(find "$OUT/src" -maxdepth 1 -type d -name "$1" | head -n 1)
  [ -n "$found" ] || { echo "apt-get source unpacked no $1" >&2; exit 1; }
  echo "$found"
}

# The libraries from their Debian sources, static, built with the same toolchain.
build_dependencies() {
  [ -f "$PREFIX/.complete" ] && return
  enable_sources
  rm -rf "$OUT/src" "$PREFIX"
  mkdir -p "$OUT/src" "$PREFIX/include" "$PREFIX/lib/pkgconfig" "$PREFIX/share/cmake"
  (cd "$OUT/src" && apt-get source -qq libdeflate lodepng re2 zlib libspng 2>&1 | grep -v -e '^gpgv:' -e 'cannot verify' -e 'unsandboxed' || true)

  local deflate lodepng re2 zlib spng
  deflate=$(source_folder 'libdeflate-*')
  lodepng=$(source_folder 'lodepng-*')
  re2=$(source_folder 're2-*')
  zlib=$(source_folder 'zlib-*')
  spng=$(source_folder 'libspng-*')

  echo "Building libdeflate for Windows ($(basename "$deflate"))"
  make -C "$deflate" -s -j "$JOBS" CC="$HOST-gcc-posix" AR="$HOST-ar" DISABLE_SHARED=1 \
    CFLAGS="-O2" libdeflatestatic.lib
  install -m644 "$deflate/libdeflatestatic.lib" "$PREFIX/lib/libdeflate.a"
  install -m644 "$deflate/libdeflate.h" "$PREFIX/include/"
  local version
  version=$(sed -n 's/^#define LIBDEFLATE_VERSION_STRING[[:space:]]*"\(.*\)"/\1/p' "$deflate/libdeflate.h")
  sed -e "s|@PREFIX@|$PREFIX|" -e "s|@LIBDIR@|$PREFIX/lib|" -e "s|@INCDIR@|$PREFIX/include|" \
    -e "s|@VERSION@|$version|" "$deflate/libdeflate.pc.in" >"$PREFIX/lib/pkgconfig/libdeflate.pc"

  echo "Building LodePNG for Windows ($(basename "$lodepng"))"
  "$HOST-g++-posix" -O2 -c "$lodepng/lodepng.cpp" -o "$OUT/src/lodepng.o"
  "$HOST-ar" rcs "$PREFIX/lib/liblodepng.a" "$OUT/src/lodepng.o"
  install -m644 "$lodepng/lodepng.h" "$PREFIX/include/"

  # RE2's Unicode and Perl class tables are generated (Debian's source leaves them out):
  # REBUILD_TABLES makes them from unicode-data with python3-six and perl.
  echo "Building RE2 for Windows ($(basename "$re2"))"
  make -C "$re2" -s -j "$JOBS" REBUILD_TABLES=1 CXX="$HOST-g++-posix" AR="$HOST-ar" \
    CXXFLAGS="-O2" obj/libre2.a >/dev/null
  install -m644 "$re2/obj/libre2.a" "$PREFIX/lib/"
  install -d "$PREFIX/include/re2"
  install -m644 "$re2"/re2/{filtered_re2,re2,set,stringpiece}.h "$PREFIX/include/re2/"
  sed -e "s|@includedir@|$PREFIX/include|" -e "s|@libdir@|$PREFIX/lib|" "$re2/re2.pc" \
    >"$PREFIX/lib/pkgconfig/re2.pc"

  echo "Building zlib and libspng for Windows, for the tests"
  local objects=()
  for c in "$zlib"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c; do
    objects+=("$OUT/src/zlib-$(basename "$c" .c).o")
    "$HOST-gcc-posix" -O2 -c "$c" -o "${objects[-1]}" &
  done
  wait
  "$HOST-ar" rcs "$PREFIX/lib/libz.a" "${objects[@]}"
  install -m644 "$zlib/zlib.h" "$zlib/zconf.h" "$PREFIX/include/"
  "$HOST-gcc-posix" -O2 -DSPNG_STATIC -I"$PREFIX/include" -c "$spng/spng/spng.c" -o "$OUT/src/spng.o"
  "$HOST-ar" rcs "$PREFIX/lib/libspng.a" "$OUT/src/spng.o"
  install -m644 "$spng/spng/spng.h" "$PREFIX/include/"
  cat >"$PREFIX/lib/pkgconfig/spng.pc" <<EOF
Name: spng
Description: PNG decoding library (static, for the tests)
Version: 0
Libs: -L$PREFIX/lib -lspng -lz
Cflags: -I$PREFIX/include -DSPNG_STATIC
EOF

  # Header-only libraries: their headers and CMake packages, seen from the prefix only (the
  # host's /usr/include must never reach the Windows compiler).
  ln -s /usr/include/nlohmann "$PREFIX/include/nlohmann"
  ln -s /usr/include/CLI "$PREFIX/include/CLI"
  cp -r /usr/share/cmake/nlohmann_json /usr/share/cmake/CLI11 "$PREFIX/share/cmake/"
  touch "$PREFIX/.complete"
}

build_dependencies

# Qt for Windows: the cached build, else built now (or, with TOVREL_WINDOWS_QT=cached, no window).
QT=$("$ROOT/scripts/windows-qt.sh" --prefix)
if [ ! -f "$QT/.complete" ]; then
  if [ "${TOVREL_WINDOWS_QT:-build}" = cached ]; then
    echo "== The Windows window (Tovrel.exe) was NOT built: no Qt for Windows in $QT" \
      "(./dev windows builds it once; the README says how long it takes)"
    QT=""
  else
    QT=$("$ROOT/scripts/windows-qt.sh" | tail -n 1)
  fi
fi
ui=(-DTOVREL_BUILD_UI=OFF -DTOVREL_WINDOWS_QT=)
if [ -n "$QT" ]; then
  host_cmake=$(dirname "$(dirname "$(dpkg -L qt6-base-dev | grep -m1 '/Qt6HostInfoConfig.cmake$')")")
  ui=(-DTOVREL_BUILD_UI=ON -DTOVREL_WINDOWS_QT="$QT" -DQT_HOST_PATH=/usr
    -DQT_HOST_PATH_CMAKE_DIR="$host_cmake")
fi

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$OUT/build" -G Ninja "${launcher[@]}" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-w64.cmake" -DTOVREL_WINDOWS_PREFIX="$PREFIX" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
  -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" "${ui[@]}" -DTOVREL_BUILD_BENCH=OFF \
  -DTOVREL_BUILD_TESTS=ON -DTOVREL_GTEST_SOURCE=/usr/src/googletest >/dev/null
cmake --build "$OUT/build" -j "$JOBS"
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$OUT/build/CMakeCache.txt")

# A private Wine profile inside the build folder; no window, no messages of Wine itself.
# No menu entries or file associations of the installed programs on the host desktop.
export WINEPREFIX=$OUT/wine WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export DISPLAY=
export PATH=/usr/lib/wine:$PATH  # wine64 and wineserver without the "wine" wrapper package
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine profile in $WINEPREFIX"
  wine64 wineboot --init >/dev/null 2>&1 || true
  wineserver -w
fi

status=0
(cd "$OUT/build" && ctest --output-on-failure -j 1) || status=1
"$ROOT/tests/cli/windows_scenario.sh" "$OUT/build/cli/tovrel-cli.exe" "$OUT/scenario" || status=1
"$ROOT/tests/windows/installer_scenario.sh" "$OUT/build/Tovrel-$version-setup.exe" \
  "$OUT/installer" ${QT:+window} || status=1
if [ -n "$QT" ]; then
  cmake --build "$OUT/build" --target demo_archive >/dev/null
  "$ROOT/tests/windows/window_scenario.sh" "$OUT/build/ui/Tovrel.exe" "$OUT/build/cli/tovrel-cli.exe" \
    "$OUT/build/demo/demo.pak" "$OUT/window" "$OUT/window/screenshot-windows.png" || status=1
fi
wineserver -k 2>/dev/null || true
exit $status
